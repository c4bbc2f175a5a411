// The search by sound over a small library made here: a table of queries and the performances
// each finds, with the name search beside it; the queries that are not understood and what
// their message names; a library of the first schema read on upgrade; playing through the hits
// on a recording loopback; the Library window's query field and its picture with hits.

#include "library/search/SoundSearch.h"
#include "library/search/PlayThrough.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/PerformanceEditor.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "platform/LoopbackBackend.h"
#include "windows/library/TLibraryWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using library::Source;

// Finds the index the editor uses for an effect type by its exact name. A misspelt name fails the
// test but does not end it; the search then goes on with type 0.
int variationType(const std::string& name) {
    for (int i = 0; i < editor::VariationTypeCount; ++i)
        if (name == editor::VariationTypes[std::size_t(i)].Name)
            return i;
    ADD_FAILURE() << "no variation type " << name;
    return 0;
}

// One row of the test library. The rows are chosen so that the queries below separate them: the
// stored cutoffs 20, 110, 64 and 100 show as -44, +46, 0 and +36, and the arpeggiator takes all
// three of its states.
struct Sound {
    const char* name;
    const char* variation;
    BYTE cutoff;      // layer 1, stored (the editor shows it minus 64)
    BYTE arpeggiator; // 0 off, 1 on, 2 hold
};

// The test library.
constexpr Sound Sounds[] = {
    {"Delay1", "Delay L,C,R", 20, 0},
    {"Delay2", "Delay L,C,R", 110, 1},
    {"Hall", "Rev Hall1", 64, 2},
    {"Flanger", "Flanger1", 100, 1},
};

// Builds a whole performance from the editor's defaults and changes only what a row of the table
// names, so the rows differ in nothing else.
cs1x::TPerformanceImage imageOf(const Sound& s) {
    editor::PerformanceEditor e;
    // Without a send function the editor has nowhere to pass its changes on to; only the image in
    // its buffer is wanted.
    e.Send = nullptr;
    e.LoadDefaults();
    cs1x::TPerformanceImage p = e.EditBuffer;
    // Appending a full name's worth of spaces makes the text long enough for any name, and the
    // loop cuts it at the field's length: "Hall" becomes "Hall" and four spaces.
    const std::string padded = s.name + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = BYTE(padded[i]);
    editor::applyChange(p.Effect, editor::variationTypeChange(variationType(s.variation)));
    cs1x::dataByte(p.layer(1), cs1x::LayerSwitch) = 1;
    cs1x::dataByte(p.layer(1), 0x11) = s.cutoff;
    cs1x::dataByte(p.Common, editor::ArpSwitchAddress) = s.arpeggiator;
    return p;
}

class SoundSearchTest : public ::testing::Test {
protected:
    // The tables are loaded once for the whole suite. The query parser is built from them and
    // therefore comes after; every test then shares the one parser.
    static void SetUpTestSuite() {
        std::int32_t code = 0;
        cs1x::LoadConstantTables(cs1x::ConstantTables, LORIMBEL_CONSTANT_DLL, code);
        ASSERT_FALSE(cs1x::ConstantTables.BaseVoiceList.empty()) << "the table file";
        s_query = std::make_unique<library::SoundQuery>(cs1x::ConstantTables);
    }
    static void TearDownTestSuite() { s_query.reset(); }

    void SetUp() override {
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        // The reader is set before the library is filled, so the parameters are there to search as
        // soon as the performances are. The upgrade test below leaves this step out on purpose.
        lib.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
        fill(lib);
    }
    // Records the four sounds in one transaction. The slot of -1 goes with performances that came
    // from no particular slot.
    static void fill(library::Library& into) {
        into.InTransaction([&] {
            for (const Sound& s : Sounds)
                into.RecordPerformance(imageOf(s), Source::File, "/banks/test.syx", -1);
        });
    }
    // The names of the performances found, sorted.
    static std::vector<std::string> names(library::Library& in,
                                          const std::vector<std::int64_t>& ids) {
        std::vector<std::string> found;
        for (std::int64_t id : ids)
            found.push_back(in.Performance(id)->name);
        std::sort(found.begin(), found.end());
        return found;
    }
    // Runs both searches together, as the window does: the text looks at the name, the query at
    // the sound, and a hit has to satisfy both. A query that is not understood throws out of
    // Parse.
    std::vector<std::string> find(const std::string& query, const std::string& text = "") {
        return names(lib, lib.FindPerformances({text}, s_query->Parse(query)));
    }

