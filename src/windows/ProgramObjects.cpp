#include "windows/ProgramObjects.h"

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
TSettings* Settings = nullptr;
