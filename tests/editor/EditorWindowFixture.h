#pragma once
// The performance editor shown in the running program on the loopback, sending while scrolling
// off, for the tests that check what its pages put on the wire.

#include "editor/TPEdit.h"
#include "platform/ui/ScrollLever.h"
#include "shell/ControlPanelSupport.h"
#include "shell/ProgramObjects.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

namespace testing_support {

class EditorWindowFixture : public ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        SendWhileScrolling = false;
        beforeShow();
        PEdit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
        settle();
        loopback->clearSent();
    }
    void TearDown() override {
        SendWhileScrolling = true;
        ControlPanelFixture::TearDown();
    }
    // What a test puts into the editor before it is first shown.
    virtual void beforeShow() {}

    // Lets every posted message run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    template <typename T> T& child(const char* name) {
        T* found = PEdit->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The user holds the thumb and moves it through `positions`, then lets go.
    static void drag(ScrollLever& bar, std::initializer_list<int> positions) {
        bar.setSliderDown(true);
        for (int p : positions)
            bar.setSliderPosition(p);
        bar.setSliderDown(false);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    }

    // The buffer was replaced: serial counted up and a refresh asked for.
    static void replaced(int code) {
        ++RefreshSerial;
        PEdit->RequestRefresh(code);
    }
};

} // namespace testing_support
