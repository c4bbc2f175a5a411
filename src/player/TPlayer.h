#pragma once
// The MIDI file player window.

#include <QWidget>

class TPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TPlayer(QWidget* parent = nullptr);

    // Text put in front of the window captions ("CS1x " in this program).
    void SetCaptionPrefix(const QString& prefix);
    QString CaptionPrefix() const { return m_prefix; }

private:
    void refreshCaptions();
    QString m_prefix;
};
