#pragma once
// The item selection dialog: the user picks the items of a transfer or a file from a sorted
// list. Each line carries a number of the caller's (the item, or the event of a file).

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TSelect : public QDialog {
    Q_OBJECT
public:
    explicit TSelect(QWidget* parent = nullptr);

    enum class Selection { Several, One };

    // Empties the list and sets how many lines may be selected ("All", "None" and "Invert"
    // show only for several).
    void Clear(Selection selection);
    // Adds a line carrying `tag`, selected or not.
    void AddLine(const std::string& text, int tag, bool selected = false);
    // The two caption lines.
    void SetCaptions(const std::string& first, const std::string& second);
    // Runs the dialog; true when closed with OK.
    bool Execute();
    // The tags of the selected lines, in list order.
    std::vector<int> SelectedTags() const;
    // The texts of the lines in list order.
    std::vector<std::string> Lines() const;

    void BAllClick();
    void BNoneClick();
    void BInvertClick();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* LBSelect = nullptr;
    QPushButton* BAll = nullptr;
    QPushButton* BNone = nullptr;
    QPushButton* BInvert = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
};
