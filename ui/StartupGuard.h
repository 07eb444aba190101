#pragma once

#include <QtGlobal>

#include <string>

namespace obst {

// The window system a program's Qt application would start on, from its command line and its
// environment as Qt reads them: "-platform" or QT_QPA_PLATFORM, else X11 at "-display" or
// DISPLAY.
struct TWindowSystem {
    std::string Platform;  // "xcb" unless chosen
    std::string Display;   // for "xcb": the X display, empty when none is set
};
TWindowSystem WindowSystemOf(int argc, char** argv);

// While it lives, a window system that cannot start ends the program with one line on stderr,
// naming what it tried and pointing to the headless runner, and exit status 1, where Qt would
// print its plugin diagnostics and abort. Without any display to try it ends the program at
// once. Create it before the application object and let it go once that stands.
class TStartupGuard {
public:
    TStartupGuard(int argc, char** argv, const char* program);
    ~TStartupGuard();
    TStartupGuard(const TStartupGuard&) = delete;
    TStartupGuard& operator=(const TStartupGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace obst
