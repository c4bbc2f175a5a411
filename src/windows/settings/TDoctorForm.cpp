#include "windows/settings/TDoctorForm.h"

#include "platform/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShareGauge.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TDoctorForm::TDoctorForm(QWidget* parent) : QDialog(parent), m_doctor(*this) {
    setObjectName("DoctorForm");
    setWindowTitle("Transfer Doctor");
    platform::ui::askDialogFrame(*this);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("The doctor sends a test performance to the synthesizer's edit "
                             "buffer at shorter and shorter pauses, reads it back and compares. "
                             "The edit buffer is kept and put back at the end.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    LStatus = new QLabel(this);
    layout->addWidget(LStatus);
    auto* gauge = new platform::ui::ShareGauge(this);
    Gauge = gauge->Bar();
    layout->addWidget(gauge);
    LResult = new QLabel(this);
    LResult->setWordWrap(true);
    layout->addWidget(LResult);
    auto* buttons = new QHBoxLayout;
    BCancel = new QPushButton("Cancel", this);
    BUse = new QPushButton("Use", this);
    BClose = new QPushButton("Close", this);
    buttons->addStretch();
    for (QPushButton* b : {BCancel, BUse, BClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(BCancel, &QPushButton::clicked, this, [this] { m_doctor.Cancel(); });
    connect(BUse, &QPushButton::clicked, this, &QDialog::accept);
    connect(BClose, &QPushButton::clicked, this, &QDialog::reject);
}

TDoctorForm::~TDoctorForm() = default;

void TDoctorForm::ShowStatus(const std::string& text) {
    LStatus->setText(QString::fromStdString(text));
    LStatus->repaint();
}

void TDoctorForm::ShowProgress(int percent) {
    Gauge->setValue(percent);
}

void TDoctorForm::closeEvent(QCloseEvent* event) {
    // Closing while the doctor runs cancels it; the window goes when the edit buffer is back.
    if (m_running) {
        m_doctor.Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDoctorForm::reject() {
    if (m_running) {
        m_doctor.Cancel();
        return;
    }
    QDialog::reject();
}

std::optional<int> TDoctorForm::Execute(TMidiInput* in, TMidiOutput* out,
                                        std::int16_t selfReceiveWait) {
    m_doctor.InPort = in;
    m_doctor.OutPort = out;
    m_doctor.SelfReceiveWait = selfReceiveWait;
    LResult->clear();
    Gauge->setValue(0);
    BCancel->setVisible(true);
    BUse->setVisible(false);
    BClose->setVisible(false);
    // Shown while it runs, the other windows held off; the message loop keeps running.
    setWindowModality(Qt::ApplicationModal);
    show();
    m_running = true;
    try {
        m_result = m_doctor.Run();
    } catch (const std::exception& e) {
        m_running = false;
        hide();
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
        return std::nullopt;
    }
    m_running = false;
    hide();

    QStringList lines;
    for (const std::string& line : cs1x::TransferDoctor::ResultLines(m_result))
        lines << QString::fromStdString(line);
    LResult->setText(lines.join("\n"));
    LStatus->setText(m_result.outcome == cs1x::DoctorResult::Outcome::Proposed ? "Done."
                                                                               : "Stopped.");
    const bool proposed = m_result.outcome == cs1x::DoctorResult::Outcome::Proposed;
    BCancel->setVisible(false);
    BUse->setVisible(proposed);
    BUse->setText("Use " + QString::number(m_result.proposedSpeed));
    BClose->setVisible(true);
    BUse->setDefault(proposed);
    if (platform::ui::runModal(*this) == QDialog::Accepted && proposed)
        return m_result.proposedSpeed;
    return std::nullopt;
}
