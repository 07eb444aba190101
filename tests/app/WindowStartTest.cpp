#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace obst {
namespace {

using support::ProgramOutcome;

// Runs the window program with DISPLAY and WAYLAND_DISPLAY as given, or unset, and no platform
// chosen.
ProgramOutcome RunWindowWithDisplays(const std::optional<std::string>& display, const std::optional<std::string>& wayland)
{
    unsetenv("QT_QPA_PLATFORM");
    for (const auto& [name, value] : {std::pair{"DISPLAY", display}, std::pair{"WAYLAND_DISPLAY", wayland}}) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    return support::RunProgram(OBST_WINDOW_PATH, {});
}

// Without a display that answers, the window program says so in one line and points to the
// runner; it neither aborts nor dumps core. Qt itself tries every display the session names.
TEST(WindowStart, WithoutADisplayOneLineAndStatusOne)
{
    struct Case {
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::string line;
    };
    const std::string runner = "; obst-growth-run runs the same experiment without a window.\n";
    const std::string start = "obst-growth: the window needs a graphical display, and ";
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, start + "DISPLAY is not set" + runner},
          Case{":59999", std::nullopt, start + "none answers at DISPLAY=:59999" + runner},
          Case{std::nullopt, "wayland-59999", start + "none answers at WAYLAND_DISPLAY=wayland-59999" + runner}}) {
        SCOPED_TRACE(c.display.value_or("unset") + " " + c.wayland.value_or("unset"));
        const ProgramOutcome outcome = RunWindowWithDisplays(c.display, c.wayland);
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

    // Output that cannot be written is an error, not a success.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const ProgramOutcome full = support::RunProgram(
            "/bin/bash", {"-c", "exec \"$0\" \"$1\" > /dev/full", OBST_WINDOW_PATH, option});
        EXPECT_EQ(full.Status, 2);
        EXPECT_EQ(full.Err, "Could not write to standard output: No space left on device.\n");
    }
}

// Qt takes its own options; any other is refused as the runner refuses one, not ignored.
TEST(WindowStart, OptionsQtDoesNotTakeAreRefused)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-platform", "offscreen", "--count=5"}}) {
        const ProgramOutcome outcome = support::RunProgram(OBST_WINDOW_PATH, arguments);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Out, "");
        EXPECT_NE(outcome.Err.find("Unknown option " + arguments.back() + ".\nUsage: obst-growth "), std::string::npos)
            << outcome.Err;
    }
    unsetenv("QT_QPA_PLATFORM");
}

} // namespace
} // namespace obst
