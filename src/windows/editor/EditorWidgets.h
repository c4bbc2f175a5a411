#pragma once
// Small makers of the editor's widgets: each places a control at its design place on its
// parent, named as the window's code finds it.

#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRect>

namespace editor::widgets {

inline QLabel* makeLabel(const char* text, QWidget* parent, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

inline QGroupBox* makeGroup(const char* name, const char* title, QWidget* parent, QRect place) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(place);
    return group;
}

inline ValueBox* makeBox(const char* name, ValueBox::Kind kind, QWidget* parent, QRect place) {
    auto* box = new ValueBox(kind, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setAlignment(Qt::AlignRight);
    return box;
}

inline SpeedButton* makeButton(const char* name, const char* caption, QWidget* parent,
                               QRect place) {
    auto* button = new SpeedButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

inline QComboBox* makeList(const char* name, QWidget* parent, QRect place) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    return list;
}

} // namespace editor::widgets
