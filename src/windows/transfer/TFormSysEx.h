#pragma once
// The transfer window: shows the core's dump transfers (the requested receive, the passive
// receive of a dump started at the synthesizer's panel, the send) and the search for the
// synthesizer, with their progress, status line, Cancel and boxes, and asks what the transfers,
// the SysEx files and going online ask (item selection, file dialogs, the error boxes, the
// choice of ports). It registers itself as the core's views for its lifetime; the transfers
// themselves are the core's.

#include "core/Views.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/transfer/DumpTransfer.h"

#include "platform/Messages.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
namespace platform::ui {
class HourglassCursor;
class ShareGauge;
enum class ScreenCursor;
} // namespace platform::ui

class TFormSysEx : public QWidget,
                   private cs1x::TransferView,
                   private cs1x::FileView,
                   private core::OnlineView {
    Q_OBJECT
public:
    explicit TFormSysEx(QWidget* parent = nullptr);
    ~TFormSysEx() override;

    // Message posted to this window's NotifyWindow(): the synthesizer announced a dump from its
    // panel; the passive receive runs outside the input handler.
    static constexpr UINT WM_RECEIVE_BULK_ALL = 1025;
    HWND NotifyWindow() const { return m_window->handle(); }

    // True while a transfer or the search shows here.
    bool Running() const { return m_running; }
    // The settings dialog on its "Advanced" (true) or "Midi-Ports" (false) page with the
    // ports applied, as the search offers it; true when the program is online afterwards.
    // Empty: the program's settings dialog.
    std::function<bool(bool advanced)> RunSettingsDialog;

    QLabel* LStatus = nullptr;
    // The progress bar, with its share done beside it (the gauge).
    QProgressBar* Gauge1 = nullptr;
    platform::ui::ShareGauge* Gauge = nullptr;
    QPushButton* BCancel = nullptr;
    QLabel* LTryConnect = nullptr;
    QTimer DownloadTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window shown with the other windows disabled, for the guard's lifetime.
    class ShownGuard;

    // What the transfers show and ask.
    bool AskToGoOnline() override;
    bool ChooseItemsToReceive() override;
    bool ChooseItemsToSend() override;
    void TransferShown(bool progressTimer) override;
    void TransferHidden() override;
    void ShowCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowProgress(int percent) override;
    void DownloadError() override;
    void SendError(const std::string& message) override;
    void ShowStillWrong(const std::string& text) override;

    // What the files show and ask.
    std::optional<std::string> ChooseFileToSave(const FileChoice& choice) override;
    std::optional<std::string> ChooseFileToOpen(const FileChoice& choice) override;
    bool ChooseItemsToSave() override;
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool several) override;
    bool AskUpdate() override;
    void ShowError(const std::string& message, int helpTopic) override;
    void ShowBusy(bool busy) override;

    // What going online and the search show and ask.
    bool AskToChoosePorts() override;
    bool OfferAnotherPort(const std::string& error, const std::string& product,
                          const char* kind) override;
    void ChoosePorts() override;
    void ShowOpening(bool busy) override;
    void SearchShown() override;
    void SearchHidden() override;
    void SearchText(const std::string& text) override;
    void SearchBusy(bool busy) override;
    NoAnswer NoResponse(bool autoFind) override;
    bool RunSettings(bool advanced) override;
    void OperationCancelled(const std::string& reason) override;
    bool AskToResendEditBuffer() override;

    // The selection dialog of a send, with its first caption.
    bool chooseItems(const std::string& caption);
    void BCancelClick();
    void DownloadTimerTimer();
    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<platform::HiddenWindow> m_window;
    bool m_running = false;
    // One guard per transfer shown now (a passive receive shows its continuation inside).
    std::vector<std::unique_ptr<ShownGuard>> m_shown;
    // The hourglass while the files read or write.
    std::vector<std::unique_ptr<platform::ui::HourglassCursor>> m_busy;
    // The cursor before the ports began to open, and before the search.
    std::optional<platform::ui::ScreenCursor> m_openingCursor;
    std::optional<platform::ui::ScreenCursor> m_searchCursor;
    Qt::WindowFlags m_flagsBeforeSearch;
};
