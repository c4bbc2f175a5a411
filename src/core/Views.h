#pragma once
// What going online and the search for the synthesizer show and ask. A window implements it
// and registers it with the core; every member has a default, so a program without windows
// overrides only what it reports (the transfers and files have their own views: TransferView,
// FileView).

#include <string>

namespace core {

class OnlineView {
public:
    virtual ~OnlineView() = default;

    // Going online ------------------------------------------------------------------------

    // No port is chosen: asks whether to choose them now; true for Yes.
    virtual bool AskToChoosePorts() { return false; }
    // A port could not be opened (`error`, the port's `product` name, `kind` "midi-in" or
    // "midi-out"): asks whether to choose another; true for Yes.
    virtual bool OfferAnotherPort(const std::string& error, const std::string& product,
                                  const char* kind) {
        static_cast<void>(error);
        static_cast<void>(product);
        static_cast<void>(kind);
        return false;
    }
    // Lets the user choose the ports (the settings dialog on its port page); the choice is
    // applied to the ports.
    virtual void ChoosePorts() {}
    // The busy cursor while the ports open, from `busy` on until the matching false.
    virtual void ShowOpening(bool busy) { static_cast<void>(busy); }

    // Ports that went away and came back ------------------------------------------------------

    // A port went away while an operation ran: it was cancelled, and `reason` says so.
    virtual void OperationCancelled(const std::string& reason) { static_cast<void>(reason); }
    // The synthesizer is back but its current performance is not the edit buffer: asks
    // whether to send the edit buffer again (only when AskBeforeResend is on); true for Yes.
    virtual bool AskToResendEditBuffer() { return true; }

    // The search ----------------------------------------------------------------------------

    // The search is shown ("Find CS1x") until SearchHidden.
    virtual void SearchShown() {}
    virtual void SearchHidden() {}
    // The line the search shows ("Looking for CS1x...", "Trying device number 3", ...).
    virtual void SearchText(const std::string& text) { static_cast<void>(text); }
    // The hourglass while the search waits (true) or asks (false).
    virtual void SearchBusy(bool busy) { static_cast<void>(busy); }
    // The synthesizer did not answer: what the user wants next. `autoFind`: every device
    // number was tried.
    enum class NoAnswer { Cancel, Retry, Advanced, MidiPorts };
    virtual NoAnswer NoResponse(bool autoFind) {
        static_cast<void>(autoFind);
        return NoAnswer::Cancel;
    }
    // The settings dialog on its "Advanced" (true) or "Midi-Ports" (false) page with the
    // ports applied; true when the program is online afterwards.
    virtual bool RunSettings(bool advanced) {
        static_cast<void>(advanced);
        return false;
    }
};

} // namespace core
