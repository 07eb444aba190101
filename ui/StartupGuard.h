#pragma once

#include <QtGlobal>

namespace obst {

// While it lives, a window system that cannot start ends the program with one line on stderr,
// naming what it tried and pointing to the headless runner, and exit status 1, where Qt would
// print its plugin diagnostics and abort. Create it before the application object and let it go
// once that stands.
class TStartupGuard {
public:
    TStartupGuard(int argc, char** argv, const char* program);
    ~TStartupGuard();
    TStartupGuard(const TStartupGuard&) = delete;
    TStartupGuard& operator=(const TStartupGuard&) = delete;
};

} // namespace obst
