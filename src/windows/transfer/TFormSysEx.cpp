// The transfer window itself: its controls, and what it shows and asks for the core's
// transfers and files. What going online and the search show is in TFormSysExFind.cpp.

#include "windows/transfer/TFormSysEx.h"

#include "windows/transfer/TSelect.h"

#include "core/Core.h"
#include "cs1x/PerformanceData.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShareGauge.h"
#include "windows/ProgramObjects.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

namespace {

std::string threeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

cs1x::DumpTransfer& transfer() {
    return core::Core::current().Transfer();
}

std::string label(int item) {
    core::Core& c = core::Core::current();
    return cs1x::PerformanceLabel(item, c.UserBank(), c.EditBuffer());
}

} // namespace

class TFormSysEx::ShownGuard {
public:
    ShownGuard(TFormSysEx& form, bool timer) : m_form(form), m_wasRunning(form.m_running) {
        form.m_running = true;
        form.show();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->isEnabled() && w->isWindow()) {
                m_disabled.emplace_back(w);
                w->setEnabled(false);
            }
        form.BCancel->setText("Cancel");
        if (timer)
            form.DownloadTimer.start();
    }
    ~ShownGuard() {
        m_form.hide();
        for (const QPointer<QWidget>& w : m_disabled)
            if (w)
                w->setEnabled(true);
        m_form.DownloadTimer.stop();
        m_form.m_running = m_wasRunning;
    }
    ShownGuard(const ShownGuard&) = delete;
    ShownGuard& operator=(const ShownGuard&) = delete;

private:
    TFormSysEx& m_form;
    bool m_wasRunning;
    std::vector<QPointer<QWidget>> m_disabled;
};

TFormSysEx::TFormSysEx(QWidget* parent) : QWidget(parent) {
    setWindowTitle("FormSysEx");
    platform::ui::askDialogFrame(*this);
    auto* layout = new QVBoxLayout(this);
    LStatus = new QLabel(this);
    Gauge = new platform::ui::ShareGauge(this);
    Gauge1 = Gauge->Bar();
    BCancel = new QPushButton("Cancel", this);
    LTryConnect = new QLabel(this);
    QFont font = LTryConnect->font();
    font.setPointSize(15);
    LTryConnect->setFont(font);
    LTryConnect->setAlignment(Qt::AlignCenter);
    LTryConnect->hide();
    layout->addWidget(LStatus);
    layout->addWidget(Gauge);
    layout->addWidget(BCancel, 0, Qt::AlignHCenter);
    layout->addWidget(LTryConnect);
    connect(BCancel, &QPushButton::clicked, this, &TFormSysEx::BCancelClick);
    DownloadTimer.setInterval(500);
    connect(&DownloadTimer, &QTimer::timeout, this, &TFormSysEx::DownloadTimerTimer);
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam) {
            handleMessage(message, wParam, lParam);
        });
    resize(202, 80);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    core::Core& c = core::Core::current();
    c.SetTransferView(this);
    c.SetFileView(this);
    c.SetOnlineView(this);
}

TFormSysEx::~TFormSysEx() {
    if (core::Core* c = core::Core::find()) {
        c->SetTransferView(nullptr);
        c->SetFileView(nullptr);
        c->SetOnlineView(nullptr);
    }
}

void TFormSysEx::DownloadTimerTimer() {
    const cs1x::DumpTransfer& t = transfer();
    Gauge1->setValue(cs1x::DumpTransfer::ProgressPercent(t.ReceivedCount, t.ExpectedCount));
}

void TFormSysEx::BCancelClick() {
    transfer().Cancelled = true;
    LStatus->setText("Canceling...");
    LStatus->repaint();
}

void TFormSysEx::closeEvent(QCloseEvent* event) {
    // Closing cancels the transfer; the window stays until the transfer ends.
    BCancelClick();
    event->ignore();
}

void TFormSysEx::handleMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_RECEIVE_BULK_ALL || isVisible() || m_running)
        return;
    try {
        core::Core::current().ReceiveBulkAll();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error,
                                 platform::ui::Ok | platform::ui::Help, 80);
    }
}

// What the engine shows and asks ------------------------------------------------------------

bool TFormSysEx::AskToGoOnline() {
    return platform::ui::messageBox("You are not online.\r\nDo you want to go online now ?",
                                    platform::ui::Icon::Warning,
                                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                    48) == platform::ui::Answer::Yes;
}

