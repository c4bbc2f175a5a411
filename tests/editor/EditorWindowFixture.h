#pragma once
// The performance editor shown in the running program on the loopback, sending while scrolling
// off, for the tests that check what its pages put on the wire.

#include "platform/ui/ScrollLever.h"
#include "shell/ControlPanelSupport.h"
#include "support/Pictures.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TPEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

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

    // The editor drawn at `ratio` (1 or 2), at its size, saved for people to look at as
    // NAME.png or NAME@2x.png in the build's pictures folder, and returned.
    static QImage savePicture(const QString& name, qreal ratio) {
        const QImage image =
            testing_support::savePicture(*PEdit, QStringLiteral(LORIMBEL_PICTURE_DIR), name, ratio);
        EXPECT_EQ(image.size(), PEdit->size() * ratio);
        return image;
    }
    static std::size_t coloursIn(const QImage& image, int step) {
        return testing_support::coloursIn(image, step);
    }
};

// The editor shown in the running program with both ports on the virtual CS1x, for the tests
// that edit a page and receive the performance back from the synthesizer.
class EditorOnVirtualCS1xFixture : public WindowOnVirtualCS1xFixture {
protected:
    QWidget* window() const override { return PEdit; }

    template <typename T> T& child(const char* name) {
        T* found = PEdit->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

} // namespace testing_support
