// The main of every widget test program: the program's own application object (top-level error
// box, menu shortcuts before text fields, F1, focus marks) for all its tests, made before
// GoogleTest reads the command line (Qt takes its own options first). The offscreen platform
// unless the run names another (a test under a real X server).
// lorimbel_add_test(... WIDGETS) links it in place of GoogleTest's main.

#include "platform/ui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