bool TFormSysEx::ChooseItemsToReceive() {
    Select->Clear(TSelect::Selection::Several);
    for (int i = 0; i < cs1x::PerformanceCount; ++i)
        Select->AddLine(threeDigits(i + 1) + ": (" + label(i) + ")", i);
    Select->AddLine("Current: (" + label(cs1x::ItemCurrent) + ")", cs1x::ItemCurrent);
    Select->AddLine("Utility (System-Dump)", cs1x::ItemUtility);
    Select->SetCaptions("Select the Items to receive:", "In brackets the current.");
    if (!Select->Execute())
        return false;
    transfer().Selected.fill(false);
    for (int tag : Select->SelectedTags())
        transfer().Selected[static_cast<std::size_t>(tag)] = true;
    return true;
}

bool TFormSysEx::ChooseItemsToSend() {
    return chooseItems("Select the Items to send:");
}

bool TFormSysEx::chooseItems(const std::string& caption) {
    Select->Clear(TSelect::Selection::Several);
    Select->SetCaptions(caption, "");
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        Select->AddLine(threeDigits(p + 1) + ": " + label(p), p, true);
    Select->AddLine("Current: " + label(cs1x::ItemCurrent), cs1x::ItemCurrent, false);
    Select->AddLine("Utility (System-Dump)", cs1x::ItemUtility, true);
    if (!Select->Execute())
        return false;
    std::vector<int> tags = Select->SelectedTags();
    if (tags.empty())
        return false;
    transfer().Selected.fill(false);
    for (int tag : tags)
        transfer().Selected[static_cast<std::size_t>(tag)] = true;
    return true;
}

void TFormSysEx::TransferShown(bool progressTimer) {
    m_shown.push_back(std::make_unique<ShownGuard>(*this, progressTimer));
}

void TFormSysEx::TransferHidden() {
    if (!m_shown.empty())
        m_shown.pop_back();
}

void TFormSysEx::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TFormSysEx::ShowStatus(const std::string& text) {
    LStatus->setText(QString::fromStdString(text));
    LStatus->repaint();
}

void TFormSysEx::ShowProgress(int percent) {
    Gauge1->setValue(percent);
}

void TFormSysEx::DownloadError() {
    platform::ui::messageBox(
        "An error occured while downloading.\r\nTry again or press help for more info.",
        platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help, 43);
}

void TFormSysEx::SendError(const std::string& message) {
    platform::ui::messageBox(message, platform::ui::Icon::Error,
                             platform::ui::Ok | platform::ui::Help, 80);
}

void TFormSysEx::ShowStillWrong(const std::string& text) {
    platform::ui::messageBox(text, platform::ui::Icon::Warning, platform::ui::Ok);
}

// What the files show and ask --------------------------------------------------------------------

namespace {

std::optional<std::string> runFileDialog(platform::ui::FileDialogKind kind, const char* filter,
                                         const cs1x::FileView::FileChoice& choice) {
    platform::ui::FileDialogRequest request;
    request.kind = kind;
    request.title = choice.title;
    request.directory = choice.directory;
    request.fileName = choice.fileName;
    request.filter = filter;
    request.filterIndex = choice.filterIndex;
    return platform::ui::fileDialog(request);
}

} // namespace

std::optional<std::string> TFormSysEx::ChooseFileToSave(const FileChoice& choice) {
    return runFileDialog(platform::ui::FileDialogKind::Save, cs1x::SaveFilter, choice);
}

std::optional<std::string> TFormSysEx::ChooseFileToOpen(const FileChoice& choice) {
    return runFileDialog(platform::ui::FileDialogKind::Open, cs1x::OpenFilter, choice);
}

bool TFormSysEx::ChooseItemsToSave() {
    return chooseItems("Select the Items to save:");
}

std::optional<std::vector<std::size_t>>
TFormSysEx::ChooseFileItems(const cs1x::FileItemLines& lines, bool several) {
    Select->Clear(several ? TSelect::Selection::Several : TSelect::Selection::One);
    // Several lines come chosen; so does the one line of a file that holds one item.
    const bool chosenFirst = several || lines.size() == 1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        Select->AddLine(lines[i].text, static_cast<int>(i), chosenFirst);
    Select->SetCaptions("The following items were found.", "Select which you want to load.");
    if (!Select->Execute())
        return std::nullopt;
    std::vector<std::size_t> chosen;
    for (int tag : Select->SelectedTags())
        chosen.push_back(static_cast<std::size_t>(tag));
    return chosen;
}

bool TFormSysEx::AskUpdate() {
    return platform::ui::messageBox("Do you want to update the CS1x ?",
                                    platform::ui::Icon::Question,
                                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                    43) == platform::ui::Answer::Yes;
}

void TFormSysEx::ShowError(const std::string& message, int helpTopic) {
    platform::ui::messageBox(message, platform::ui::Icon::Error,
                             platform::ui::Ok | platform::ui::Help, helpTopic);
}

void TFormSysEx::ShowBusy(bool busy) {
    if (busy)
        m_busy.push_back(std::make_unique<platform::ui::HourglassCursor>());
    else if (!m_busy.empty())
        m_busy.pop_back();
}
