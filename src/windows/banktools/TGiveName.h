#pragma once
// The dialog "Enter a name": one edit box of at most 40 characters with OK and Cancel. The bank
// compiler asks with it for a new folder's name and a directory favourite's caption.

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

class TGiveName : public QDialog {
    Q_OBJECT
public:
    explicit TGiveName(QWidget* parent = nullptr);

    // Shows the dialog with `name` in the edit box, which has the focus; the name typed when
    // the user chose OK (Enter in the box chooses OK), nothing when cancelled.
    std::optional<std::string> Execute(const std::string& name);

    QLineEdit* EName = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
