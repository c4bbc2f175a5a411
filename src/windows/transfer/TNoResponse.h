#pragma once
// Tells the user that the synthesizer does not answer, and what to check: one page for a
// search with a fixed device number, one for the automatic search.

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

class TNoResponse : public QDialog {
    Q_OBJECT
public:
    explicit TNoResponse(QWidget* parent = nullptr);

    enum class Page { NoAutoFind = 1, AutoFind = 2 };
    // Dialog results besides Rejected (Cancel).
    enum Result { Advanced = 10, MidiPorts = 11, Retry = 12, Cancel = QDialog::Rejected };

    // Shows the page and returns the button the user chose. The first page shows the
    // program's device number and the Advanced button; the second hides that button.
    Result ShowNoResponse(Page page);

    QStackedWidget* Notebook = nullptr;
    QLabel* LModelNr = nullptr;
    QPushButton* BAdvanced = nullptr;
    QPushButton* BMidiPorts = nullptr;
    QPushButton* BRetry = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;
};
