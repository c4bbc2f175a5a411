#pragma once
// Helpers shared by the tests of the controls.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <ostream>
#include <vector>

// One three-byte MIDI message as a control produced it.
struct Message {
    int status;
    int data1;
    int data2;
    bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& m, std::ostream* os) {
    *os << std::hex << "{" << m.status << " " << m.data1 << " " << m.data2 << "}" << std::dec;
}

using Messages = std::vector<Message>;

// Shows a window and waits until it is active, so that focus works as on a desktop.
bool showActive(QWidget& window);

// The widget painted into an image at the given device-pixel ratio over its parent's colour.
QImage renderAt(QWidget& widget, qreal ratio);

// Grey level 0..255 of a logical pixel of an image painted at ratio 1.
int greyAt(const QImage& image, int x, int y);

// Writes a picture into the build folder for people to look at.
void savePicture(const QImage& image, const QString& name);
