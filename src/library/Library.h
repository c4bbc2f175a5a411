#pragma once
// The library: an SQLite database that keeps every performance and utility image the program
// receives, opens from a file or sends, each stored once by the hash of its data and seen any
// number of times (a sighting: when, from where, which slot); banks as ordered lists of
// performances; and, before every overwrite, what was there (the slots the synthesizer held,
// or a file's old contents), so the last overwrite can be undone. A database that cannot be
// opened leaves the library off: every call then does nothing and the rest of the program
// works. Only a file that SQLite's check finds damaged is moved aside, never written over; one
// that another program holds locked is waited for, and if it stays locked it is left where it
// is and the library is off for this run. The program opens it in the background: the file is
// checked (which reads all of it) on a thread of its own while the window thread goes on.

#include "cs1x/TPerformanceImage.h"
#include "library/OpenOptions.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QObject;

namespace library {

class LibraryCaches;
class TextIndex;

// Where a sighting came from. The numbers are stored in the database: never renumber.
enum class Source : int {
    Received = 1,     // received from the synthesizer
    File = 2,         // opened from a file
    Sent = 3,         // sent to the synthesizer
    BankCompiler = 4, // made by the bank compiler
    Randomizer = 5,   // made by the randomizer
    Snapshot = 6,     // what the synthesizer held before an overwrite
};

// The data bytes of a performance's seven blocks in the user form, end to end (46 + 21 + 9 +
// 4 * 41): what makes two performances the same whatever slot or device they were sent with.
constexpr std::size_t PerformanceDataSize = 240;
using PerformanceData = std::array<BYTE, PerformanceDataSize>;

PerformanceData DataOf(const cs1x::TPerformanceImage& image);
// A performance image holding `data` (headers and checksums are made when it is sent).
cs1x::TPerformanceImage ImageOf(const PerformanceData& data);
// The hash that identifies a content (SHA-256, lower-case hex).
std::string ContentHash(std::span<const BYTE> data);
// The 8 name characters and the category abbreviation of a performance.
std::string PerformanceName(const cs1x::TPerformanceImage& image);
std::string PerformanceCategory(const cs1x::TPerformanceImage& image);

struct PerformanceEntry {
    std::int64_t id = 0;
    std::string hash;
    std::string name;
    std::string category;
    PerformanceData data{};
    // The latest sighting.
    std::int64_t lastSeen = 0; // ms since the epoch
    Source lastSource = Source::Received;
    std::string lastSourceText;
};

struct Sighting {
    std::int64_t when = 0; // ms since the epoch
    Source source = Source::Received;
    std::string text; // the file path, or what the synthesizer slot was
    int slot = -1;    // 0..127 a user slot, 128 the current performance, -1 none
};

// One overwrite that can be undone.
struct Overwrite {
    enum class Target { Synthesizer = 1, File = 2 };
    std::int64_t id = 0;
    Target target = Target::Synthesizer;
    std::int64_t when = 0;
    // Synthesizer: the user slots and what each held before.
    std::vector<std::pair<int, cs1x::TPerformanceImage>> entries;
    // File: its path and its contents before it was saved over.
    std::string path;
    std::vector<BYTE> contents;
};

// One parameter of a performance as the editor names and shows it ("Layer 1 Filter Cut Off",
// "-24"): what the search by sound looks in.
struct ShownValue {
    std::string name;
    std::string value;
};
// Reads the parameters of a performance; set by the program, which knows the editor's tables.
using ParameterReader = std::function<std::vector<ShownValue>(const cs1x::TPerformanceImage&)>;

// A condition on one parameter of a performance: on the shown text (case-insensitive) or,
// when `numeric`, on the number it shows ("+12" is 12). Less and Greater are always numeric;
// a value that shows no number never satisfies them, but is "not equal" to any number.
struct ParameterCondition {
    enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    std::string name;
    Op op = Op::Equal;
    std::string value;
    bool numeric = false;
    double number = 0;
    bool operator==(const ParameterCondition&) const = default;
};

class Library {
public:
    // The schema this program writes; a database of a later one is left alone (library off).
    // Version 2 adds the parameters of each performance, for the search by sound. Version 3
    // keeps them compact: each parameter's shown values once, by a number, and for each
    // parameter the numbers of a run of performances in one row; each performance also keeps
    // the time it was last seen and the texts it was seen from, for the list's order and its
    // filter. Upgrading to it reads the parameters again (ParametersToRead).
    static constexpr int SchemaVersion = 3;
    // Performances a row of a parameter's values holds: ids n * ParameterRun ... (n + 1) *
    // ParameterRun - 1, one to three bytes each (most parameters show fewer than 256 values):
    // small enough that a bank received rewrites little, few enough for a query to read.
    static constexpr std::int64_t ParameterRun = 256;

    enum class State { Opening, Open, Off };