    static inline std::unique_ptr<library::SoundQuery> s_query;
    QTemporaryDir dir;
    library::Library lib{dir.filePath("library.db").toStdString()};
};

TEST_F(SoundSearchTest, TheParametersAreStoredAsTheEditorShowsThem) {
    // The first sound has the stored cutoff 20, and 20 - 64 gives the -44 expected below.
    const auto shown = library::SoundParameters(imageOf(Sounds[0]), cs1x::ConstantTables);
    auto value = [&](const std::string& name) {
        for (const library::ShownValue& v : shown)
            if (v.name == name)
                return v.value;
        // A missing parameter gives a text that no expectation contains, so the failure message
        // tells it apart from a wrong value.
        return std::string("(none)");
    };
    EXPECT_EQ(value("Variation Type"), "Delay L,C,R");
    EXPECT_EQ(value("Layer 1 Filter Cut Off"), "-44");
    EXPECT_EQ(value("Arpeggiator"), "Off");
    // One value to a name, so a condition names exactly one parameter.
    std::set<std::string> distinct;
    // The insertion reports false for a name already in the set, and the message then says which
    // one came twice.
    for (const library::ShownValue& v : shown)
        EXPECT_TRUE(distinct.insert(v.name).second) << v.name;
}

// One row of the query table. The hits must be given in alphabetical order, because the names
// found are sorted before they are compared.
struct QueryRow {
    const char* query;
    const char* text; // the name search beside it
    std::vector<std::string> hits;
};

// Joins the library fixture with the table, so every row runs as its own test on a freshly filled
// library.
class SoundQueries : public SoundSearchTest, public ::testing::WithParamInterface<QueryRow> {};

TEST_P(SoundQueries, FindExactlyTheirHits) {
    EXPECT_EQ(find(GetParam().query, GetParam().text), GetParam().hits) << GetParam().query;
}

// The cutoff is compared as a number and as shown: below 40 lie -44, 0 and +36, which leaves out
// Delay2 with its +46. "On" covers hold as well, so Hall is among its hits, while "= hold" finds
// Hall alone. Conditions may be joined with "and" or a semicolon, and all must hold. The commas in
// "Delay L,C,R" belong to the value and separate nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundQueries,
    ::testing::Values(
        QueryRow{"", "", {"Delay1", "Delay2", "Flanger", "Hall"}},
        QueryRow{"variation type = Delay L,C,R", "", {"Delay1", "Delay2"}},
        QueryRow{"VARIATION TYPE = delay l,c,r", "", {"Delay1", "Delay2"}},
        QueryRow{"variation type != Delay L,C,R", "", {"Flanger", "Hall"}},
        QueryRow{"variation type = Chorus1", "", {}},
        QueryRow{"layer 1 cutoff < 40", "", {"Delay1", "Flanger", "Hall"}},
        QueryRow{"layer 1 cut off >= 46", "", {"Delay2"}},
        QueryRow{"Layer 1 Filter Cut Off = 0", "", {"Hall"}},
        QueryRow{"layer 1 cutoff = +36", "", {"Flanger"}},
        QueryRow{"layer 1 cutoff != 0", "", {"Delay1", "Delay2", "Flanger"}},
        QueryRow{"layer 1 cutoff <= -44", "", {"Delay1"}}, QueryRow{"layer 2 cutoff > 0", "", {}},
        QueryRow{"arpeggiator on", "", {"Delay2", "Flanger", "Hall"}},
        QueryRow{"arpeggiator off", "", {"Delay1"}}, QueryRow{"arpeggiator = hold", "", {"Hall"}},
        QueryRow{"variation type = Delay L,C,R and arpeggiator on", "", {"Delay2"}},
        QueryRow{"layer 1 cutoff < 40; arpeggiator on", "", {"Flanger", "Hall"}},
        QueryRow{"arpeggiator on", "delay", {"Delay2"}},
        QueryRow{"layer 1 cutoff < 40", "fla", {"Flanger"}}, QueryRow{"", "hall", {"Hall"}},
        // Values are only ever bound: quotes and wildcards are text like any other.
        QueryRow{"variation type = Delay' OR 'x' -- ) OR (1", "", {}},
        QueryRow{"variation type = %", "", {}}));

// The message is matched in part, so a row can pick out the words that matter and leave the rest
// of the sentence free to change.
struct ErrorRow {
    const char* query;
    const char* message; // a part of the message
};

class SoundQueryErrors : public SoundSearchTest, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(SoundQueryErrors, SayWhatWasNotUnderstood) {
    try {
        s_query->Parse(GetParam().query);
        // Reached only when Parse returns without throwing, which is the failure here.
        ADD_FAILURE() << GetParam().query << " was understood";
    } catch (const library::SoundQueryError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos)
            << GetParam().query << ": " << e.what();
    }
}

