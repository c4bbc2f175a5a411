#include "shell/SettingsObject.h"

#include "shell/TSettings.h"
#include "windows/ProgramObjects.h"

#include <memory>

namespace shell {
namespace {

std::unique_ptr<TSettings> g_settings;

} // namespace

void createSettings() {
    g_settings = std::make_unique<TSettings>();
    Settings = g_settings.get();
}

void saveAndFreeSettings() {
    std::unique_ptr<TSettings> settings = std::move(g_settings);
    Settings = nullptr;
    if (settings)
        settings->Save();
}

} // namespace shell
