#include "platform/ui/SpeedButton.h"

#include <QSignalBlocker>

SpeedButton::SpeedButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setCheckable(true);
    setAutoRaise(false);
    connect(this, &QToolButton::clicked, this, [this](bool checked) { emit Click(checked); });
}

void SpeedButton::setDown(bool down) {
    QSignalBlocker quiet(this);
    setChecked(down);
}

SpeedButtonGroup::SpeedButtonGroup(QObject* parent, bool allowAllUp)
    : QObject(parent), AllowAllUp(allowAllUp) {}

void SpeedButtonGroup::add(SpeedButton* button) {
    m_buttons.push_back(button);
    // Connected before any handler of the window's, so that the group's state is settled when
    // the window hears of the click.
    connect(button, &SpeedButton::Click, this,
            [this, button](bool down) { clicked(button, down); });
}

void SpeedButtonGroup::allUp() {
    for (SpeedButton* b : m_buttons)
        b->setDown(false);
}

SpeedButton* SpeedButtonGroup::down() const {
    for (SpeedButton* b : m_buttons)
        if (b->isDown())
            return b;
    return nullptr;
}

void SpeedButtonGroup::clicked(SpeedButton* button, bool down) {
    if (!down) {
        if (!AllowAllUp)
            button->setDown(true);
        return;
    }
    for (SpeedButton* b : m_buttons)
        if (b != button)
            b->setDown(false);
}
