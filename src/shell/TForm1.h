#pragma once
// The main window "CS1x Control Panel". It holds the user bank, the utility image and the
// program-wide flags, runs the numbered initialisation of the program and its shut-down.

#include "cs1x/TPerformanceImage.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TMidiInput;
class TMidiOutput;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs InitControlPanel under the hourglass and reports a failure (then AbortStart).
    void StartControlPanel();
    // The numbered initialisation; InitErrorCode tells which step runs.
    void InitControlPanel();
    // Shows the windows that were open at the last exit, then the main window.
    void ShowStartWindows();
    // Closing is always allowed.
    bool FormCloseQuery() const { return true; }
    // Takes the events waiting at the input port.
    void OnMidiInput(TMidiInput* sender);
    // True while both MIDI ports are open.
    bool IsOnline() const;

    // Data byte `address` of the utility image (the byte after the 9 header bytes).
    BYTE& UtilityData(std::size_t address) { return cs1x::dataByte(UtilityImage, address); }

    cs1x::TBank UserBank{};
    cs1x::TUtilityImage UtilityImage{};
    bool ShowMK = false, ShowPE = false, ShowUT = false, ShowRA = false, ShowBC = false,
         ShowPL = false, ShowHelp = true;
    bool ReplaceDevNum = false;
    bool AbortStart = false;
    // Bank-select memory of received MIDI: 128 means none.
    BYTE BankMSBMemory = 0;
    BYTE BankLSBMemory = 128;
    // The popup of performances and its 128 items.
    QMenu* PMPerf = nullptr;
    std::vector<QAction*> PerformanceItems;
    // The help file the help handler opens.
    std::string HelpFile;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnClose();
    void showHelp(int topic);
    void createMenus();
    void createPerformanceItems();
    void freePerformanceItems();

    std::unique_ptr<TMidiInput> m_midiIn;
    std::unique_ptr<TMidiOutput> m_midiOut;
    bool m_closed = false;
};
