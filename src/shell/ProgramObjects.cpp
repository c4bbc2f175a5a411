/*
 * Defines the shared pointers and variables with their starting values; a pointer is null until
 * start-up assigns it, so code that can run earlier must test it.
 */
#include "shell/ProgramObjects.h"

TForm1* Form1 = nullptr;
TPEdit* PEdit = nullptr;
TPlayer* Player = nullptr;
TUtility* Utility = nullptr;
TMidiKeyb* MidiKeyb = nullptr;
TBankCompiler* BankCompiler = nullptr;
TRandomizer* Randomizer = nullptr;
TFormSysEx* FormSysEx = nullptr;
TQuestion* Question = nullptr;
TSelect* Select = nullptr;
TNoResponse* NoResponse = nullptr;
TSettingForm* SettingForm = nullptr;
TAboutBox* AboutBox = nullptr;
TWelcome* Welcome = nullptr;
TGiveName* GiveName = nullptr;
TSMFInfo* SMFInfo = nullptr;
TScrMsg* ScrMsg = nullptr;
TSetSMFInit* SetSMFInit = nullptr;
TMidiOutput* MidiOutPort = nullptr;
TMidiInput* MidiInPort = nullptr;
TSettings* Settings = nullptr;

bool AutoFindDevice = true;
bool SendWhileScrolling = true;
std::int16_t SelectedPerformance = 0;
// Wraps from 65535 to 0, so compare two values for difference, not for order.
std::uint16_t RefreshSerial = 0;
std::uint16_t StartupErrorCode = 0;
std::int32_t InitErrorCode = 0;