// The ambiguous "cutoff" has two rows: one for the start of the message and one for a candidate it
// has to list. Where one condition of several fails, as in "arpeggiator on and bright", the
// message quotes that condition alone.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundQueryErrors,
    ::testing::Values(ErrorRow{"layer 1 sparkle = 3",
                               "No parameter is called \"layer 1 sparkle\"."},
                      ErrorRow{"cutoff < 40", "\"cutoff\" could be several parameters: "},
                      ErrorRow{"cutoff < 40", "Layer 1 Filter Cut Off"},
                      ErrorRow{"layer 1 cutoff < low", "\"low\" is not a number."},
                      ErrorRow{"layer 1 cutoff", "Not understood: \"layer 1 cutoff\"."},
                      ErrorRow{"arpeggiator on and bright", "Not understood: \"bright\"."},
                      ErrorRow{"= 40", "A parameter name is missing before =."},
                      ErrorRow{"layer 1 cutoff <", "A value is missing after <."},
                      ErrorRow{"layer 1 cutoff < 40 < 50", "One operator to a condition"},
                      ErrorRow{"arpeggiator !! on", "The operators are"}));

// A library of the first schema (no parameters) is upgraded when opened and its performances
// become searchable when the program sets its reader; nothing else in it changes.
TEST_F(SoundSearchTest, ALibraryOfTheFirstSchemaIsReadOnUpgrade) {
    const QString path = dir.filePath("old.db");
    {
        // The block ends the library's life and closes its file before a second connection alters
        // the tables.
        library::Library made(path.toStdString());
        fill(made); // no reader: kept without parameters
    }
    {
        // The connection has its own name, which keeps it apart from the library's. The handle and
        // the query must be destroyed before removeDatabase, or Qt warns that the connection is
        // still in use; the block sees to that.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Takes away the tables and the column that hold parameters and sets the version back to
        // 1, so the next opening meets a file of the first schema.
        for (const char* sql :
             {"DROP TABLE parameters", "DROP TABLE parameter_names",
              "ALTER TABLE performances DROP COLUMN parameters_read", "PRAGMA user_version = 1"})
            ASSERT_TRUE(q.exec(sql)) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase("old");
    library::Library old(path.toStdString());
    ASSERT_TRUE(old.IsOpen()) << old.Problem();
    EXPECT_EQ(old.PerformanceCount(), 4);
    const auto delays = s_query->Parse("variation type = Delay L,C,R");
    // Opening brings the schema up to date but reads no parameters; without a reader the library
    // cannot know what a performance sounds like.
    EXPECT_TRUE(old.FindPerformances({}, delays).empty()) << "not read yet";
    old.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    EXPECT_EQ(names(old, old.FindPerformances({}, delays)),
              (std::vector<std::string>{"Delay1", "Delay2"}));
    EXPECT_EQ(old.FindPerformances({}).size(), 4u);
    // Read once: opening again with the reader keeps one row a parameter.
    library::Library again(path.toStdString());
    // The second library opens the same file while the first is still open, so it works on what
    // the first one has written.
    again.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    EXPECT_EQ(names(again, again.FindPerformances({}, delays)),
              (std::vector<std::string>{"Delay1", "Delay2"}));
}

// A performance the editor cannot read (here: no table file) is kept all the same and read
// when a reader that can comes.
TEST_F(SoundSearchTest, APerformanceKeptUnreadIsReadLater) {
    // Empty tables make a reader that cannot read these performances. They must still be stored,
    // merely without anything for a sound query to find.
    const cs1x::TConstantTables none;
    QTemporaryDir other;
    library::Library later(other.filePath("later.db").toStdString());
    later.SetParameterReader(library::SoundParameterReader(none));
    fill(later);
    EXPECT_EQ(later.PerformanceCount(), 4);
    const auto arpeggiator = s_query->Parse("arpeggiator off");
    EXPECT_TRUE(later.FindPerformances({}, arpeggiator).empty());
    // Setting a reader makes the library go back to the performances that are still unread, so
    // they need not be recorded again.
    later.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    EXPECT_EQ(names(later, later.FindPerformances({}, arpeggiator)),
              std::vector<std::string>{"Delay1"});
}

// Lets the event loop run until `done` or `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Replaces the program behind the player with hooks: performances are noted by name, notes go to a
// loopback that records them. Each test builds its player from these hooks, so a test that needs
// another hook sets it before that.
class PlayThroughTest : public SoundSearchTest {
protected:
    void SetUp() override {
        SoundSearchTest::SetUp();
        MMRESULT error = 0;
        out = loopback.openOutput(0, error);
        ASSERT_TRUE(out);
        hooks.toEditBuffer = [this](const cs1x::TPerformanceImage& image) {
            played.push_back(library::PerformanceName(image));
        };
        hooks.sendShort = [this](BYTE status, BYTE data1, BYTE data2) {
            const BYTE bytes[] = {status, data1, data2};
            out->send(bytes, 3);
        };
        // The channel counts from zero and lands in the status byte: 3 gives 0x93 for note on and
        // 0x83 for note off.
        hooks.channel = [] { return 3; };
        // Pauses of a few milliseconds keep the tests short while the steps still run from the
        // event loop.
        hooks.settleMs = 5;
        hooks.noteMs = 5;
    }
    std::vector<std::vector<BYTE>> sent() const {
        std::vector<std::vector<BYTE>> messages;
        for (const auto& s : loopback.sent())
            messages.push_back(s.bytes);
        return messages;
    }
    platform::LoopbackBackend loopback;
    std::unique_ptr<platform::MidiOutputDevice> out;
    library::PlayThrough::Hooks hooks;
    std::vector<std::string> played;
};

TEST_F(PlayThroughTest, EachHitGoesToTheEditBufferWithThePhraseOnTheTransmitChannel) {
    library::PlayThrough play(lib, hooks);
    int finished = 0;
    QObject::connect(&play, &library::PlayThrough::Finished, [&] { ++finished; });
    // These are Delay1, Hall and Flanger with -44, 0 and +36.
    const auto ids = lib.FindPerformances({}, s_query->Parse("layer 1 cutoff < 40"));
    ASSERT_EQ(ids.size(), 3u);
    play.Start(ids);
    EXPECT_TRUE(play.Running());
    ASSERT_TRUE(runUntil([&] { return finished > 0; }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(play.Running());
    std::vector<std::string> expectedNames;
    // Takes the names in the order of the ids and does not sort them, because here the order of
    // playing is what is tested.
    for (std::int64_t id : ids)
        expectedNames.push_back(lib.Performance(id)->name);
    EXPECT_EQ(played, expectedNames) << "in the order of the list";
    // The expected messages run through the whole phrase for each hit, with every note released
    // before the next one starts. Comparing the complete lists also rules out extra messages.
    std::vector<std::vector<BYTE>> phrase;
    for (std::size_t hit = 0; hit < ids.size(); ++hit)
        for (BYTE note : library::PlayThrough::PhraseNotes) {
            phrase.push_back({0x93, note, library::PlayThrough::PhraseVelocity});
            phrase.push_back({0x83, note, 0});
        }
    EXPECT_EQ(sent(), phrase);
}

TEST_F(PlayThroughTest, StoppingReleasesTheSoundingNoteAndPlaysNoMore) {
    library::PlayThrough play(lib, hooks);
    play.Start(lib.FindPerformances({}));
    // Waits for the first message to go out, so the stop comes in the middle of a phrase and not
    // before it.
    ASSERT_TRUE(runUntil([&] { return !sent().empty(); }));
    play.Stop();
    EXPECT_FALSE(play.Running());
    EXPECT_EQ(play.Current(), -1);
    const auto atStop = sent();
    ASSERT_FALSE(atStop.empty());
    // Every note on has its note off.
    int held = 0;
    // Adds one for a note on and takes one away for a note off; a sum of zero means that no note
    // is left sounding.
    for (const auto& m : atStop)
        held += (m[0] == 0x93) - (m[0] == 0x83);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(atStop.back()[0], 0x83);
    // Sixty milliseconds are many times the 5 ms steps, time enough for a step still pending to
    // show itself.
    runUntil([] { return false; }, 60);
    EXPECT_EQ(sent(), atStop) << "nothing after the stop";
    EXPECT_EQ(played.size(), 1u);
}

// A send to the edit buffer may run the event loop while it waits; a stop clicked meanwhile
// holds, and no phrase follows.
TEST_F(PlayThroughTest, AStopDuringTheSendOfAHitHolds) {
    // The hook has to exist before the player that is built from it, yet has to stop that very
    // player. The pointer is filled in once the player is there and before Start can lead to the
    // hook.
    library::PlayThrough* playing = nullptr;
    hooks.toEditBuffer = [&](const cs1x::TPerformanceImage&) { playing->Stop(); };
    library::PlayThrough play(lib, hooks);
    playing = &play;
    play.Start(lib.FindPerformances({}));
    runUntil([] { return false; }, 60);
    EXPECT_FALSE(play.Running());
    EXPECT_TRUE(sent().empty());
}

TEST_F(PlayThroughTest, AFailingSendStopsWithTheReason) {
    // The performance still goes out, so the failure comes with the first note. The text of the
    // exception has to reach the Failed signal unchanged.
    hooks.sendShort = [](BYTE, BYTE, BYTE) { throw std::runtime_error("The port is closed."); };
    library::PlayThrough play(lib, hooks);
    QString reason;
    QObject::connect(&play, &library::PlayThrough::Failed, [&](const QString& m) { reason = m; });
    play.Start(lib.FindPerformances({}));
    ASSERT_TRUE(runUntil([&] { return !reason.isEmpty(); }));
    EXPECT_EQ(reason, "The port is closed.");
    EXPECT_FALSE(play.Running());
}

// Looks at every third pixel in both directions, which is enough to tell a drawn window from an
// empty one and much quicker than reading them all.
int distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST_F(SoundSearchTest, TheWindowSearchesBySoundAndShowsWhatItDidNotUnderstand) {
    TLibraryWindow window(lib);
    window.show();
    EXPECT_EQ(window.Model().MatchCount(), 4);
    window.ESound->setText("layer 1 cutoff < 40 and arpeggiator on");
    window.ApplyFilter();
    // Of Delay1, Hall and Flanger, which lie below 40, Delay1 has its arpeggiator off; two remain.
    EXPECT_EQ(window.Model().MatchCount(), 2);
    EXPECT_TRUE(window.LSoundProblem->isHidden());
    window.ESearch->setText("hall");
    window.ApplyFilter();
    ASSERT_EQ(window.Model().MatchCount(), 1);
    EXPECT_EQ(window.Model().EntryAt(0)->name, "Hall");

    // Not understood: the message shows and the list stays as it was.
    window.ESound->setText("layer 1 sparkle > 3");
    window.ApplyFilter();
    EXPECT_FALSE(window.LSoundProblem->isHidden());
    EXPECT_EQ(window.LSoundProblem->text(), "No parameter is called \"layer 1 sparkle\".");
    // The one match is still Hall from the last search that was understood. An emptied list would
    // look as if the query had been valid and found nothing.
    EXPECT_EQ(window.Model().MatchCount(), 1);

    // The name search must be cleared as well, or "hall" would go on narrowing the result and
    // leave no Delay to find.
    window.ESearch->clear();
    window.ESound->setText("variation type = Delay L,C,R");
    window.ApplyFilter();
    EXPECT_TRUE(window.LSoundProblem->isHidden());
    EXPECT_EQ(window.Model().MatchCount(), 2);

    // Play through: the button stops what it started.
    window.BPlayThrough->click();
    EXPECT_TRUE(window.PlayThrough().Running());
    EXPECT_EQ(window.BPlayThrough->text(), "Stop");
    window.BPlayThrough->click();
    EXPECT_FALSE(window.PlayThrough().Running());
    EXPECT_EQ(window.BPlayThrough->text(), "Play Through Results");
    // Closing the window ends it too.
    window.BPlayThrough->click();
    // Makes sure that playing has really started again; otherwise the check after closing would
    // pass without testing anything.
    ASSERT_TRUE(window.PlayThrough().Running());
    window.close();
    EXPECT_FALSE(window.PlayThrough().Running());
}

TEST_F(SoundSearchTest, PictureOfASearchWithHits) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../pictures/library";
    QDir().mkpath(folder);
    TLibraryWindow window(lib);
    window.show();
    window.ESound->setText("layer 1 cutoff < 40 and arpeggiator on");
    window.ApplyFilter();
    ASSERT_EQ(window.Model().MatchCount(), 2);
    // Selects the first hit, so the picture shows the window with a current row.
    window.List->setCurrentIndex(window.Model().index(0, 0));
    for (qreal ratio : {1.0, 2.0}) {
        // For the ratio 2 the pixmap has twice the pixels each way. Its ratio must be set before
        // rendering, so that the window fills it at double density and does not end up in one
        // quarter of it.
        QPixmap picture(window.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        window.render(&picture);
        const QImage image = picture.toImage();
        // A window that was not drawn would leave the transparent filling, a single colour; more
        // than eight means that there is real content.
        EXPECT_GT(distinctColours(image), 8) << "not blank";
        const QString file =
            folder + (ratio > 1 ? "/library-search@2x.png" : "/library-search.png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

} // namespace
