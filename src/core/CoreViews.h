#pragma once
// Inside the core only: what stands between the engines and the views windows register.

#include "core/Core.h"

namespace core {

// Stands between the engines and the window's views: what a window registered is asked, the
// defaults when none is; going online, sending the loaded items and the key display are the
// core's own part of what the engines ask.
class Core::Views : public cs1x::TransferView, public cs1x::FileView {
public:
    explicit Views(Core& core) : m_core(core) {}

    cs1x::TransferView* transfer = nullptr;
    cs1x::FileView* files = nullptr;
    OnlineView* online = nullptr;

    cs1x::TransferView& transferView() { return transfer ? *transfer : m_noTransfer; }
    cs1x::FileView& fileView() { return files ? *files : m_noFiles; }
    OnlineView& onlineView() { return online ? *online : m_noOnline; }

    // TransferView.
    bool IsOnlineOrGoOnline(bool online) override {
        if (online)
            return true;
        if (!transferView().AskToGoOnline())
            return false;
        m_core.OpenMidiPorts();
        m_core.usePorts();
        return m_core.m_transfer.PortsOpen();
    }
    bool AskToGoOnline() override { return transferView().AskToGoOnline(); }
    bool ChooseItemsToReceive() override { return transferView().ChooseItemsToReceive(); }
    bool ChooseItemsToSend() override { return transferView().ChooseItemsToSend(); }
    void TransferShown(bool progressTimer) override { transferView().TransferShown(progressTimer); }
    void TransferHidden() override { transferView().TransferHidden(); }
    void ShowCaption(const std::string& caption) override { transferView().ShowCaption(caption); }
    void ShowStatus(const std::string& text) override { transferView().ShowStatus(text); }
    void ShowProgress(int percent) override { transferView().ShowProgress(percent); }
    void DownloadError() override { transferView().DownloadError(); }
    void SendError(const std::string& message) override { transferView().SendError(message); }
    void ShowStillWrong(const std::string& text) override { transferView().ShowStillWrong(text); }
    void ClearKeyDisplay() override {
        emit m_core.transferStarting();
        transferView().ClearKeyDisplay();
    }

    // FileView.
    std::optional<std::string> ChooseFileToSave(const FileChoice& choice) override {
        return fileView().ChooseFileToSave(choice);
    }
    std::optional<std::string> ChooseFileToOpen(const FileChoice& choice) override {
        return fileView().ChooseFileToOpen(choice);
    }
    bool ChooseItemsToSave() override { return fileView().ChooseItemsToSave(); }
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool several) override {
        return fileView().ChooseFileItems(lines, several);
    }
    bool AskUpdate() override { return fileView().AskUpdate(); }
    void SendSelected() override { m_core.SendItems(ItemSet::Of(m_core.m_transfer.Selected)); }
    void ShowError(const std::string& message, int helpTopic) override {
        fileView().ShowError(message, helpTopic);
    }
    void ShowBusy(bool busy) override { fileView().ShowBusy(busy); }

private:
    Core& m_core;
    cs1x::TransferView m_noTransfer;
    cs1x::FileView m_noFiles;
    OnlineView m_noOnline;
};

} // namespace core
