#pragma once
// Edits the synthesizer's utility (system) settings.

#include <QWidget>

class TUtility : public QWidget {
    Q_OBJECT
public:
    explicit TUtility(QWidget* parent = nullptr);
};
