// Fuzz target: the settings file reader on any bytes, then the settings record read from it and
// written back. The profile's text reads back as itself, every key it holds is found, every
// value of the record lies within its key's limits, keys no window gave back are written back
// as they were read, and writing a second time changes nothing.

#include "platform/ProfileFile.h"
#include "shell/SettingsRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Values are one line: writing turns line breaks inside a value into blanks.
std::string asWritten(std::string value) {
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

void checkRecord(const shell::SettingsRecord& record) {
    for (const shell::SettingKey& key : shell::settingKeys()) {
        std::visit(
            [&](auto member) {
                const auto& value = (record.*member).value;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, long>)
                    check(value >= key.min && value <= key.max);
                else if constexpr (std::is_same_v<T, shell::WindowValue>)
                    check(!value || (*value >= key.min && *value <= key.max));
                else if constexpr (std::is_same_v<T, std::string>)
                    check(value.size() <= 255);
            },
            key.field);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    platform::ProfileFile file("unused.ini");
    file.loadText(input);

    const std::string text = file.text();
    platform::ProfileFile again("unused.ini");
    again.loadText(text);
    check(again.text() == text);
    for (const std::string& section : file.sections())
        for (const auto& [key, value] : file.entries(section))
            check(file.value(section, key) == value);

    shell::SettingsRecord record;
    record.read(file);
    checkRecord(record);
    record.write(file);

    shell::SettingsRecord reread;
    reread.read(file);
    for (const shell::SettingKey& key : shell::settingKeys()) {
        if (key.list != shell::ListOf::None)
            continue;
        std::visit(
            [&](auto member) {
                const auto& before = (record.*member).text;
                const auto& after = (reread.*member).text;
                check(before.has_value() == after.has_value());
                check(!before || asWritten(*before) == *after);
            },
            key.field);
    }
    check(reread.Shortcuts.value.size() == record.Shortcuts.value.size());

    const std::string written = file.text();
    reread.write(file);
    check(file.text() == written);
    return 0;
}
