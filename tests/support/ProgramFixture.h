#pragma once
// The whole program in-process on the offscreen platform, as its own main block makes it: a
// settings file of the test's own, the backends and scripts of ProgramParts.h, and the
// program's windows created in the program's order and freed when the test ends.

#include "shell/Program.h"
#include "support/ProgramParts.h"
#include "windows/panel/TForm1.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

class ProgramFixture : public ProgramPartsFixture {
protected:
    explicit ProgramFixture(FixtureSeams seams = {}) : ProgramPartsFixture(seams) {}

    void SetUp() override { ASSERT_TRUE(settings.valid()) << "no scratch folder for the settings"; }
    void TearDown() override { endProgram(); }

    static QApplication& app() {
        return *qobject_cast<QApplication*>(QCoreApplication::instance());
    }

    // A new program (the one before ended) with its windows created.
    void createWindows() {
        endProgram();
        program = std::make_unique<shell::Program>(app());
        ASSERT_TRUE(program->CreateWindows());
    }
    // The windows created and the initialisation run, with no failure.
    void startProgram() {
        createWindows();
        if (testing::Test::HasFatalFailure())
            return;
        Form1->StartControlPanel();
        ASSERT_FALSE(Form1->AbortStart) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    }
    // Runs a new program as its main does: creation, start, message loop; its exit code.
    int runProgram() {
        endProgram();
        program = std::make_unique<shell::Program>(app());
        return program->Run();
    }
    // Closes the main window, as the user ends the program (the settings are written).
    static void closeProgram() { Form1->close(); }
    // Frees the windows in the reverse order of their creation.
    void endProgram() { program.reset(); }

    ScratchSettings settings;
    std::unique_ptr<shell::Program> program;
};

} // namespace testing_support
