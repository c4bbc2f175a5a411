#pragma once
// Makes random performances and random user banks.

#include <QWidget>

class TRandomizer : public QWidget {
    Q_OBJECT
public:
    explicit TRandomizer(QWidget* parent = nullptr);
};
