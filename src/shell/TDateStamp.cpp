/*
 * Only constructs the stamp; its fields keep their declared defaults.
 */
#include "shell/TDateStamp.h"

TDateStamp::TDateStamp(QObject* parent) : QObject(parent) {}
