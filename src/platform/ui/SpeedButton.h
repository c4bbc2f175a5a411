#pragma once
// Speed buttons: flat buttons that stay down, alone or in a group of which at most one is down.

#include <QObject>
#include <QToolButton>

#include <vector>

// A button that shows a down or up state. A user click toggles it and reports Click with the
// new state; setDown from the program reports nothing.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    SpeedButton(const QString& caption, QWidget* parent);

    // Shows the button down or up without reporting a click.
    void setDown(bool down);
    bool isDown() const { return isChecked(); }

signals:
    void Click(bool down);
};

// Buttons of which at most one is down: a button going down puts the others up. With
// AllowAllUp a down button clicked again goes up, so that none is down; without it, it stays
// down.
class SpeedButtonGroup : public QObject {
    Q_OBJECT
public:
    explicit SpeedButtonGroup(QObject* parent, bool allowAllUp = true);

    void add(SpeedButton* button);
    // Puts every button up without reporting a click.
    void allUp();
    // The button down, or nullptr.
    SpeedButton* down() const;

    bool AllowAllUp;

private:
    void clicked(SpeedButton* button, bool down);

    std::vector<SpeedButton*> m_buttons;
};
