#pragma once
// The performance editor: edits every parameter of the current performance, sending each change at once.

#include "cs1x/TPerformanceImage.h"

#include <QWidget>

#include <memory>

namespace platform {
class HiddenWindow;
}

class TPEdit : public QWidget {
    Q_OBJECT
public:
    explicit TPEdit(QWidget* parent = nullptr);
    ~TPEdit() override;

    // Start-up of the editor: loads the constant tables (voice lists, effect tables, preset
    // bank). InitErrorCode tells the table file's step on failure.
    void InitEditor();

    // Queues a redraw of the editor's pages (message 1024 with the code as word parameter):
    // 0 the whole performance, 1 common, 2 effect, 3 controller, 4..7 layer 1..4 replaced.
    // It runs after the current event has finished.
    void RequestRefresh(int code);
    // The code of the last redraw request that ran; -1 before any.
    int LastRefreshCode() const { return m_lastRefreshCode; }

    // The control panel's knob k (1..6) moved to `position`: stored into the knob set that
    // KnobEditMode selects, if any.
    void StoreKnob(int knob, int position);
    // Writes `value` at common parameter address `address` of the edit buffer and sends the
    // parameter change 60 00 address.
    void SetCommon(BYTE address, BYTE value);

    // The current performance.
    cs1x::TPerformanceImage EditBuffer{};
    // 0: the knobs store nothing; else the knob set being edited.
    int KnobEditMode = 0;

private:
    void refresh(int code);

    std::unique_ptr<platform::HiddenWindow> m_window;
    int m_lastRefreshCode = -1;
};
