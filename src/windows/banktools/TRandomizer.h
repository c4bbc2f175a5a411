#pragma once
// The randomizer window "CS1x Randomizer": check boxes choose groups of parameters and layers;
// Apply gives them random values in the current performance and sends it, Restore brings back
// the performance as it was when the window was shown, Create Bank makes all 128 user
// performances random. The rules are RandomizerRules'; the window shows the boxes and asks.

#include "cs1x/banks/RandomizerRules.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TRandomizer : public QWidget {
    Q_OBJECT
public:
    explicit TRandomizer(QWidget* parent = nullptr);
    ~TRandomizer() override;

    // The check boxes and the apply mode as the window shows them, and set from outside.
    banktools::RandomizerOptions Options() const;
    void SetOptions(const banktools::RandomizerOptions& options);
    // The settings key "Randomizer": applied at start, given back at exit.
    void LoadOptions(const std::string& text);
    std::string OptionsText() const;

    // The generator the draws come from; seeded from its clock each time the window is shown.
    banktools::UniformRandom& Random() { return m_random; }

    // Commands.
    void ApplyClick();
    void RestoreClick();
    void CreateBankClick();
    void HelpClick();
    void CloseClick();
    // The boxes of each group enabled as the ticked boxes allow.
    void UpdateEnabling();

    // 128: the current performance; 0..127: the user-bank slot being randomized.
    std::int16_t Target = banktools::CurrentTarget;
    // The current performance when the window was last shown.
    cs1x::TPerformanceImage UndoCopy{};
    // The boxes in the order of the settings text.
    std::array<QCheckBox*, banktools::BoxCount> CheckBoxes{};
    QCheckBox* CheckBox(banktools::Box box) const { return CheckBoxes[std::size_t(box)]; }
    QGroupBox *GBMain = nullptr, *GBAdd = nullptr, *GBLayer = nullptr, *GBApplyMode = nullptr;
    QRadioButton *RBLeave = nullptr, *RBSet = nullptr;
    QPushButton *BApply = nullptr, *BRestore = nullptr, *BCreateBank = nullptr, *BClose = nullptr,
                *BHelp = nullptr;

    int DesignWidth = 0;
    int DesignHeight = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs a command; a failure shows its text in a box instead of leaving the slot, and a
    // command asked for while another runs (a bank lets events run) is not started.
    template <typename Work> void command(Work work);
    // Everything the current performance was changed to is shown and sent.
    static void showAndSendCurrent();

    banktools::UniformRandom m_random;
    banktools::RandomizerRules m_rules;
    bool m_running = false;
};
