#pragma once
// The control panel started in-process on the offscreen platform, on a settings file of its
// own, with both ports open on a recording loopback device, for tests that look at the bytes
// on the wire.

#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace testing_support {

using Bytes = std::vector<BYTE>;

class ControlPanelFixture : public ProgramFixture {
protected:
    // The about box and the other dialogs open for real here; tests close them themselves.
    // `loop` may echo what is sent back to the input (an outside MIDI thru).
    explicit ControlPanelFixture(platform::LoopbackBackend::Options loop = {})
        : ProgramFixture({.scriptedModals = false}) {
        addLoopback(std::move(loop));
    }

    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        startProgram();
        if (HasFatalFailure())
            return;
        openLoopbackPorts();
        if (HasFatalFailure())
            return;
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        dialogs.boxes.clear();
        loopback->clearSent();
    }

    // The ports opened here are closed before the program goes.
    void TearDown() override {
        closePorts();
        ProgramFixture::TearDown();
    }

    // Both ports on the loopback device, whatever start-up opened.
    void openLoopbackPorts() {
        closePorts();
        openPortsNamed("Loopback", "Loopback");
    }

    // Shows `window` and makes it the active one, as a click on its title bar does. On a real
    // X server a window shown just before may take the focus a moment later: after a round
    // trip to the server every such event has been handled, and the window must still be the
    // active one.
    static void activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, WindowWaitMs))
            << window->windowTitle().toStdString();
        QGuiApplication::sync();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, WindowWaitMs))
            << window->windowTitle().toStdString();
    }
    // How long a window may take to come up on a loaded machine; reached only on a fault.
    static constexpr int WindowWaitMs = 60000;

    // The messages sent since the last call, once `count` of them arrived (or after a
    // short wait for none, to show that nothing was sent).
    std::vector<Bytes> wire(std::size_t count) {
        if (count == 0)
            QTest::qWait(60);
        else
            loopback->waitSent(count, 3000);
        std::vector<Bytes> messages;
        for (const auto& sent : loopback->sent())
            messages.push_back(sent.bytes);
        loopback->clearSent();
        return messages;
    }
};

// The program with both ports on the virtual CS1x and one tool window shown, sending while
// scrolling off, for the tests that edit in the window and look at what the synthesizer keeps.
class WindowOnVirtualCS1xFixture : public ControlPanelFixture {
protected:
    WindowOnVirtualCS1xFixture() { addVirtualCS1x(); }
    // The window the tests edit in, made by start-up.
    virtual QWidget* window() const = 0;

    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        openVirtualCS1xPorts();
        if (HasFatalFailure())
            return;
        SendWhileScrolling = false;
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }
    void TearDown() override {
        SendWhileScrolling = true;
        ControlPanelFixture::TearDown();
    }

    // Lets what the window sent reach the synthesizer.
    void deliver() {
        pumpUntil([] { return false; }, 100);
        backend->synth().settle();
    }
};

} // namespace testing_support
