// Windows restored from the settings come back where they were as long as their title bar is
// on a screen that is there now, and are moved onto one when it is not.

#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* what;
    QRect frame;
    QList<QRect> screens;
    QPoint expected;
};

const QRect laptop(0, 0, 1280, 800);
// A second monitor to the right of the laptop, taller, with a panel at its top.
const QRect monitor(1280, 30, 1920, 1050);

TEST(WindowPlacementTest, TheTitleBarEndsUpOnAnAvailableScreen) {
    const Row rows[] = {
        {"on the screen: stays", {100, 50, 600, 400}, {laptop}, {100, 50}},
        {"across two monitors: stays", {1000, 100, 600, 400}, {laptop, monitor}, {1000, 100}},
        {"monitor gone: onto the laptop", {2000, 300, 600, 400}, {laptop}, {680, 300}},
        {"smaller screen: pulled back", {1500, 900, 600, 400}, {laptop}, {680, 776}},
        {"above the top: down to it", {100, -5000, 600, 400}, {laptop}, {100, 0}},
        {"left of the screen", {-700, 200, 600, 400}, {laptop}, {0, 200}},
        {"far right, huge value", {32767, 245, 685, 204}, {laptop}, {595, 245}},
        {"under the panel of the monitor", {1400, 0, 600, 400}, {laptop, monitor}, {1400, 30}},
        {"in the gap beside the taller monitor",
         {200, 900, 300, 200},
         {laptop, monitor},
         {200, 776}},
        {"wider than the screen: left edge on it", {-200, 10, 1500, 300}, {laptop}, {0, 10}},
        {"no screens known: left alone", {-9000, 10, 100, 100}, {}, {-9000, 10}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shell::placeOnScreen(row.frame, 24, row.screens), row.expected) << row.what;
}

} // namespace
