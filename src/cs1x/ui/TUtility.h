#pragma once
// Edits the synthesizer's utility (system) settings.

#include "platform/Types.h"

#include <QWidget>

#include <array>

class TUtility : public QWidget {
    Q_OBJECT
public:
    explicit TUtility(QWidget* parent = nullptr);

    // Makes the two messages the window sends ready (start-up): the utility parameter change
    // F0 43 1n 4B 50 00 aa vv F7 and the XG master tune F0 43 1n 4C 00 00 00 00 t1 t2 t3 F7,
    // the latter at no detune.
    void PrepareMessages();

    std::array<BYTE, 9> ParameterChangeMessage{};
    std::array<BYTE, 12> MasterTuneMessage{};
};
