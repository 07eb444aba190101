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

// What the program's Qt application tries, from its command line and its environment as Qt
// reads them, for the one line: a platform chosen by "-platform" or QT_QPA_PLATFORM, else the
// display named by "-display", DISPLAY or WAYLAND_DISPLAY. Qt alone decides whether it starts.
std::string WhatWasTried(int argc, char** argv)
{
    std::string platform = EnvironmentValue("QT_QPA_PLATFORM");
    std::string display = EnvironmentValue("DISPLAY");
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], "-platform") == 0) {
            platform = argv[index + 1];
        } else if (std::strcmp(argv[index], "-display") == 0) {
            display = argv[index + 1];
        }
    }
    if (!platform.empty()) {
        return "the platform " + platform + " did not start";
    }
    if (!display.empty()) {
        return "none answers at DISPLAY=" + display;
    }
    if (const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY"); !wayland.empty()) {
        return "none answers at WAYLAND_DISPLAY=" + wayland;
    }
    return "DISPLAY is not set";
}

} // namespace

TStartupGuard::TStartupGuard(int argc, char** argv, const char* program)
{
    FailureLine = std::string(program) + ": the window needs a graphical display, and " + WhatWasTried(argc, argv) +
                  "; obst-growth-run runs the same experiment without a window.\n";
    PreviousHandler = qInstallMessageHandler(StartupMessages);
}

TStartupGuard::~TStartupGuard()
{
    qInstallMessageHandler(PreviousHandler);
}

} // namespace obst
