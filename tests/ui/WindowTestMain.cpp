// The widget tests run inside one application object, on Qt's offscreen platform with the
// screens of TestScreens.json unless told otherwise.

#include "Application.h"
#include "WindowTesting.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", OBST_TEST_PLATFORM);
    }
    obst::TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
