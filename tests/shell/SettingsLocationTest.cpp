// Where the settings file is: named by LORIMBEL_INI (or --ini), beside a copy of the program
// that holds its table file, else in the user's configuration folder, as for an installed
// program whose own folder could be written.

#include "shell/TSettings.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using testing_support::ScopedEnv;

// Creates an empty file; its folder must already exist. A failed assertion here leaves only this
// helper, and the calling test runs on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

struct LocationCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool tableBeside;
    bool iniBeside;
    bool iniVariable;
    bool xdgSet;
    // Relative to the program's folder (beside), the home, XDG_CONFIG_HOME, or the variable.
    enum class Where { Beside, HomeConfig, XdgConfig, Variable } where;
};

class SettingsLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocation, IsWhereTheUserLooksForIt) {
    const LocationCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = root.filePath("prefix/bin");
    const QString home = root.filePath("home");
    const QString xdg = root.filePath("xdg");
    const QString named = root.filePath("named.ini");
    // The folders for the program and the home are made, but not the one for XDG_CONFIG_HOME: only
    // the path is compared, and the settings file need not exist.
    QDir().mkpath(program);
    QDir().mkpath(home);
    if (c.tableBeside)
        touch(program + "/constant.dll");
    if (c.iniBeside)
        touch(program + "/Lorimbel.ini");
    ScopedEnv variable("LORIMBEL_INI",
                       c.iniVariable ? std::optional(named.toStdString()) : std::nullopt);
    ScopedEnv xdgHome("XDG_CONFIG_HOME",
                      c.xdgSet ? std::optional(xdg.toStdString()) : std::nullopt);
    // Set in every case, so the fallback leads into the temporary folder and not to the real home
    // of whoever runs the tests.
    ScopedEnv homeDir("HOME", home.toStdString());

    QString expected;
    switch (c.where) {
    case LocationCase::Where::Beside:
        expected = program + "/Lorimbel.ini";
        break;
    case LocationCase::Where::HomeConfig:
        expected = home + "/.config/Lorimbel/Lorimbel.ini";
        break;
    case LocationCase::Where::XdgConfig:
        expected = xdg + "/Lorimbel/Lorimbel.ini";
        break;
    case LocationCase::Where::Variable:
        expected = named;
        break;
    }
    // Both sides are cleaned, so a doubled slash or a "." in the path makes no difference.
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(settingsFilePath(program.toStdString()))),
              QDir::cleanPath(expected));
}

using W = LocationCase::Where;
// The cases fix the precedence. With all conditions met, the variable wins; the table file or a
// settings file beside the program each suffices against XDG_CONFIG_HOME; with neither, that
// folder is used, and .config in the home only when it is unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    testing::Values(LocationCase{"BuildFolder", true, false, false, true, W::Beside},
                    LocationCase{"PortableCopyWithItsFile", false, true, false, true, W::Beside},
                    LocationCase{"InstalledWithXdg", false, false, false, true, W::XdgConfig},
                    LocationCase{"InstalledWithoutXdg", false, false, false, false, W::HomeConfig},
                    LocationCase{"VariableFirst", true, true, true, true, W::Variable}),
    [](const testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

} // namespace
