#pragma once
// The version stamp: the version text, build date and time and the number of times the stamp
// was renewed. At run time it only holds the values stored with it; the about box and the
// splash window show them.

#include <QObject>
#include <QString>

#include <cstdint>

class TDateStamp : public QObject {
    Q_OBJECT
public:
    // A new stamp holds version "V1.0" and nothing else.
    explicit TDateStamp(QObject* parent = nullptr);

    QString Version = "V1.0";
    QString Date;
    QString Time;
    std::int32_t VersionCount = 0;
};
