#pragma once
// The transfer window: runs receives and sends of dumps and shows their progress.

#include <QWidget>

class TFormSysEx : public QWidget {
    Q_OBJECT
public:
    explicit TFormSysEx(QWidget* parent = nullptr);
};
