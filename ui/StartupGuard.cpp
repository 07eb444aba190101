#include "StartupGuard.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace obst {

namespace {

// The line the guard prints, set while it lives.
std::string FailureLine;
QtMessageHandler PreviousHandler = nullptr;

[[noreturn]] void Fail()
{
    std::fputs(FailureLine.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// While the application starts: Qt's messages about its platform plugins give way to the one
// line, and a fatal one ends the program without a core dump.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        Fail();
    }
    if (context.category != nullptr && std::string_view(context.category).starts_with("qt.qpa.")) {
        return;
    }
    PreviousHandler(type, context, message);
}

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The window system a program's Qt application would start on, from its command line and its
// environment as Qt reads them: "-platform" or QT_QPA_PLATFORM, else X11 at "-display" or
// DISPLAY.
struct TWindowSystem {
    std::string Platform;  // "xcb" unless chosen
    std::string Display;   // for "xcb": the X display, empty when none is set
};

TWindowSystem WindowSystemOf(int argc, char** argv)
{
    TWindowSystem system{EnvironmentValue("QT_QPA_PLATFORM"), EnvironmentValue("DISPLAY")};
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], "-platform") == 0) {
            system.Platform = argv[index + 1];
        } else if (std::strcmp(argv[index], "-display") == 0) {
            system.Display = argv[index + 1];
        }
    }
    if (system.Platform.empty()) {
        system.Platform = "xcb";
    }
    return system;
}

} // namespace

TStartupGuard::TStartupGuard(int argc, char** argv, const char* program)
{
    const TWindowSystem system = WindowSystemOf(argc, argv);
    const bool x11 = system.Platform.starts_with("xcb");
    const std::string tried = !x11                  ? "the platform " + system.Platform + " did not start"
                              : system.Display.empty() ? "DISPLAY is not set"
                                                       : "none answers at DISPLAY=" + system.Display;
    FailureLine = std::string(program) + ": the window needs a graphical display, and " + tried +
                  "; obst-growth-run runs the same experiment without a window.\n";
    if (x11 && system.Display.empty()) {
        Fail();
    }
    PreviousHandler = qInstallMessageHandler(StartupMessages);
}

TStartupGuard::~TStartupGuard()
{
    qInstallMessageHandler(PreviousHandler);
}

} // namespace obst
