#pragma once
// What a user does with the mouse where a test needs the exact spot: the thumb of a scroll
// bar, where a click takes the focus without moving the bar.

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace testing_support {

// The thumb of `bar` as its style draws it, in the bar's coordinates.
inline QRect thumbOf(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar.orientation();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       &bar);
}

// A click on the thumb of `bar`: the bar takes the focus (when it takes it from a click) and
// does not move.
inline void clickThumb(QScrollBar& bar) {
    QTest::mouseClick(&bar, Qt::LeftButton, {}, thumbOf(bar).center());
}

} // namespace testing_support
