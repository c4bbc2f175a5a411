#pragma once
// The settings dialog: hints, bank compiler and player options, the MIDI ports, the device
// number and the send speeds, on four pages.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TSettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingForm(QWidget* parent = nullptr);

    enum class Page { General = 0, Player = 1, MidiPorts = 2, Advanced = 3 };
    enum class Ports { Apply, IfChanged };

    // Fills the port lists with every device of the MIDI services (start-up, before the
    // settings file is read); both ports are left without a device.
    void Init();
    // The port lists again from the device lists as they are now (a device came or went);
    // the ports are left as they are.
    void RefillPortLists();
    // Runs the dialog and applies what the user chose; the ports are reopened when `ports` is
    // Apply or their choice changed. True when closed with OK.
    bool Execute(Ports ports);
    void SelectPage(Page page);

    QTabWidget* SetTab = nullptr;
    QCheckBox* CBShowHints = nullptr;
    QCheckBox* CBShowMouseKeyb = nullptr;
    QRadioButton* RBCopy = nullptr;
    QRadioButton* RBEmpty = nullptr;
    QCheckBox* CBSendMTC = nullptr;
    QRadioButton* RBHigh = nullptr;
    QRadioButton* RBMiddle = nullptr;
    QRadioButton* RBLow = nullptr;
    QCheckBox* CBReplace = nullptr;
    QListWidget* ListMidiIn = nullptr;
    QListWidget* ListMidiOut = nullptr;
    QComboBox* CBModelNr = nullptr;
    QCheckBox* CAutoModelNr = nullptr;
    QLineEdit* ESendSpeed = nullptr;
    QLineEdit* EMidiSendSpeed = nullptr;
    // Beside the send speed: runs the transfer doctor, whose proposal goes into ESendSpeed.
    QPushButton* BDoctor = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;

private:
    void createGeneralPage();
    void createPlayerPage();
    void createPortsPage();
    void createAdvancedPage();
    void CBShowHintsClick();
    void CAutoModelNrClick();
    void BDoctorClick();
};
