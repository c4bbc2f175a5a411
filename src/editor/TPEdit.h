#pragma once
// The performance editor: edits every parameter of the current performance, sending each change at once.

#include <QWidget>

class TPEdit : public QWidget {
    Q_OBJECT
public:
    explicit TPEdit(QWidget* parent = nullptr);

    // Start-up of the editor: loads the constant tables (voice lists, effect tables, preset
    // bank). InitErrorCode tells the table file's step on failure.
    void InitEditor();
};
