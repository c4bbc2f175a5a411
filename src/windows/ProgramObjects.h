#pragma once
// The program-wide window objects. A window opens or shows another through these pointers,
// set while the program starts (in its fixed order) and valid until it ends; so no window
// needs another's header to exist first. What a window asks of the program it asks of the
// core; the program-wide variables and the ports are the core's (core/ProgramVariables.h).

#include "core/ProgramVariables.h"
#include "platform/Types.h"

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
extern TSettings* Settings;
