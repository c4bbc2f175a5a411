/*
 * Two scope guards switch the form into a transfer on construction and back on destruction.
 * HandlerGuard routes arriving input to takeArrivals under the given handler kind, while
 * ShownGuard shows the form, disables the other enabled windows and clears Cancelled. Each keeps
 * the state it found, so a transfer can run inside another, as ReceiveItems does within
 * ReceiveBulkAll.
 */
#pragma once
// The guards of a transfer: they put the input port's handler and the windows back as they
// were when the transfer ends, also when it fails.

#include "cs1x/ui/TFormSysEx.h"

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "shell/ProgramObjects.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <vector>

class TFormSysEx::HandlerGuard {
public:
    HandlerGuard(TFormSysEx& form, Handler handler) : m_form(form), m_kind(form.m_handler) {
        form.m_handler = handler;
        if (MidiInPort) {
            m_previous = MidiInPort->OnMidiInput;
            // Holds a reference to the form, so the guard must end before the form does.
            MidiInPort->OnMidiInput = [&form](TMidiInput* port) { form.takeArrivals(port); };
            // Whatever waits already is taken now.
            form.takeArrivals(MidiInPort);
        }
    }
    ~HandlerGuard() {
        m_form.m_handler = m_kind;
        if (MidiInPort)
            MidiInPort->OnMidiInput = m_previous;
    }
    HandlerGuard(const HandlerGuard&) = delete;
    HandlerGuard& operator=(const HandlerGuard&) = delete;

private:
    TFormSysEx& m_form;
    Handler m_kind;
    std::function<void(TMidiInput*)> m_previous;
};

class TFormSysEx::ShownGuard {
public:
    enum class Timer { Off, On };
    ShownGuard(TFormSysEx& form, Timer timer) : m_form(form), m_wasRunning(form.m_running) {
        form.m_running = true;
        form.show();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->isEnabled() && w->isWindow()) {
                // Windows already disabled aren't listed, so an inner guard doesn't enable what an
                // outer one has locked.
                m_disabled.emplace_back(w);
                w->setEnabled(false);
            }
        form.Cancelled = false;
        form.BCancel->setText("Cancel");
        if (timer == Timer::On)
            form.DownloadTimer.start();
    }
    ~ShownGuard() {
        m_form.hide();
        // A window destroyed during the transfer has left a null QPointer.
        for (const QPointer<QWidget>& w : m_disabled)
            if (w)
                w->setEnabled(true);
        m_form.DownloadTimer.stop();
        m_form.m_running = m_wasRunning;
    }
    ShownGuard(const ShownGuard&) = delete;
    ShownGuard& operator=(const ShownGuard&) = delete;

private:
    TFormSysEx& m_form;
    bool m_wasRunning;
    std::vector<QPointer<QWidget>> m_disabled;
};
