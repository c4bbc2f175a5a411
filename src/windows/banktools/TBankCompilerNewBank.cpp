#include "windows/banktools/TBankCompiler.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/CompilerFiles.h"

#include <QFileInfo>

#include <algorithm>

using namespace banktools;

// --- Inserting ---

void TBankCompiler::NewBankPerformancesDrop(std::span<const BYTE> performances, QPoint position) {
    const std::vector<cs1x::PerformanceBlocks> dropped =
        banktools::DraggedPerformances(performances);
    if (dropped.empty())
        return;
    const int row = dropRow(position);
    change([&] { m_bank->InsertPerformances(dropped, row, true); });
}

void TBankCompiler::NewBankDragDrop(const QString& source, QPoint position) {
    const int row = dropRow(position);
    if (source == "Contents") {
        const std::vector<PTrackEvent> lines = selectedContents();
        change([&] { m_bank->InsertFromList(lines, row, true, files::locate); });
    } else if (source == "FileList") {
        const std::vector<QString> names = selectedFiles();
        takeSelection();
        m_bank->BeginChange();
        int j = std::clamp(row, 0, m_bank->Count());
        for (const QString& name : names) {
            AddFileContents(filePath(name).toStdString(), j, false);
            j = m_bank->PastMarked(row);
        }
        m_bank->Renumber(row, m_bank->Count() - 1, false);
        showBank();
    } else if (source == "NewBank") {
        takeSelection();
        const int first = m_bank->FirstSelected();
        if (first >= 0)
            change([&] { m_bank->MoveSelection(row - first); });
    }
}

void TBankCompiler::AddFileContents(const std::string& path, int position, bool wrap) {
    m_bank->State.clear();
    showState({});
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        m_bank->State = "File " + path + " does not exist.";
        showState(m_bank->State);
        return;
    }
    if (m_bank->Full()) {
        m_bank->State = "Could not insert: Bank is full";
        showState(m_bank->State);
        return;
    }
    position = std::clamp(position, 0, m_bank->Count());
    std::vector<PTrackEvent> lines;
    std::unique_ptr<TSMF> smf;
    try {
        platform::ui::HourglassCursor busy;
        smf = files::open(path);
        for (const cs1x::FileItemLine& line : files::list(*smf))
            lines.push_back(line.event);
    } catch (const std::exception& e) {
        m_bank->State = e.what();
        showState(m_bank->State);
        return;
    }
    try {
        m_bank->InsertFromList(lines, position, wrap, files::locate);
    } catch (const std::exception& e) {
        m_bank->State = e.what();
    }
    if (wrap)
        showBank();
    else
        showState(m_bank->State);
}

void TBankCompiler::ContentsAddToNewBankClick() {
    const std::vector<PTrackEvent> lines = selectedContents();
    change([&] { m_bank->InsertFromList(lines, m_bank->Count(), true, files::locate); });
}

void TBankCompiler::FileAddToNewBankClick() {
    const std::vector<QString> names = selectedFiles();
    if (names.empty())
        return;
    takeSelection();
    m_bank->BeginChange();
    for (const QString& name : names)
        AddFileContents(filePath(name).toStdString(), m_bank->Count(), false);
    m_bank->RenumberAll(false);
    showBank();
}

void TBankCompiler::FileTakeAsNewBankClick() {
    Clear1Click();
    FileAddToNewBankClick();
}

void TBankCompiler::TakefromControlPanel1Click() {
    cs1x::TBank* bank = userBank();
    if (!bank)
        return;
    change([&] { m_bank->TakeFromBank(*bank); });
}

void TBankCompiler::AddCurrentPFM1Click() {
    change([&] { m_bank->AddCurrent(core::Core::current().EditBuffer()); });
}

// --- Moving, deleting, sorting ---

void TBankCompiler::BUpClick() {
    change([&] { m_bank->MoveSelection(-1); });
}

void TBankCompiler::BDownClick() {
    change([&] { m_bank->MoveSelection(+1); });
}

void TBankCompiler::NewBankDeleteClick(bool ask) {
    takeSelection();
    if (m_bank->SelectedCount() == 0)
        return;
    if (ask && platform::ui::messageBox("Are you sure to delete the selected items ?",
                                        platform::ui::Icon::Question,
                                        platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    try {
        m_bank->DeleteSelected();
    } catch (const std::exception& e) {
        showBank();
        platform::ui::messageBox(std::string("Error deleting items.") + "\r\n" + e.what(),
                                 platform::ui::Icon::Error, platform::ui::Ok);
        close();
        return;
    }
    showBank();
}

void TBankCompiler::Clear1Click() {
    NewBank->selectAll();
    NewBankDeleteClick(false);
}

void TBankCompiler::NewBankClearClick() {
    if (platform::ui::messageBox("Are you sure to clear the New Bank ?",
                                 platform::ui::Icon::Question,
                                 platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    Clear1Click();
}

void TBankCompiler::SortCategory1Click() {
    change([&] { m_bank->SortCategory(); });
}

void TBankCompiler::SortName1Click() {
    change([&] { m_bank->SortName(); });
}

// --- Audition ---

void TBankCompiler::listenTo(PTrackEvent common) {
    showState({});
    try {
        core::Core& c = core::Core::current();
        for (int kind = 1; kind <= cs1x::BlockKinds; ++kind)
            files::copy(common, kind, c.EditBuffer());
        refreshControlPanel();
        c.SendCurrent();
        if (ShowMouseKeybWhenListen && MidiKeyb)
            MidiKeyb->show();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TBankCompiler::BListen1Click() {
    const std::vector<PTrackEvent> lines = selectedContents();
    if (lines.empty() || !lines.front()) {
        showState("You have not selected one Performance.");
        return;
    }
    listenTo(lines.front());
}

void TBankCompiler::BListen2Click() {
    takeSelection();
    if (m_bank->SelectedCount() != 1) {
        showState("You have not selected one Performance.");
        return;
    }
    listenTo(m_bank->Entry(m_bank->FirstSelected()).event);
}