    // Opens the database at `path` now, on this thread, creating it and its folder when
    // missing. When that fails the library is off and Problem() says why; a file that is not
    // an intact database is first renamed to `path` + ".damaged-<date>" (DamagedCopy()); a file
    // that stays locked for `options.lockWait` is left as it is (Locked()).
    explicit Library(const std::string& path, OpenOptions options = {});
    // Opens the database at `path` in the background: it is opened, checked and upgraded on a
    // thread of its own, while the library is Opening and every call does nothing, as when it
    // is off. Then the library is Open or Off on this thread and `ready` is called from this
    // thread's event loop (it must not throw). From then on new performances have their
    // parameters stored through `reader`, and those that lack them are read on a thread of its
    // own, a few hundred to a transaction, while the library is open and in use (Reading()).
    struct InBackground {};
    Library(const std::string& path, InBackground, OpenOptions options, ParameterReader reader,
            std::function<void()> ready);
    // A second connection to a library that another Library object opened (checked and
    // upgraded) already: for reading on another thread. Off when the file is not of this
    // program's schema.
    struct Attached {};
    Library(const std::string& path, Attached);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool IsOpen() const noexcept { return m_open; }
    State CurrentState() const noexcept { return m_state; }
    const std::string& Problem() const noexcept { return m_problem; }
    const std::string& DamagedCopy() const noexcept { return m_damagedCopy; }
    // The file stayed locked by another program: it is left as it is and the library is off.
    bool Locked() const noexcept { return m_locked; }
    const std::string& Path() const noexcept { return m_path; }
    // While opening: another program holds the file locked and opening waits for it. Safe from
    // any thread.
    bool WaitingForLock() const noexcept;
    // Finishes an opening in the background now, waiting for its thread but no longer for
    // another program's lock (at exit, with entries still to write); `ready` is then not
    // called. Nothing while not Opening.
    void FinishOpening();

    // Writing -------------------------------------------------------------------------------
    // Runs `work` as one transaction: what it wrote is kept only when it returns true and the
    // commit succeeds, else all of it is rolled back. False then (and when the library is not
    // open), with WriteProblem() saying why. Inside another WriteAll, that one decides.
    bool WriteAll(const std::function<bool()>& work);
    // Why the last write failed, in SQLite's words.
    const std::string& WriteProblem() const noexcept { return m_writeProblem; }
    // Opens the file again without checking it (a file that was read-only may have become
    // writable). False, and the library off, when it cannot be opened again.
    bool Reconnect();

    // Records one sighting of a performance (stored when its content is new); its id, 0 when
    // the library is off or the write failed. `when` (ms since the epoch) is the time of the
    // sighting, 0 for now; times are kept strictly increasing.
    std::int64_t RecordPerformance(const cs1x::TPerformanceImage& image, Source source,
                                   const std::string& text, int slot, std::int64_t when = 0);
    std::int64_t RecordUtility(const cs1x::TUtilityImage& image, Source source,
                               const std::string& text, std::int64_t when = 0);
    // Records a bank: the performances in order, each with its slot. The bank's id, 0 when off.
    std::int64_t RecordBank(Source source, const std::string& text,
                            std::span<const std::pair<int, std::int64_t>> entries,
                            std::int64_t when = 0);

    // What user slot p last held on the synthesizer as far as the program knows: the latest
    // performance received from it or sent to it. Nothing when never seen.
    std::optional<cs1x::TPerformanceImage> LastOnSynthesizer(int slot);
    // What noting an overwrite came to.
    enum class Noted { Written, NothingKnown, Failed };
    // Before the user slots in `entries` are sent at `when` (0: now): stores what the
    // synthesizer held in those that are known then, as an overwrite. NothingKnown when no slot
    // was known, Failed when the library is not open or the write failed.
    Noted NoteSynthesizerOverwrite(std::span<const int> entries, std::int64_t when = 0);
    // Before the file at `path` is saved over at `when` (0: now): stores its current contents.
    bool NoteFileOverwrite(const std::string& path, std::span<const BYTE> contents,
                           std::int64_t when = 0);
    // The latest overwrite not yet undone.
    std::optional<Overwrite> LastOverwrite();
    void MarkUndone(std::int64_t overwriteId);

