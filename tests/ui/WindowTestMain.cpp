// The widget tests run inside one application object, on Qt's offscreen platform unless told
// otherwise.

#include "Application.h"
#include "WindowTesting.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    obst::UseOffscreenPlatformByDefault();
    obst::TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
