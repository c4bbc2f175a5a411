// The main of every widget test program: one QApplication on the offscreen platform for all
// its tests, made before GoogleTest reads the command line (Qt takes its own options first).
// lorimbel_add_test(... WIDGETS) links it in place of GoogleTest's main.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
