// Playing through the hits of a search in the running program, online on a recording
// loopback: each hit goes to the edit buffer as a performance dump, then the phrase plays on
// the transmit channel, note off for every note on.

#include "core/Core.h"
#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "library/search/PlayThrough.h"
#include "shell/ProgramLibrary.h"
#include "support/LibraryReady.h"
#include "support/MidiTestSupport.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/library/TLibraryWindow.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The loopback is added in the constructor, so it is already there when a test body calls
// startProgram and then opens its ports by name.
class ProgramSearchTest : public testing_support::ProgramFixture {
protected:
    ProgramSearchTest() { addLoopback(); }
};

TEST_F(ProgramSearchTest, PlayThroughSendsEachHitThenThePhraseOnTheTransmitChannel) {
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    closePorts();
    openPortsNamed("Loopback", "Loopback");
    ASSERT_FALSE(HasFatalFailure());
    shell::ProgramLibrary library(shell::libraryFilePath(), core::Core::find());
    cs1x::TPerformanceImage bright = core::Core::current().UserBank()[0];
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    cs1x::TPerformanceImage dark = bright;
    for (std::size_t i = 0; i < cs1x::NameLength; ++i) {
        cs1x::dataByte(bright.Common, i) = BYTE("Bright  "[i]);
        cs1x::dataByte(dark.Common, i) = BYTE("Dark    "[i]);
    }
    cs1x::dataByte(bright.layer(1), 0x11) = 120; // cutoff +56
    cs1x::dataByte(dark.layer(1), 0x11) = 10;    // cutoff -54
    library.Library().RecordPerformance(bright, library::Source::File, "/b.syx", 0);
    library.Library().RecordPerformance(dark, library::Source::File, "/d.syx", 1);
    TLibraryWindow* window = library.Window();
    ASSERT_TRUE(window);
    window->show();
    window->ESound->setText("layer 1 cutoff < -40");
    window->ApplyFilter();
    ASSERT_EQ(window->Model().MatchCount(), 1);

    Form1->UtilityData(cs1x::UtilityTransmitChannel) = 5;
    loopback->clearSent();
    window->BPlayThrough->click();
    ASSERT_TRUE(window->PlayThrough().Running());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !window->PlayThrough().Running(); }, 5000));
    EXPECT_EQ(cs1x::dataByte(core::Core::current().EditBuffer().Common, 0), 'D')
        << "the hit, in the buffer";
    std::vector<std::vector<BYTE>> notes;
    bool dumpFirst = false;
    for (const auto& sent : loopback->sent()) {
        if (sent.bytes.empty())
            continue;
        if (sent.bytes[0] == 0xF0 && notes.empty())
            dumpFirst = true;
        if ((sent.bytes[0] & 0xE0) == 0x80)
            notes.push_back(sent.bytes);
    }
    EXPECT_TRUE(dumpFirst) << "the performance goes before the phrase";
    std::vector<std::vector<BYTE>> phrase;
    for (BYTE note : library::PlayThrough::PhraseNotes) {
        phrase.push_back({0x95, note, library::PlayThrough::PhraseVelocity});
        phrase.push_back({0x85, note, 0});
    }
    EXPECT_EQ(notes, phrase);
    EXPECT_EQ(window->BPlayThrough->text(), "Play Through Results");
}

} // namespace
