#pragma once
// The transfer doctor's window: shows the doctor's progress with Cancel while it runs, then its
// result, and asks whether the proposed send speed is taken. The procedure is TransferDoctor's.

#include "cs1x/transfer/TransferDoctor.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class TMidiInput;
class TMidiOutput;

class TDoctorForm : public QDialog, private cs1x::DoctorView {
    Q_OBJECT
public:
    explicit TDoctorForm(QWidget* parent = nullptr);
    ~TDoctorForm() override;

    // Runs the doctor on the two ports, then shows the result modally; the send speed the user
    // takes with "Use", or nothing.
    std::optional<int> Execute(TMidiInput* in, TMidiOutput* out, std::int16_t selfReceiveWait);
    const cs1x::DoctorResult& LastResult() const { return m_result; }

    QLabel* LStatus = nullptr;
    QProgressBar* Gauge = nullptr;
    QLabel* LResult = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BUse = nullptr;
    QPushButton* BClose = nullptr;

private:
    void ShowStatus(const std::string& text) override;
    void ShowProgress(int percent) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    cs1x::TransferDoctor m_doctor;
    cs1x::DoctorResult m_result;
    bool m_running = false;
};
