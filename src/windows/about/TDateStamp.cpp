#include "windows/about/TDateStamp.h"

TDateStamp::TDateStamp(QObject* parent) : QObject(parent) {}
