// What going online and the search for the synthesizer show and ask: the boxes about the
// ports, the settings dialog to choose them, the window's "Find CS1x" face with its line, and
// the dialog that says the synthesizer does not answer.

#include "windows/transfer/TFormSysEx.h"

#include "windows/ProgramObjects.h"
#include "windows/settings/TSettingForm.h"
#include "windows/transfer/TNoResponse.h"

#include "core/Core.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShareGauge.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using platform::ui::ScreenCursor;

bool TFormSysEx::AskToChoosePorts() {
    platform::ui::setScreenCursor(ScreenCursor::Normal);
    return platform::ui::messageBox(
               "You have not selected the Midi ports.\n\rDo you want to select them now ?",
               platform::ui::Icon::Warning,
               platform::ui::Yes | platform::ui::No | platform::ui::Help,
               20) == platform::ui::Answer::Yes;
}

bool TFormSysEx::OfferAnotherPort(const std::string& error, const std::string& product,
                                  const char* kind) {
    platform::ui::setScreenCursor(ScreenCursor::Normal);
    return platform::ui::messageBox(error + "\r\n" + "(" + product + ")" + "\r" + "\n" +
                                        "Do you want to choose another " + kind + " port ?",
                                    platform::ui::Icon::Warning,
                                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                    42) == platform::ui::Answer::Yes;
}

void TFormSysEx::ChoosePorts() {
    if (SettingForm)
        SettingForm->Execute(TSettingForm::Ports::Apply);
}

void TFormSysEx::ShowOpening(bool busy) {
    if (busy) {
        if (!m_openingCursor) {
            m_openingCursor = platform::ui::screenCursor();
            // The dialog opens on its port page when the user is asked to choose.
            if (SettingForm)
                SettingForm->SelectPage(TSettingForm::Page::MidiPorts);
        }
        platform::ui::setScreenCursor(ScreenCursor::Hourglass);
    } else if (m_openingCursor) {
        platform::ui::setScreenCursor(*m_openingCursor);
        m_openingCursor.reset();
    }
}

void TFormSysEx::SearchShown() {
    if (!m_searchCursor) {
        m_searchCursor = platform::ui::screenCursor();
        m_flagsBeforeSearch = windowFlags();
    }
    Gauge->hide();
    BCancel->hide();
    LStatus->hide();
    LTryConnect->show();
    setWindowTitle("Find CS1x");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    show();
}

void TFormSysEx::SearchHidden() {
    hide();
    Gauge->show();
    BCancel->show();
    LStatus->show();
    LTryConnect->hide();
    if (m_searchCursor) {
        setWindowFlags(m_flagsBeforeSearch);
        platform::ui::setScreenCursor(*m_searchCursor);
        m_searchCursor.reset();
    }
}

void TFormSysEx::SearchText(const std::string& text) {
    LTryConnect->setText(QString::fromStdString(text));
    LTryConnect->repaint();
}

void TFormSysEx::SearchBusy(bool busy) {
    if (!m_searchCursor)
        m_searchCursor = platform::ui::screenCursor();
    platform::ui::setScreenCursor(busy ? ScreenCursor::Hourglass : ScreenCursor::Normal);
}

core::OnlineView::NoAnswer TFormSysEx::NoResponse(bool autoFind) {
    if (!::NoResponse)
        return NoAnswer::Cancel;
    switch (::NoResponse->ShowNoResponse(autoFind ? TNoResponse::Page::AutoFind
                                                  : TNoResponse::Page::NoAutoFind)) {
    case TNoResponse::Retry:
        return NoAnswer::Retry;
    case TNoResponse::Advanced:
        return NoAnswer::Advanced;
    case TNoResponse::MidiPorts:
        return NoAnswer::MidiPorts;
    default:
        return NoAnswer::Cancel;
    }
}

bool TFormSysEx::RunSettings(bool advanced) {
    if (RunSettingsDialog)
        return RunSettingsDialog(advanced);
    if (!SettingForm)
        return false;
    SettingForm->SelectPage(advanced ? TSettingForm::Page::Advanced
                                     : TSettingForm::Page::MidiPorts);
    return SettingForm->Execute(TSettingForm::Ports::Apply) && core::Core::current().IsOnline();
}

// A port went away under a transfer: it was cancelled, and the user is told why.
void TFormSysEx::OperationCancelled(const std::string& reason) {
    platform::ui::messageBox(reason, platform::ui::Icon::Warning,
                             platform::ui::Ok | platform::ui::Help, 49);
}

bool TFormSysEx::AskToResendEditBuffer() {
    return platform::ui::messageBox(
               "The CS1x is back, but its current performance is not the one in the editor "
               "(was it switched off?).\r\nSend the editor's performance to it again ?",
               platform::ui::Icon::Question,
               platform::ui::Yes | platform::ui::No | platform::ui::Help,
               49) == platform::ui::Answer::Yes;
}
