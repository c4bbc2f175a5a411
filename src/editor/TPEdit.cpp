#include "editor/TPEdit.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/Messages.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "platform/ui/Help.h"
#include "shell/ProgramObjects.h"

namespace {

constexpr UINT RefreshMessage = 1024;

} // namespace

TPEdit::TPEdit(QWidget* parent) : QWidget(parent) {
    setWindowTitle("CS1x Performance-Editor");
    platform::ui::setHelpTopic(this, 50);
    m_window = std::make_unique<platform::HiddenWindow>([this](UINT message, WPARAM code, LPARAM) {
        if (message == RefreshMessage)
            refresh(int(code));
    });
}

TPEdit::~TPEdit() = default;

void TPEdit::InitEditor() { cs1x::LoadConstantTables(InitErrorCode); }

void TPEdit::RequestRefresh(int code) { PostMessage(m_window->handle(), RefreshMessage, WPARAM(code), 0); }

// The pages redraw from the edit buffer here as they are built.
void TPEdit::refresh(int code) {
    m_lastRefreshCode = code;
    update();
}

void TPEdit::StoreKnob(int knob, int position) {
    if (KnobEditMode != 0)
        SetCommon(BYTE(6 * KnobEditMode + 3 + knob), BYTE(position));
}

// Addresses 00..2D lie in the common block, 30..46 in the effect block, 50..58 in the
// controller block.
void TPEdit::SetCommon(BYTE address, BYTE value) {
    if (address <= 0x2D)
        cs1x::dataByte(EditBuffer.Common, address) = value;
    else if (address >= 0x30 && address <= 0x46)
        cs1x::dataByte(EditBuffer.Effect, std::size_t(address - 0x30)) = value;
    else if (address >= 0x50 && address <= 0x58)
        cs1x::dataByte(EditBuffer.Controller, std::size_t(address - 0x50)) = value;
    else
        return;
    if (!MidiOutPort)
        return;
    auto message = cs1x::parameterChange(cs1x::AddressCurrent, 0, address, value);
    MidiOutPort->PutDeviceLong(message.data(), WORD(message.size()));
}
