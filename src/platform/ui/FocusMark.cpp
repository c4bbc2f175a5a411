/*
 * Keeps one QFocusFrame around the control that has the keyboard focus. Each focus change of the
 * application ends in follow(), which decides whether the control gets a mark, then detaches the
 * frame or creates it on first use and attaches it. Widgets opt out through a dynamic property
 * that also covers their children.
 */
#include "platform/ui/FocusMark.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QStyleOption>

namespace platform::ui {
namespace {

constexpr const char* OwnMarkProperty = "lorimbelOwnFocusMark";

// The program's focus colour, the same as the control panel's.
const QColor MarkColour(0x7c, 0xc8, 0xff);

class Frame : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(MarkColour, 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 so that the 2 pixel pen, which is centred on the path, stays inside the
        // frame's rectangle.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
};

bool ownMark(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(OwnMarkProperty).toBool())
            return true;
    return false;
}

} // namespace

FocusMark::FocusMark(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

// The frame lives among the marked control's siblings, so it goes with their window.
FocusMark::~FocusMark() {
    if (m_frame)
        m_frame->setWidget(nullptr);
}

void FocusMark::drawsOwnMark(QWidget* widget) {
    widget->setProperty(OwnMarkProperty, true);
}

void FocusMark::follow(QWidget* focus) {
    bool mark = focus && !focus->isWindow() && focus->parentWidget() && !ownMark(focus);
    if (!mark) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // m_frame is a QPointer: a frame destroyed together with its parent reads as null and is made
    // anew here.
    if (!m_frame)
        m_frame = new Frame(focus->parentWidget());
    m_frame->setWidget(focus);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace platform::ui
