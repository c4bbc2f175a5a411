#pragma once
// The parts of the program a test puts around what it runs in-process: a settings file of its
// own, MIDI backends registered for its lifetime (the virtual CS1x, a recording loopback),
// the dialogs answered by script, a clock the test drives, program-wide objects the test makes
// itself, and the program's two ports opened and closed. Nothing here needs the whole
// program, so the tests of the windows below it use these parts too; ProgramFixture.h adds
// the program itself.

#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/LoopbackBackend.h"
#include "platform/MidiBackend.h"
#include "platform/ProfileFile.h"
#include "platform/ui/Dialogs.h"
#include "sim/SimOptions.h"
#include "sim/SynthMemory.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"
#include "windows/ProgramObjects.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A settings file of the test's own in a scratch folder, named by LORIMBEL_INI while it lives
// (the value before comes back afterwards). The folder goes with everything in it at the end.
class ScratchSettings {
public:
    ScratchSettings() : m_path(m_folder.filePath("Lorimbel.ini").toStdString()) {
        if (const char* before = std::getenv("LORIMBEL_INI"))
            m_before = before;
        setenv("LORIMBEL_INI", m_path.c_str(), 1);
    }
    ~ScratchSettings() {
        if (m_before)
            setenv("LORIMBEL_INI", m_before->c_str(), 1);
        else
            unsetenv("LORIMBEL_INI");
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

    bool valid() const { return m_folder.isValid(); }
    const std::string& path() const { return m_path; }
    QString folder() const { return m_folder.path(); }
    // Puts `text` in the file as it stands, byte for byte.
    void write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }
    // The file as the program left it.
    platform::ProfileFile read() const {
        platform::ProfileFile file(m_path);
        file.load();
        return file;
    }

private:
    QTemporaryDir m_folder;
    std::string m_path;
    std::optional<std::string> m_before;
};

// One of the program-wide objects, made by the test instead of the program: the program's
// pointer names it from make() until it goes, and is cleared before the object is destroyed,
// as the program does.
template <typename T> class ProgramObject {
public:
    explicit ProgramObject(T*& global) : m_global(global) {}
    ~ProgramObject() { reset(); }
    ProgramObject(const ProgramObject&) = delete;
    ProgramObject& operator=(const ProgramObject&) = delete;

    T& make() {
        reset();
        m_object = std::make_unique<T>();
        m_global = m_object.get();
        return *m_object;
    }
    void reset() {
        if (m_global == m_object.get())
            m_global = nullptr;
        m_object.reset();
    }
    T* get() const { return m_object.get(); }
    T* operator->() const { return m_object.get(); }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return bool(m_object); }

private:
    T*& m_global;
    std::unique_ptr<T> m_object;
};

// What a fixture answers by script instead of the real thing.
struct FixtureSeams {
    // The program's own modal dialogs are answered by `modal` (rejected unless it says
    // otherwise); without it they are shown for real, for tests that close them themselves.
    bool scriptedModals = true;
    // The program's clock is one the test drives, so time-outs of seconds pass at once.
    bool manualClock = false;
};

class ProgramPartsFixture : public ::testing::Test {
protected:
    explicit ProgramPartsFixture(FixtureSeams seams = {}) {
        if (seams.manualClock)
            clock.emplace();
        if (seams.scriptedModals)
            modal.emplace();
    }
    ~ProgramPartsFixture() override {
        // The devices go in the reverse order of their coming.
        while (!m_backends.empty())
            m_backends.pop_back();
    }

    // Registers `added` for the rest of the test; its devices are numbered after those of the
    // backends registered before.
    template <typename Backend>
    std::shared_ptr<Backend> addBackend(std::shared_ptr<Backend> added) {
        m_backends.push_back(std::make_unique<ScopedBackend<platform::MidiBackend>>(added));
        return added;
    }
    // The virtual CS1x (`backend`) with `options`.
    void addVirtualCS1x(sim::SimOptions options = {}) {
        backend = addBackend(sim::makeVirtualCS1xBackend(options));
    }
    // A recording loopback (`loopback`) that never answers.
    void addLoopback(platform::LoopbackBackend::Options options = {}) {
        loopback = addBackend(std::make_shared<platform::LoopbackBackend>(std::move(options)));
    }
    // A copy of the virtual CS1x's memory once it has taken everything the program's output
    // port sent: a transfer that returns has handed its last messages to the port, not yet to
    // the synthesizer.
    sim::SynthMemory synthMemory() {
        if (MidiOutPort) {
            EXPECT_TRUE(pumpUntil([] { return MidiOutPort->AllPlayed(); }, 10000));
        }
        backend->synth().settle();
        sim::SynthMemory copy;
        backend->synth().withSimulator([&](sim::Simulator& s) { copy = s.memory(); });
        return copy;
    }

    // Opens the program's ports on the devices numbered `inId` and `outId`, the input started
    // first so that nothing the device answers is missed.
    static void openPorts(int inId, int outId) {
        ASSERT_NE(MidiInPort, nullptr);
        ASSERT_NE(MidiOutPort, nullptr);
        MidiInPort->SetDeviceID(inId);
        MidiOutPort->SetDeviceID(outId);
        ASSERT_TRUE(MidiInPort->Open());
        MidiInPort->Start();
        ASSERT_TRUE(MidiOutPort->Open());
    }
    // The same on the first devices whose names begin with `inName` and `outName`.
    static void openPortsNamed(const std::string& inName, const std::string& outName) {
        ASSERT_NE(MidiInPort, nullptr);
        ASSERT_NE(MidiOutPort, nullptr);
        int input = -1, output = -1;
        for (int id = 0; id < MidiInPort->NumDevs && input < 0; ++id) {
            MidiInPort->SetDeviceID(id);
            if (MidiInPort->ProductName.rfind(inName, 0) == 0)
                input = id;
        }
        for (int id = 0; id < MidiOutPort->NumDevs && output < 0; ++id) {
            MidiOutPort->SetDeviceID(id);
            if (MidiOutPort->ProductName.rfind(outName, 0) == 0)
                output = id;
        }
        ASSERT_GE(input, 0) << inName << " is listed";
        ASSERT_GE(output, 0) << outName << " is listed";
        openPorts(input, output);
    }
    // Closes whichever of the program's ports is open.
    static void closePorts() {
        if (MidiInPort && !MidiInPort->PortClosed) {
            MidiInPort->Stop();
            MidiInPort->Close();
        }
        if (MidiOutPort && !MidiOutPort->PortClosed)
            MidiOutPort->Close();
    }
    // Both ports on the virtual CS1x, whatever was open before.
    static void openVirtualCS1xPorts() {
        closePorts();
        openPortsNamed("Virtual CS1x", "Virtual CS1x");
    }

    std::optional<platform::ScopedManualClock> clock;
    platform::ui::DialogScript dialogs;
    std::optional<platform::ui::ModalScript> modal;
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    std::shared_ptr<platform::LoopbackBackend> loopback;

private:
    std::vector<std::unique_ptr<ScopedBackend<platform::MidiBackend>>> m_backends;
};

} // namespace testing_support
