#pragma once
// The program-wide objects and variables. Each window reaches the others through these
// pointers, set while the program starts (in its fixed order) and valid until it ends; so no
// window needs another's header to exist first, and there is no include cycle.

#include "cs1x/DeviceNumber.h"
#include "platform/Types.h"

#include <cstdint>

class TForm1;
class TPEdit;
class TPlayer;
class TUtility;
class TMidiKeyb;
class TBankCompiler;
class TRandomizer;
class TFormSysEx;
class TQuestion;
class TSelect;
class TNoResponse;
class TSettingForm;
class TAboutBox;
class TWelcome;
class TGiveName;
class TSMFInfo;
class TScrMsg;
class TSetSMFInit;
class TMidiOutput;
class TMidiInput;
class TSettings;

extern TForm1* Form1;
extern TPEdit* PEdit;
extern TPlayer* Player;
extern TUtility* Utility;
extern TMidiKeyb* MidiKeyb;
extern TBankCompiler* BankCompiler;
extern TRandomizer* Randomizer;
extern TFormSysEx* FormSysEx;
extern TQuestion* Question;
extern TSelect* Select;
extern TNoResponse* NoResponse;
extern TSettingForm* SettingForm;
extern TAboutBox* AboutBox;
extern TWelcome* Welcome;
extern TGiveName* GiveName;
extern TSMFInfo* SMFInfo;
extern TScrMsg* ScrMsg;
extern TSetSMFInit* SetSMFInit;
extern TMidiOutput* MidiOutPort;
extern TMidiInput* MidiInPort;
extern TSettings* Settings;

// The synthesizer's device number put into every CS1x SysEx message (device 1 is 0).
using cs1x::DeviceNumber;
// When the synthesizer does not answer, try every device number.
extern bool AutoFindDevice;
// The editors send while a slider moves, not only when it stops.
extern bool SendWhileScrolling;
// The performance shown on the control panel, 0..127.
extern std::int16_t SelectedPerformance;
// Incremented each time the edit buffer is replaced.
extern std::uint16_t RefreshSerial;
// Where start-up and initialisation are, for the failure reports.
extern std::uint16_t StartupErrorCode;
extern std::int32_t InitErrorCode;
