// The search for the synthesizer: a utility dump request with the program's device number,
// then, when allowed, with every device number; the answer brings the utility settings in.

#include "cs1x/ui/TFormSysEx.h"

#include "cs1x/ui/TNoResponse.h"

#include "platform/ui/Cursor.h"
#include "shell/ProgramObjects.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Also used after the last device number, so that a late answer can still come in; the other
// numbers get the short wait.
constexpr DWORD FirstAnswerMs = 2000;
constexpr DWORD DeviceAnswerMs = 200;

} // namespace

// Shows the window as a plain notice and repeats the search until an answer, a refusal or a trip
// to the settings ends it. The result is true for an answer, otherwise that of RunSettings, or
// false when RunSettings is empty or the search is given up.
bool TFormSysEx::FindCS1x() {
    using platform::ui::ScreenCursor;
    const ScreenCursor remembered = platform::ui::screenCursor();
    ClearKeyDisplay();
    const Qt::WindowFlags flags = windowFlags();
    // Whatever happens, the window and the input port are as before the search afterwards.
    struct Restore {
        TFormSysEx& form;
        Qt::WindowFlags flags;
        ScreenCursor cursor;
        ~Restore() {
            form.hide();
            form.Gauge1->show();
            form.BCancel->show();
            form.LStatus->show();
            form.LTryConnect->hide();
            form.setWindowFlags(flags);
            platform::ui::setScreenCursor(cursor);
        }
    } restore{*this, flags, remembered};
    usePorts();
    // Declared after restore and therefore destroyed first: the listening guard ends before the
    // window is hidden and its flags and the cursor go back.
    cs1x::DumpTransfer::Listening listening(m_engine, cs1x::DumpTransfer::Handler::Search);

    auto request = [this] { return m_engine.RequestUtility(); };
    auto answered = [this] { return FoundDevice != -1; };
    auto tryText = [this](const std::string& text) {
        LTryConnect->setText(QString::fromStdString(text));
        LTryConnect->repaint();
    };

    for (;;) {
        platform::ui::setScreenCursor(ScreenCursor::Hourglass);
        Gauge1->hide();
        BCancel->hide();
        LStatus->hide();
        LTryConnect->setText("Looking for CS1x...");
        LTryConnect->show();
        setWindowTitle("Find CS1x");
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        show();
        Cancelled = false;

        // The request goes out while the arguments are evaluated, so the wait begins after
        // sending.
        m_engine.WaitUntil(request(), FirstAnswerMs, answered);
        if (answered())
            return true;

        if (!AutoFindDevice) {
            platform::ui::setScreenCursor(ScreenCursor::Normal);
            tryText("CS1x not found.");
            switch (NoResponse->ShowNoResponse(TNoResponse::Page::NoAutoFind)) {
            case TNoResponse::Retry:
                continue;
            case TNoResponse::Advanced:
                return RunSettings && RunSettings(true);
            case TNoResponse::MidiPorts:
                return RunSettings && RunSettings(false);
            default:
                return false;
            }
        }

        platform::ui::setScreenCursor(ScreenCursor::Hourglass);
        const BYTE rememberedDevice = DeviceNumber;
        // Numbers 0 to 15 are shown as 1 to 16. Without an answer the round takes about 15 * 200 +
        // 2000 = 5000 ms.
        for (int d = 0; d < 16 && !answered(); ++d) {
            tryText("Trying device number " + std::to_string(d + 1));
            DeviceNumber = static_cast<BYTE>(d);
            m_engine.WaitUntil(request(), d == 15 ? FirstAnswerMs : DeviceAnswerMs, answered);
        }
        if (answered()) {
            // An answer to an earlier number can arrive when the loop is already further on, so
            // the number comes from FoundDevice and not from d.
            DeviceNumber = static_cast<BYTE>(FoundDevice);
            return true;
        }
        tryText("CS1x not found.");
        platform::ui::setScreenCursor(ScreenCursor::Normal);
        // The trial numbers have overwritten DeviceNumber; a retry must start again with the
        // program's own.
        DeviceNumber = rememberedDevice;
        const TNoResponse::Result result = NoResponse->ShowNoResponse(TNoResponse::Page::AutoFind);
        tryText("");
        if (result == TNoResponse::MidiPorts)
            return RunSettings && RunSettings(false);
        if (result != TNoResponse::Retry)
            return false;
    }
}
