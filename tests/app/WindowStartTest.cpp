#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace obst {
namespace {

using support::ProgramOutcome;

// Runs the window program with DISPLAY as given, or unset, and no platform chosen.
ProgramOutcome RunWindowWithDisplay(const std::optional<std::string>& display)
{
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    if (display) {
        setenv("DISPLAY", display->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    return support::RunProgram(OBST_WINDOW_PATH, {});
}

// Without a display the window program says so in one line and points to the runner; it neither
// aborts nor dumps core.
TEST(WindowStart, WithoutADisplayOneLineAndStatusOne)
{
    struct Case {
        std::optional<std::string> display;
        std::string line;
    };
    const std::string runner = "; obst-growth-run runs the same experiment without a window.\n";
    for (const Case& c : {Case{std::nullopt, "obst-growth: the window needs a graphical display, and DISPLAY is not set" + runner},
                          Case{":59999", "obst-growth: the window needs a graphical display, and none answers at DISPLAY=:59999" + runner}}) {
        SCOPED_TRACE(c.display.value_or("unset"));
        const ProgramOutcome outcome = RunWindowWithDisplay(c.display);
        EXPECT_EQ(outcome.Signal, 0);
        EXPECT_EQ(outcome.Status, 1);
        EXPECT_EQ(outcome.Err, c.line);
        EXPECT_EQ(outcome.Out, "");
    }
}

TEST(WindowStart, VersionAndHelpNeedNoDisplay)
{
    unsetenv("DISPLAY");
    const ProgramOutcome version = support::RunProgram(OBST_WINDOW_PATH, {"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "obst-growth " OBST_VERSION "\n");
    const ProgramOutcome help = support::RunProgram(OBST_WINDOW_PATH, {"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: obst-growth ", 0), 0u);
}

} // namespace
} // namespace obst