    // Reading --------------------------------------------------------------------------------
    std::int64_t PerformanceCount();
    std::int64_t UtilityCount();
    std::int64_t BankCount();
    // From now on every new performance has its parameters stored through `reader`; those
    // already stored without them (kept before the search by sound, or while no reader was
    // set) are read at once, a few hundred to a transaction, so an interruption loses none
    // that were read. Null: parameters are no longer stored.
    void SetParameterReader(ParameterReader reader);
    // The performances whose parameters are not read yet.
    std::int64_t ParametersToRead();
    // The reading of the parameters in the background after an opening in the background:
    // how many were to be read when it began and how many are read. Safe from any thread.
    struct Reading {
        bool running = false;
        std::int64_t total = 0;
        std::int64_t done = 0;
    };
    Reading ParameterReading() const noexcept;
    std::vector<Sighting> SightingsOf(std::int64_t performanceId);
    std::optional<PerformanceEntry> Performance(std::int64_t id);
    std::optional<PerformanceEntry> PerformanceByHash(const std::string& hash);
    // The performances of a bank in slot order, with their slots.
    std::vector<std::pair<int, std::int64_t>> BankSlots(std::int64_t bankId);
    // The ids of the performances that match `filter` (empty: all), newest sighting first.
    // The filter matches the name, the category or a sighting's source text (case-insensitive
    // substring); `source` 0 means any, else a sighting of that source kind; `since`/`until`
    // (ms since the epoch, 0 open) bound the sighting times; every one of `parameters` (the
    // search by sound) must hold as well.
    struct Query {
        std::string text;
        int source = 0;
        std::int64_t since = 0;
        std::int64_t until = 0;
    };
    std::vector<std::int64_t> FindPerformances(const Query& query,
                                               std::span<const ParameterCondition> parameters = {});
    // The first `count` performances of the list without a filter (newest sighting first),
    // read from the file's index alone: what a list shows before its search has answered.
    std::vector<std::int64_t> Newest(int count);
    // The largest id a performance has: about how many the library holds, at once.
    std::int64_t LargestId();
    // Groups of performances that look alike: same content under different names cannot
    // happen (content includes the name), so the groups are the same name with different
    // content, and the same content apart from the name.
    std::vector<std::vector<std::int64_t>> SameNameDifferentContent();
    std::vector<std::vector<std::int64_t>> SameSoundDifferentName();

    // Runs `work` inside one transaction (many records at once are much faster).
    template <class Work> void InTransaction(Work&& work) {
        const bool began = beginBatch();
        work();
        if (began)
            endBatch(true);
    }

private:
    // What the opening in the background shares with its thread.
    struct Opening;
    Library(const std::string& path, OpenOptions options, Opening* opening);
    bool open();
    enum class Step { Done, Busy, Failed };
    Step checkAndUpgrade(bool existed);
    bool attach();
    void finishOpening();
    bool migrateSchema(int from);
    // One transaction for many writes: the outermost begin takes the file's write lock at
    // once (so what is read inside stays true until the commit); the outermost end writes the
    // parameter rows gathered meanwhile and commits, or rolls everything back. Nested ones
    // only count. False from beginBatch when it did not begin one.
    bool beginBatch();
    bool endBatch(bool keep);
    bool flushParameters();
    void forgetUncommitted();
    bool storeParameters(std::int64_t id, const cs1x::TPerformanceImage& image);
    bool storeValues(std::int64_t id, const std::vector<ShownValue>& values);
    // Reads the parameters not read yet, a lot to a transaction, until none is left or
    // `cancel`; with `done` (in the background) counting them and pausing after each lot.
    bool readMissingParameters(const std::atomic<bool>* cancel, std::atomic<std::int64_t>* done);
    void startReadingInBackground();
    std::int64_t parameterNameId(const std::string& name);
    int valueCode(std::int64_t name, const std::string& value);
    bool setParameterValue(std::int64_t name, std::int64_t performance, int code);
    // The performances whose parameters satisfy every condition (by id); nothing when none
    // does or the reading failed.
    std::optional<std::vector<bool>> soundMatches(std::span<const ParameterCondition> parameters);
    std::int64_t now(std::int64_t when = 0);
    std::int64_t insertSighting(const char* column, std::int64_t id, Source source,
                                const std::string& text, int slot, std::int64_t when);

    std::string m_path;
    OpenOptions m_options;
    QString m_connection;
    QSqlDatabase m_db;
    std::atomic<State> m_state{State::Opening};
    bool m_open = false;
    bool m_locked = false;
    bool m_reopenBeforeWrite = false; // the last write failed on a file open for reading only
    std::string m_problem;
    std::string m_damagedCopy;
    std::string m_writeProblem;
    std::int64_t m_lastTime = 0; // the last time handed out
    ParameterReader m_parameterReader;
    int m_batchDepth = 0;
    bool m_batchFailed = false;
    // The statements prepared once, the numbers of the names and values stored, and the
    // parameter rows being gathered in a batch.
    std::unique_ptr<LibraryCaches> m_caches;
    // The performances in the list's order with their texts, for the filter.
    std::unique_ptr<TextIndex> m_textIndex;
    // The reading of parameters in the background and what it tells.
    struct ReadingState;
    std::shared_ptr<ReadingState> m_reading;
    std::thread m_readingThread;
    // The opening in the background: its shared state, the thread, and the object on this
    // thread its end is posted to.
    std::shared_ptr<Opening> m_opening;
    Opening* m_openingHere = nullptr; // the state of the opening this object runs for
    std::unique_ptr<QObject> m_context;
    std::thread m_thread;
    std::function<void()> m_ready;
};

} // namespace library
