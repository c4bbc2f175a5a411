#include "platform/ui/SpeedButton.h"

#include <QSignalBlocker>

SpeedButton::SpeedButton(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setCheckable(true);
    setAutoRaise(false);
    // Down must be plain to see at a glance: the native look of a checked tool button is
    // hardly different from its up look.
    setStyleSheet("SpeedButton:checked { background: #a9c4e6; border: 1px solid #4d6f99;"
                  " border-radius: 3px; }");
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
