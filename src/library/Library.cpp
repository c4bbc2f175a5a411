#include "library/Library.h"

#include "cs1x/PerformanceData.h"
#include "library/TextIndex.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>

namespace library {
namespace {

using cs1x::BlockHeaderSize;

// Data sizes of the seven blocks in the user form, in image order.
constexpr std::array<std::size_t, 7> BlockData = {
    cs1x::CommonDataSize, cs1x::UserEffectDataSize, cs1x::ControllerDataSize, cs1x::LayerDataSize,
    cs1x::LayerDataSize,  cs1x::LayerDataSize,      cs1x::LayerDataSize};

// DataOf and ImageOf both walk the blocks through here, which keeps the order of the packed bytes
// the same in both directions. Changing the order or a size would change the content hashes and
// misread the rows already stored. Image may be const or not, so the visitor gets read-only or
// writable spans to match.
template <class Image, class Visit> void forEachBlock(Image& image, Visit&& visit) {
    visit(std::span(image.Common), BlockData[0]);
    visit(std::span(image.Effect), BlockData[1]);
    visit(std::span(image.Controller), BlockData[2]);
    // Layers count from 1 and their sizes follow those of the three other blocks: layer 1 takes
    // BlockData[3] and layer 4 takes BlockData[6].
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        visit(std::span(image.layer(layer)), BlockData[static_cast<std::size_t>(2 + layer)]);
}

// Copies the bytes, so the result does not depend on the life of the span.
QByteArray bytesOf(std::span<const BYTE> data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

// The string is taken as UTF-8, the same form toStdString gives back when a row is read.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Why the last statement on this thread failed, in SQLite's words and number.
struct StatementFailure {
    std::string text;
    int code = 0;
};
thread_local StatementFailure lastFailure;

void noteFailure(const QSqlError& error) {
    lastFailure.text = error.text().toStdString();
    bool number = false;
    lastFailure.code = error.nativeErrorCode().toInt(&number);
    if (!number)
        lastFailure.code = 0;
}

} // namespace

// What a library keeps for its connection: the statements, each prepared once and run again
// with new values; the numbers of the parameter names and shown values stored; and the
// parameter rows a batch changes, written when it ends.
class LibraryCaches {
public:
    QSqlQuery* prepared(QSqlDatabase& db, const char* sql) {
        std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
        if (!query) {
            auto made = std::make_unique<QSqlQuery>(db);
            made->setForwardOnly(true);
            if (!made->prepare(QString::fromUtf8(sql))) {
                noteFailure(made->lastError());
                m_prepared.erase(sql);
                return nullptr;
            }
            query = std::move(made);
        }
        return query.get();
    }
    // What a batch that was rolled back may have left here.
    void forgetUncommitted() {
        names.clear();
        values.clear();
        rows.clear();
    }

    std::unordered_map<std::string, std::int64_t> names;
    // Per name: its shown values and their numbers.
    std::unordered_map<std::int64_t, std::unordered_map<std::string, int>> values;
    // Per name and run of performances: the values' numbers, a few bytes a performance.
    std::map<std::pair<std::int64_t, std::int64_t>, QByteArray> rows;

private:
    std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> m_prepared;
};

namespace {

// The library's queries: each prepared with bound values only, once for the connection.
class Statement {
public:
    Statement(LibraryCaches& caches, QSqlDatabase& db, const char* sql)
        : m_query(caches.prepared(db, sql)) {}
    Statement(LibraryCaches& caches, QSqlDatabase& db, const std::string& sql)
        : Statement(caches, db, sql.c_str()) {}
    ~Statement() {
        // Done with: its read of the file ends here, though it stays prepared.
        if (m_query)
            m_query->finish();
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(const QVariant& value) {
        if (m_query)
            m_query->bindValue(m_bound++, value);
        return *this;
    }
    bool run() {
        if (!m_query)
            return false;
        if (m_query->exec())
            return true;
        noteFailure(m_query->lastError());
        return false;
    }
    bool next() { return m_query && m_query->next(); }
    QVariant value(int column) const { return m_query->value(column); }
    std::int64_t lastId() const { return m_query->lastInsertId().toLongLong(); }

private:
    QSqlQuery* m_query = nullptr;
    int m_bound = 0;
};

QVariant number(std::int64_t n) {
    return QVariant::fromValue<qlonglong>(n);
}

// SQLite's primary result codes the library acts on.
constexpr int SqliteBusy = 5;     // another connection holds a lock
constexpr int SqliteLocked = 6;   // a table is locked within the process
constexpr int SqliteReadOnly = 8; // the file is open for reading only
constexpr int SqliteCorrupt = 11; // the file is damaged
constexpr int SqliteNotADb = 26;  // the file is no database at all

int primaryCode(const QSqlError& error) {
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return number ? code & 0xFF : 0;
}

bool isLockedOut(int code) {
    return code == SqliteBusy || code == SqliteLocked;
}

// The statements of the schema, version 1.
constexpr const char* Schema[] = {
    "CREATE TABLE performances (id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, category TEXT NOT NULL, data BLOB NOT NULL)",
    "CREATE TABLE utilities (id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, "
    "data BLOB NOT NULL)",
    "CREATE TABLE sightings (id INTEGER PRIMARY KEY, performance INTEGER REFERENCES "
    "performances(id), utility INTEGER REFERENCES utilities(id), at INTEGER NOT NULL, "
    "source INTEGER NOT NULL, source_text TEXT NOT NULL, slot INTEGER NOT NULL)",
    "CREATE INDEX sightings_performance ON sightings(performance, at)",
    "CREATE INDEX sightings_slot ON sightings(slot, source, at)",
    "CREATE TABLE banks (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, source INTEGER NOT NULL, "
    "source_text TEXT NOT NULL)",
    "CREATE TABLE bank_slots (bank INTEGER NOT NULL REFERENCES banks(id), position INTEGER NOT "
    "NULL, slot INTEGER NOT NULL, performance INTEGER NOT NULL REFERENCES performances(id), "
    "PRIMARY KEY (bank, position))",
    "CREATE TABLE overwrites (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, target INTEGER NOT "
    "NULL, bank INTEGER REFERENCES banks(id), path TEXT NOT NULL, contents BLOB, undone "
    "INTEGER NOT NULL DEFAULT 0)",
};

// Version 3: each performance's parameters as the editor names and shows them, compact. A
// performance holds some 200, most of them showing one of a few values: each name has its
// number, each value shown for a name its number (1, 2, ...; 0 is none) beside its text and
// the number it shows, and a row holds one parameter's value numbers for a run of
// ParameterRun performances, one to three bytes each. A condition is decided on the few values of
// its parameter first, then read for all performances from some fifty rows. No foreign keys here:
// the library never deletes a performance or a name. Version 2's table of a row per parameter goes;
// the parameters are read again (a file of version 1 or 2 is upgraded the same way, whatever of
// this version a test left in it).
constexpr const char* SchemaVersion3[] = {
    "DROP TABLE IF EXISTS parameters",
    "DROP TABLE IF EXISTS parameter_values",
    "DROP TABLE IF EXISTS parameter_names",
    "CREATE TABLE parameter_names (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    "CREATE TABLE parameter_values (name INTEGER NOT NULL, code INTEGER NOT NULL, value TEXT "
    "NOT NULL, number REAL, PRIMARY KEY (name, code), UNIQUE (name, value)) WITHOUT ROWID",
    "CREATE TABLE parameters (name INTEGER NOT NULL, run INTEGER NOT NULL, codes BLOB NOT "
    "NULL, PRIMARY KEY (name, run))",
    // When each performance was last seen and the texts it was seen from ("\ntext\n" each),
    // from its sightings: the list's order and what its filter looks in, without reading them.
    "UPDATE performances SET last_at = COALESCE((SELECT MAX(at) FROM sightings WHERE "
    "performance = performances.id), 0), seen_in = COALESCE((SELECT group_concat(t, '') FROM "
    "(SELECT DISTINCT char(10) || source_text || char(10) AS t FROM sightings WHERE "
    "performance = performances.id)), '')",
    "CREATE INDEX IF NOT EXISTS performances_latest ON performances(last_at)",
};
// The columns version 3 needs in the performances, with their definitions; a file of an
// earlier version gets those it lacks.
constexpr std::pair<const char*, const char*> PerformanceColumns3[] = {
    // Which performances have had their parameters read.
    {"parameters_read", "INTEGER NOT NULL DEFAULT 0"},
    {"last_at", "INTEGER NOT NULL DEFAULT 0"},
    {"seen_in", "TEXT NOT NULL DEFAULT ''"},
};

// The number a shown value stands for ("+12", "-3.5", "40"); nothing for a text ("C3", "On").
std::optional<double> shownNumber(const std::string& value) {
    bool ok = false;
    const QString t = QString::fromStdString(value).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const double number = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::string lastErrorText(const QSqlDatabase& db) {
    return db.lastError().text().toStdString();
}

} // namespace

// Packs the data of the blocks end to end, leaving out the header of each and whatever follows its
// data. `at` is the running offset into the packed form, so the sizes in BlockData must together
// fit in PerformanceData.
PerformanceData DataOf(const cs1x::TPerformanceImage& image) {
    PerformanceData data{};
    std::size_t at = 0;
    forEachBlock(image, [&](std::span<const BYTE> block, std::size_t size) {
        std::copy_n(block.begin() + BlockHeaderSize, size, data.begin() + at);
        at += size;
    });
    return data;
}

// The inverse of DataOf for the data bytes. Headers are not part of the packed form, so here they
// keep what value initialisation gives them; compare a rebuilt image with another by their DataOf,
// not byte by byte.
cs1x::TPerformanceImage ImageOf(const PerformanceData& data) {
    cs1x::TPerformanceImage image{};
    std::size_t at = 0;
    forEachBlock(image, [&](std::span<BYTE> block, std::size_t size) {
        std::copy_n(data.begin() + at, size, block.begin() + BlockHeaderSize);
        at += size;
    });
    return image;
}

// Gives 64 lower-case hex digits. This text is the identity of a stored content: the hash columns
// are UNIQUE, and a change to its form would make known contents look new.
std::string ContentHash(std::span<const BYTE> data) {
    return QCryptographicHash::hash(bytesOf(data), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Bytes outside 0x20 to 0x7E become spaces and then the spaces at the end are dropped. "Pad"
// followed by zero bytes gives "Pad"; a name without any printable character gives an empty
// string. Spaces at the front or inside stay.
std::string PerformanceName(const cs1x::TPerformanceImage& image) {
    std::string name;
    for (std::size_t i = 0; i < cs1x::NameLength; ++i) {
        const BYTE c = cs1x::dataByte(image.Common, i);
        name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string PerformanceCategory(const cs1x::TPerformanceImage& image) {
    const std::size_t c = cs1x::dataByte(image.Common, cs1x::CommonCategory);
    // An index past the table takes the last entry: with N entries, every value from N - 1 up
    // gives entry N - 1.
    return cs1x::CategoryAbbrev[std::min(c, cs1x::CategoryAbbrev.size() - 1)];
}

// Opening ---------------------------------------------------------------------------------------

struct Library::Opening {
    std::atomic<bool> cancel{false};
    std::atomic<bool> waiting{false};
    // Written by the opening's thread before it posts its end; read here after the join.
    bool open = false;
    bool locked = false;
    std::string problem;
    std::string damagedCopy;
};

struct Library::ReadingState {
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> total{0};
    std::atomic<std::int64_t> done{0};
};

namespace {

QString newConnectionName() {
    static std::atomic<int> serial{0};
    return QStringLiteral("lorimbel-library-%1").arg(++serial);
}

// How often a locked file is tried again while opening waits for it.
constexpr std::chrono::milliseconds LockRetry{100};
// How long a statement of the open library waits for another program's lock.
constexpr int BusyTimeoutMs = 500;
// The reading of parameters in the background waits longer: the window thread's writes come
// first, and it only goes on after them.
constexpr int ReadingBusyTimeoutMs = 10000;
// Performances whose parameters are read to a transaction.
constexpr std::size_t ReadingBatch = 256;
// In the background, after each lot the reading waits as long as its transaction took (at
// least this, at most that): while a transaction ends, the window thread's reads of the file
// wait, and back to back they would find it busy every time they try.
constexpr std::chrono::milliseconds ReadingPauseLeast{5};
constexpr std::chrono::milliseconds ReadingPauseMost{200};
// A parameter's row: its first byte says how many bytes each value's number takes there (1,
// 2 or 3: as many as its largest number needs), then the numbers, lowest byte first.
constexpr int MaxCodeBytes = 3;
constexpr int MaxCode = (1 << (8 * MaxCodeBytes)) - 1;

int bytesFor(int code) {
    return code <= 0xFF ? 1 : code <= 0xFFFF ? 2 : 3;
}

// The number at `i` in a row.
std::size_t codeAt(const QByteArray& row, std::size_t i) {
    if (row.isEmpty())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.constData());
    const std::size_t width = bytes[0];
    const std::size_t at = 1 + width * i;
    if (width == 0 || at + width > static_cast<std::size_t>(row.size()))
        return 0;
    std::size_t code = 0;
    for (std::size_t b = 0; b < width; ++b)
        code |= static_cast<std::size_t>(bytes[at + b]) << (8 * b);
    return code;
}
// At most the numbers of so many values of one parameter are kept in memory.
constexpr std::size_t CachedValues = 4096;

} // namespace

Library::Library(const std::string& path, OpenOptions options) : Library(path, options, nullptr) {}

Library::Library(const std::string& path, OpenOptions options, Opening* opening)
    : m_path(path), m_options(options), m_connection(newConnectionName()),
      m_caches(std::make_unique<LibraryCaches>()), m_openingHere(opening) {
    m_open = open();
    if (!m_open && m_db.isOpen())
        m_db.close();
    m_state = m_open ? State::Open : State::Off;
}

Library::Library(const std::string& path, Attached)
    : m_path(path), m_connection(newConnectionName()), m_caches(std::make_unique<LibraryCaches>()) {
    m_open = attach();
    if (!m_open && m_db.isOpen())
        m_db.close();
    m_state = m_open ? State::Open : State::Off;
}

Library::Library(const std::string& path, InBackground, OpenOptions options, ParameterReader reader,
                 std::function<void()> ready)
    : m_path(path), m_options(options), m_connection(newConnectionName()),
      m_parameterReader(std::move(reader)), m_caches(std::make_unique<LibraryCaches>()),
      m_opening(std::make_shared<Opening>()), m_context(std::make_unique<QObject>()),
      m_ready(std::move(ready)) {
    QObject* context = m_context.get();
    m_thread = std::thread([this, path, options, opening = m_opening, context] {
        {
            // A library of the thread's own: checked and upgraded, and closed again before
            // the library opens its own connection on its thread. The parameters missing
            // are read once it is open.
            Library probe(path, options, opening.get());
            opening->open = probe.IsOpen();
            opening->locked = probe.Locked();
            opening->problem = probe.Problem();
            opening->damagedCopy = probe.DamagedCopy();
        }
        QMetaObject::invokeMethod(
            context,
            [this] {
                if (m_state != State::Opening)
                    return;
                finishOpening();
                if (!m_ready)
                    return;
                try {
                    m_ready();
                } catch (...) {
                    // What the program does when the library is ready is its own to report.
                }
            },
            Qt::QueuedConnection);
    });
}

Library::~Library() {
    if (m_thread.joinable()) {
        m_opening->cancel = true;
        m_thread.join();
    }
    // A reading in the background stops after the transaction under way; what it read is kept.
    if (m_readingThread.joinable()) {
        m_reading->cancel = true;
        m_readingThread.join();
    }
    // The end of the opening that may still be posted goes with the object it was posted to.
    m_context.reset();
    // The statements go before the connection they were prepared on.
    m_caches.reset();
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Library::WaitingForLock() const noexcept {
    return m_state == State::Opening && m_opening && m_opening->waiting;
}

void Library::FinishOpening() {
    if (m_state != State::Opening)
        return;
    // Another program's lock is not waited for any longer; a check under way ends first.
    m_opening->cancel = true;
    finishOpening();
}

void Library::finishOpening() {
    if (m_thread.joinable())
        m_thread.join();
    m_locked = m_opening->locked;
    m_problem = m_opening->problem;
    m_damagedCopy = m_opening->damagedCopy;
    m_open = m_opening->open && attach();
    if (!m_open && m_db.isOpen())
        m_db.close();
    m_state = m_open ? State::Open : State::Off;
    // Not when the opening was finished at exit.
    if (m_open && m_parameterReader && !m_opening->cancel)
        startReadingInBackground();
}

void Library::startReadingInBackground() {
    // Counted on the thread too: a count reads every performance.
    m_reading = std::make_shared<ReadingState>();
    m_reading->running = true;
    m_readingThread = std::thread([path = m_path, reader = m_parameterReader, state = m_reading] {
        try {
            Library reading(path, Attached{});
            if (reading.IsOpen()) {
                QSqlQuery(reading.m_db)
                    .exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ReadingBusyTimeoutMs));
                reading.m_parameterReader = reader;
                state->total = reading.ParametersToRead();
                reading.readMissingParameters(&state->cancel, &state->done);
            }
        } catch (const std::exception&) {
            // Out of memory: what was read is kept, the rest is read the next time.
        }
        state->running = false;
    });
}

Library::Reading Library::ParameterReading() const noexcept {
    if (!m_reading)
        return {};
    return {m_reading->running, m_reading->total, m_reading->done};
}

// Opens this thread's connection to a file that was checked and upgraded already.
bool Library::attach() {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(text(m_path));
    // A second copy of the program writing at the same moment is waited for briefly rather
    // than losing the entry.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open()) {
        m_problem = lastErrorText(m_db);
        return false;
    }
    int version = 0;
    {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            version = query.value(0).toInt();
    }
    if (version != SchemaVersion) {
        m_problem = "The library file changed while it was being opened.";
        return false;
    }
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Some 200 parameter rows a performance: a larger page cache keeps a bank or an upgrade
    // from spilling to the file before it commits.
    pragma.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    return true;
}

bool Library::open() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_problem = "The SQLite driver of Qt is not installed.";
        return false;
    }
    const QFileInfo info(text(m_path));
    if (!QDir().mkpath(info.absolutePath())) {
        m_problem = "The folder " + info.absolutePath().toStdString() + " cannot be created.";
        return false;
    }
    const bool existed = info.exists();
    if (existed && !info.isFile()) {
        m_problem = m_path + " is not a file.";
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(text(m_path));
    // Another program's lock is waited for here, a try every LockRetry, not inside SQLite.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!m_db.open()) {
        m_problem = lastErrorText(m_db);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_options.lockWait;
    for (;;) {
        const Step step = checkAndUpgrade(existed);
        if (step != Step::Busy) {
            if (step == Step::Done)
                QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyTimeoutMs));
            return step == Step::Done;
        }
        if (m_openingHere)
            m_openingHere->waiting = true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if ((m_openingHere && m_openingHere->cancel) || left <= left.zero()) {
            m_locked = true;
            const auto seconds =
                std::chrono::ceil<std::chrono::seconds>(m_options.lockWait).count();
            m_problem = "Another program holds the library file locked, and it stayed locked "
                        "for " +
                        std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
                        ". The file is left as it is; the next start opens it again.";
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(LockRetry, left));
    }
}

// One try at checking the file and bringing it to this program's schema. Busy when another
// program's lock was in the way: nothing is concluded from that, the caller tries again.
Library::Step Library::checkAndUpgrade(bool existed) {
    // An intact database answers the check with one row "ok". Rows of another answer, or an
    // error that says the file is damaged or no database, are damage; any other error is not.
    {
        QSqlQuery check(m_db);
        const bool answered = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next();
        const QSqlError error = check.lastError();
        const int code = error.isValid() ? primaryCode(error) : 0;
        if (error.isValid() && isLockedOut(code))
            return Step::Busy;
        if (error.isValid() && code != SqliteCorrupt && code != SqliteNotADb) {
            m_problem = "The library file cannot be read: " + error.text().toStdString();
            return Step::Failed;
        }
        const bool intact = answered && check.value(0).toString() == QStringLiteral("ok");
        if (!intact) {
            m_problem = "The library file is damaged: " +
                        (error.isValid() ? error.text().toStdString()
                                         : check.value(0).toString().toStdString());
            check.finish();
            m_db.close();
            if (existed) {
                const QString aside =
                    text(m_path) + QStringLiteral(".damaged-") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
                if (QFile::rename(text(m_path), aside))
                    m_damagedCopy = aside.toStdString();
            }
            return Step::Failed;
        }
    }
    int version = 0;
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            if (isLockedOut(primaryCode(query.lastError())))
                return Step::Busy;
            m_problem =
                "The library file cannot be read: " + query.lastError().text().toStdString();
            return Step::Failed;
        }
        version = query.value(0).toInt();
    }
    if (version > SchemaVersion) {
        m_problem = "The library file was made by a later version of Lorimbel.";
        return Step::Failed;
    }
    {
        QSqlQuery pragma(m_db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Some 200 parameter rows a performance: a larger page cache keeps a bank or an
        // upgrade from spilling to the file before it commits.
        pragma.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    if (version < SchemaVersion && !migrateSchema(version)) {
        if (isLockedOut(lastFailure.code & 0xFF))
            return Step::Busy;
        m_problem = (version == 0 ? "The library file cannot be written: "
                                  : "The library file cannot be upgraded: ") +
                    lastFailure.text;
        return Step::Failed;
    }
    return Step::Done;
}

// Brings the file from schema version `from` (0: a new file) to SchemaVersion in one
// transaction, so a statement that fails leaves the file as it was. The parameters of the
// performances already kept are read when the program sets its reader (SetParameterReader),
// a few hundred to a transaction, so an upgrade that is interrupted goes on where it was: the
// library itself does not know the editor's names.
bool Library::migrateSchema(int from) {
    if (!m_db.transaction()) {
        noteFailure(m_db.lastError());
        return false;
    }
    QSqlQuery query(m_db);
    const auto exec = [&query](const QString& statement) {
        if (query.exec(statement))
            return true;
        noteFailure(query.lastError());
        return false;
    };
    const auto run = [&exec](std::span<const char* const> statements) {
        return std::all_of(statements.begin(), statements.end(), [&exec](const char* statement) {
            return exec(QString::fromLatin1(statement));
        });
    };
    const auto columns = [&query, &exec] {
        std::set<QString> have;
        if (!query.exec(QStringLiteral("PRAGMA table_info(performances)"))) {
            noteFailure(query.lastError());
            return false;
        }
        while (query.next())
            have.insert(query.value(1).toString());
        for (const auto& [name, definition] : PerformanceColumns3) {
            if (have.contains(QString::fromLatin1(name))) {
                // Read again: the parameters they were read into are gone.
                if (std::string_view(name) == "parameters_read" &&
                    !exec(QStringLiteral("UPDATE performances SET parameters_read = 0")))
                    return false;
                continue;
            }
            if (!exec(QStringLiteral("ALTER TABLE performances ADD COLUMN %1 %2")
                          .arg(QString::fromLatin1(name), QString::fromLatin1(definition))))
                return false;
        }
        return true;
    };
    const bool done = (from >= 1 || run(Schema)) && columns() && run(SchemaVersion3) &&
                      exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    if (!done) {
        m_db.rollback();
        return false;
    }
    if (m_db.commit())
        return true;
    noteFailure(m_db.lastError());
    m_db.rollback();
    return false;
}

std::int64_t Library::now(std::int64_t when) {
    // Strictly increasing, so the order of sightings is the order they were made.
    m_lastTime = std::max<std::int64_t>(m_lastTime + 1,
                                        when != 0 ? when : QDateTime::currentMSecsSinceEpoch());
    return m_lastTime;
}

// Writing ---------------------------------------------------------------------------------------

bool Library::WriteAll(const std::function<bool()>& work) {
    if (!m_open) {
        m_writeProblem = m_problem;
        return false;
    }
    if (m_batchDepth > 0)
        return work();
    // A file that could only be read may be writable now: it is opened again first.
    if (m_reopenBeforeWrite && !Reconnect()) {
        m_writeProblem = m_problem;
        return false;
    }
    lastFailure = {};
    bool done = beginBatch();
    if (done) {
        try {
            done = work();
        } catch (...) {
            endBatch(false);
            throw;
        }
        done = endBatch(done);
    }
    if (done)
        return true;
    m_writeProblem = lastFailure.text.empty() ? lastErrorText(m_db) : lastFailure.text;
    m_reopenBeforeWrite = (lastFailure.code & 0xFF) == SqliteReadOnly;
    return false;
}

bool Library::beginBatch() {
    if (!m_open)
        return false;
    if (m_batchDepth > 0) {
        ++m_batchDepth;
        return true;
    }
    // The write lock at once: the parameter rows read in the batch stay as read until it ends,
    // whatever another connection (the reading in the background) writes.
    QSqlQuery begin(m_db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        noteFailure(begin.lastError());
        return false;
    }
    m_batchDepth = 1;
    return true;
}

bool Library::endBatch(bool keep) {
    if (m_batchDepth == 0)
        return false;
    // A batch inside another: the outer one decides.
    if (--m_batchDepth > 0)
        return true;
    if (keep && flushParameters() && m_db.commit())
        return true;
    if (keep)
        noteFailure(m_db.lastError());
    m_db.rollback();
    forgetUncommitted();
    return false;
}

void Library::forgetUncommitted() {
    // Numbers given out in what was rolled back are not in the file: they are looked up again.
    m_caches->forgetUncommitted();
    m_textIndex.reset();
}

bool Library::flushParameters() {
    for (const auto& [key, codes] : m_caches->rows) {
        Statement write(*m_caches, m_db,
                        "INSERT OR REPLACE INTO parameters (name, run, codes) VALUES (?, ?, ?)");
        write.bind(number(key.first)).bind(number(key.second)).bind(codes);
        if (!write.run())
            return false;
    }
    m_caches->rows.clear();
    return true;
}

bool Library::Reconnect() {
    if (m_state == State::Opening)
        return false;
    m_caches = std::make_unique<LibraryCaches>();
    m_textIndex.reset();
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    m_reopenBeforeWrite = false;
    m_open = attach();
    if (!m_open && m_db.isOpen())
        m_db.close();
    m_state = m_open ? State::Open : State::Off;
    return m_open;
}

// Recording -------------------------------------------------------------------------------------

std::int64_t Library::insertSighting(const char* column, std::int64_t id, Source source,
                                     const std::string& sourceText, int slot, std::int64_t when) {
    const bool performance = std::string_view(column) == "performance";
    const std::int64_t at = now(when);
    Statement insert(*m_caches, m_db,
                     performance ? "INSERT INTO sightings (performance, at, source, "
                                   "source_text, slot) VALUES (?, ?, ?, ?, ?)"
                                 : "INSERT INTO sightings (utility, at, source, "
                                   "source_text, slot) VALUES (?, ?, ?, ?, ?)");
    insert.bind(number(id))
        .bind(number(at))
        .bind(static_cast<int>(source))
        .bind(text(sourceText))
        .bind(slot);
    if (!insert.run())
        return 0;
    if (!performance)
        return id;
    // The performance's latest sighting and the texts it was seen from, for the list.
    const QString seen = QLatin1Char('\n') + text(sourceText) + QLatin1Char('\n');
    Statement update(*m_caches, m_db,
                     "UPDATE performances SET last_at = MAX(last_at, ?), seen_in = CASE WHEN "
                     "instr(seen_in, ?) > 0 THEN seen_in ELSE seen_in || ? END WHERE id = ?");
    update.bind(number(at)).bind(seen).bind(seen).bind(number(id));
    return update.run() ? id : 0;
}

std::int64_t Library::RecordPerformance(const cs1x::TPerformanceImage& image, Source source,
                                        const std::string& sourceText, int slot,
                                        std::int64_t when) {
    if (!beginBatch())
        return 0;
    const PerformanceData data = DataOf(image);
    const std::string hash = ContentHash(data);
    std::int64_t id = 0;
    {
        Statement find(*m_caches, m_db, "SELECT id FROM performances WHERE hash = ?");
        find.bind(text(hash));
        if (find.run() && find.next())
            id = find.value(0).toLongLong();
    }
    bool written = true;
    if (id == 0) {
        Statement insert(
            *m_caches, m_db,
            "INSERT INTO performances (hash, name, category, data) VALUES (?, ?, ?, ?)");
        insert.bind(text(hash))
            .bind(text(PerformanceName(image)))
            .bind(text(PerformanceCategory(image)))
            .bind(bytesOf(data));
        written = insert.run();
        if (written) {
            id = insert.lastId();
            storeParameters(id, image);
        }
    }
    if (written)
        written = insertSighting("performance", id, source, sourceText, slot, when) != 0;
    return endBatch(written) && written ? id : 0;
}

std::int64_t Library::RecordUtility(const cs1x::TUtilityImage& image, Source source,
                                    const std::string& sourceText, std::int64_t when) {
    if (!m_open)
        return 0;
    const auto data = std::span(image).subspan(BlockHeaderSize, cs1x::UtilityDataSize);
    const std::string hash = ContentHash(data);
    std::int64_t id = 0;
    {
        Statement find(*m_caches, m_db, "SELECT id FROM utilities WHERE hash = ?");
        find.bind(text(hash));
        if (find.run() && find.next())
            id = find.value(0).toLongLong();
    }
    if (id == 0) {
        Statement insert(*m_caches, m_db, "INSERT INTO utilities (hash, data) VALUES (?, ?)");
        insert.bind(text(hash)).bind(bytesOf(data));
        if (!insert.run())
            return 0;
        id = insert.lastId();
    }
    return insertSighting("utility", id, source, sourceText, cs1x::ItemUtility, when);
}

std::int64_t Library::RecordBank(Source source, const std::string& sourceText,
                                 std::span<const std::pair<int, std::int64_t>> entries,
                                 std::int64_t when) {
    if (!m_open)
        return 0;
    Statement insert(*m_caches, m_db,
                     "INSERT INTO banks (at, source, source_text) VALUES (?, ?, ?)");
    insert.bind(QVariant::fromValue<qlonglong>(now(when)))
        .bind(static_cast<int>(source))
        .bind(text(sourceText));
    if (!insert.run())
        return 0;
    const std::int64_t bank = insert.lastId();
    int position = 0;
    for (const auto& [slot, performance] : entries) {
        Statement entry(*m_caches, m_db,
                        "INSERT INTO bank_slots (bank, position, slot, performance) "
                        "VALUES (?, ?, ?, ?)");
        entry.bind(QVariant::fromValue<qlonglong>(bank))
            .bind(position++)
            .bind(slot)
            .bind(QVariant::fromValue<qlonglong>(performance));
        if (!entry.run())
            return 0;
    }
    return bank;
}

// Overwrites ------------------------------------------------------------------------------------

std::optional<cs1x::TPerformanceImage> Library::LastOnSynthesizer(int slot) {
    if (!m_open)
        return std::nullopt;
    Statement find(*m_caches, m_db,
                   "SELECT p.data FROM sightings s JOIN performances p ON p.id = "
                   "s.performance WHERE s.slot = ? AND s.source IN (?, ?) ORDER BY s.at "
                   "DESC, s.id DESC LIMIT 1");
    find.bind(slot).bind(static_cast<int>(Source::Received)).bind(static_cast<int>(Source::Sent));
    if (!find.run() || !find.next())
        return std::nullopt;
    const QByteArray bytes = find.value(0).toByteArray();
    if (bytes.size() != static_cast<qsizetype>(PerformanceDataSize))
        return std::nullopt;
    PerformanceData data{};
    std::copy_n(bytes.constData(), PerformanceDataSize, reinterpret_cast<char*>(data.data()));
    return ImageOf(data);
}

Library::Noted Library::NoteSynthesizerOverwrite(std::span<const int> entries, std::int64_t when) {
    if (!m_open)
        return Noted::Failed;
    // What the synthesizer held: the latest sighting of each slot stored so far. Entries kept
    // for a later write are written in the order they were made, so "so far" is the moment of
    // the send even then.
    std::vector<std::pair<int, std::int64_t>> known;
    for (int slot : entries) {
        Statement find(*m_caches, m_db,
                       "SELECT s.performance FROM sightings s WHERE s.slot = ? AND "
                       "s.source IN (?, ?) AND s.performance IS NOT NULL ORDER BY s.at "
                       "DESC, s.id DESC LIMIT 1");
        find.bind(slot)
            .bind(static_cast<int>(Source::Received))
            .bind(static_cast<int>(Source::Sent));
        if (!find.run())
            return Noted::Failed;
        if (find.next())
            known.emplace_back(slot, find.value(0).toLongLong());
    }
    if (known.empty())
        return Noted::NothingKnown;
    const bool written = WriteAll([&] {
        const std::int64_t bank = RecordBank(Source::Snapshot, "CS1x", known, when);
        if (bank == 0)
            return false;
        Statement insert(*m_caches, m_db,
                         "INSERT INTO overwrites (at, target, bank, path) VALUES (?, ?, ?, ?)");
        insert.bind(QVariant::fromValue<qlonglong>(now(when)))
            .bind(static_cast<int>(Overwrite::Target::Synthesizer))
            .bind(QVariant::fromValue<qlonglong>(bank))
            .bind(QStringLiteral(""));
        return insert.run();
    });
    return written ? Noted::Written : Noted::Failed;
}

bool Library::NoteFileOverwrite(const std::string& path, std::span<const BYTE> contents,
                                std::int64_t when) {
    if (!m_open)
        return false;
    return WriteAll([&] {
        Statement insert(*m_caches, m_db,
                         "INSERT INTO overwrites (at, target, path, contents) VALUES (?, ?, ?, ?)");
        insert.bind(QVariant::fromValue<qlonglong>(now(when)))
            .bind(static_cast<int>(Overwrite::Target::File))
            .bind(text(path))
            .bind(bytesOf(contents));
        return insert.run();
    });
}

std::optional<Overwrite> Library::LastOverwrite() {
    if (!m_open)
        return std::nullopt;
    Statement find(*m_caches, m_db,
                   "SELECT id, at, target, bank, path, contents FROM overwrites WHERE "
                   "undone = 0 ORDER BY at DESC, id DESC LIMIT 1");
    if (!find.run() || !find.next())
        return std::nullopt;
    Overwrite o;
    o.id = find.value(0).toLongLong();
    o.when = find.value(1).toLongLong();
    o.target = static_cast<Overwrite::Target>(find.value(2).toInt());
    if (o.target == Overwrite::Target::File) {
        o.path = find.value(4).toString().toStdString();
        const QByteArray bytes = find.value(5).toByteArray();
        o.contents.assign(bytes.begin(), bytes.end());
        return o;
    }
    for (const auto& [slot, performance] : BankSlots(find.value(3).toLongLong()))
        if (auto entry = Performance(performance))
            o.entries.emplace_back(slot, ImageOf(entry->data));
    return o;
}

void Library::MarkUndone(std::int64_t overwriteId) {
    if (!m_open)
        return;
    Statement update(*m_caches, m_db, "UPDATE overwrites SET undone = 1 WHERE id = ?");
    update.bind(QVariant::fromValue<qlonglong>(overwriteId));
    update.run();
}

// Reading ---------------------------------------------------------------------------------------

namespace {
std::int64_t count(LibraryCaches& caches, QSqlDatabase& db, bool open, const char* sql) {
    if (!open)
        return 0;
    Statement query(caches, db, sql);
    return query.run() && query.next() ? query.value(0).toLongLong() : 0;
}
} // namespace

std::int64_t Library::PerformanceCount() {
    return count(*m_caches, m_db, m_open, "SELECT COUNT(*) FROM performances");
}
std::int64_t Library::UtilityCount() {
    return count(*m_caches, m_db, m_open, "SELECT COUNT(*) FROM utilities");
}
std::int64_t Library::BankCount() {
    return count(*m_caches, m_db, m_open, "SELECT COUNT(*) FROM banks");
}

std::int64_t Library::parameterNameId(const std::string& name) {
    auto& names = m_caches->names;
    if (const auto known = names.find(name); known != names.end())
        return known->second;
    {
        Statement find(*m_caches, m_db, "SELECT id FROM parameter_names WHERE name = ?");
        find.bind(text(name));
        if (find.run() && find.next())
            return names[name] = find.value(0).toLongLong();
    }
    Statement insert(*m_caches, m_db, "INSERT INTO parameter_names (name) VALUES (?)");
    insert.bind(text(name));
    if (!insert.run())
        return 0;
    return names[name] = insert.lastId();
}

int Library::valueCode(std::int64_t name, const std::string& value) {
    auto& known = m_caches->values[name];
    if (const auto found = known.find(value); found != known.end())
        return found->second;
    // The values of a parameter with many (the name) are looked up in the file each time
    // rather than all kept here.
    const auto remember = [&](int code) {
        if (known.size() < CachedValues)
            known[value] = code;
        return code;
    };
    // Inside a batch, which holds the write lock: what the file says is what holds.
    {
        Statement find(*m_caches, m_db,
                       "SELECT code FROM parameter_values WHERE name = ? AND value = ?");
        find.bind(number(name)).bind(text(value));
        if (find.run() && find.next())
            return remember(find.value(0).toInt());
    }
    int code = 1;
    {
        Statement last(*m_caches, m_db, "SELECT MAX(code) FROM parameter_values WHERE name = ?");
        last.bind(number(name));
        if (!last.run())
            return 0;
        if (last.next())
            code = last.value(0).toInt() + 1;
    }
    // At most three bytes a value in the rows: the name, different for nearly every
    // performance, is the parameter with the most values.
    if (code > MaxCode)
        return 0;
    const std::optional<double> shown = shownNumber(value);
    Statement insert(
        *m_caches, m_db,
        "INSERT INTO parameter_values (name, code, value, number) VALUES (?, ?, ?, ?)");
    insert.bind(number(name))
        .bind(code)
        .bind(text(value))
        .bind(shown ? QVariant(*shown) : QVariant(QMetaType(QMetaType::Double)));
    if (!insert.run())
        return 0;
    return remember(code);
}

bool Library::setParameterValue(std::int64_t name, std::int64_t performance, int code) {
    const std::int64_t run = performance / ParameterRun;
    auto row = m_caches->rows.find({name, run});
    if (row == m_caches->rows.end()) {
        QByteArray codes;
        Statement find(*m_caches, m_db, "SELECT codes FROM parameters WHERE name = ? AND run = ?");
        find.bind(number(name)).bind(number(run));
        if (!find.run())
            return false;
        if (find.next())
            codes = find.value(0).toByteArray();
        row = m_caches->rows.emplace(std::pair(name, run), std::move(codes)).first;
    }
    QByteArray& codes = row->second;
    if (codes.isEmpty())
        codes.append(static_cast<char>(1));
    qsizetype width = static_cast<unsigned char>(codes[0]);
    if (bytesFor(code) > width) {
        // Wider numbers from now on: the row is written again with them.
        const auto count =
            static_cast<std::size_t>((codes.size() - 1) / std::max<qsizetype>(1, width));
        QByteArray wider(1, static_cast<char>(bytesFor(code)));
        width = bytesFor(code);
        wider.reserve(1 + width * static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t old = codeAt(codes, i);
            for (qsizetype b = 0; b < width; ++b)
                wider.append(static_cast<char>((old >> (8 * b)) & 0xFF));
        }
        codes = std::move(wider);
    }
    const qsizetype at = 1 + width * static_cast<qsizetype>(performance % ParameterRun);
    if (codes.size() < at + width)
        codes.append(at + width - codes.size(), '\0');
    for (qsizetype b = 0; b < width; ++b)
        codes[at + b] = static_cast<char>((code >> (8 * b)) & 0xFF);
    return true;
}

namespace {

// The parameters of `image` as `reader` shows them; nothing when it cannot show them.
std::optional<std::vector<ShownValue>> shownValues(const ParameterReader& reader,
                                                   const cs1x::TPerformanceImage& image) {
    try {
        return reader(image);
    } catch (const std::exception&) {
        // A performance the editor cannot show is kept all the same, only not searchable.
        return std::nullopt;
    }
}

} // namespace

bool Library::storeParameters(std::int64_t id, const cs1x::TPerformanceImage& image) {
    if (!m_parameterReader)
        return false;
    const auto values = shownValues(m_parameterReader, image);
    if (!values)
        return false;
    return storeValues(id, *values);
}

bool Library::storeValues(std::int64_t id, const std::vector<ShownValue>& values) {
    for (const ShownValue& v : values) {
        const std::int64_t name = parameterNameId(v.name);
        const int code = name != 0 ? valueCode(name, v.value) : 0;
        if (code == 0 || !setParameterValue(name, id, code))
            return false;
    }
    Statement mark(*m_caches, m_db, "UPDATE performances SET parameters_read = 1 WHERE id = ?");
    mark.bind(number(id));
    return mark.run();
}

std::int64_t Library::ParametersToRead() {
    return count(*m_caches, m_db, m_open,
                 "SELECT COUNT(*) FROM performances WHERE parameters_read = 0");
}

void Library::SetParameterReader(ParameterReader reader) {
    m_parameterReader = std::move(reader);
    if (m_open && m_parameterReader)
        readMissingParameters(m_openingHere ? &m_openingHere->cancel : nullptr, nullptr);
}

bool Library::readMissingParameters(const std::atomic<bool>* cancel,
                                    std::atomic<std::int64_t>* done) {
    // A few hundred at a time, each lot in a transaction of its own: what is read stays read
    // however the program ends, and the next time begins where this one stopped. Those the
    // reader cannot show are passed over (they stay unread for a reader that can).
    std::int64_t after = 0;
    for (;;) {
        std::vector<std::pair<std::int64_t, PerformanceData>> lot;
        {
            Statement find(*m_caches, m_db,
                           "SELECT id, data FROM performances WHERE parameters_read = 0 AND id > "
                           "? ORDER BY id LIMIT ?");
            find.bind(number(after)).bind(static_cast<int>(ReadingBatch));
            if (!find.run())
                return false;
            while (find.next()) {
                PerformanceData data{};
                const QByteArray bytes = find.value(1).toByteArray();
                std::copy_n(bytes.constData(),
                            std::min<std::size_t>(PerformanceDataSize,
                                                  static_cast<std::size_t>(bytes.size())),
                            reinterpret_cast<char*>(data.data()));
                lot.emplace_back(find.value(0).toLongLong(), data);
            }
        }
        if (lot.empty())
            return true;
        after = lot.back().first;
        // The editor's reading first, outside the transaction, so the file is locked only
        // while the rows are written.
        std::vector<std::pair<std::int64_t, std::vector<ShownValue>>> read;
        for (const auto& [id, data] : lot) {
            if (cancel && *cancel)
                return false;
            if (auto values = shownValues(m_parameterReader, ImageOf(data)))
                read.emplace_back(id, std::move(*values));
        }
        const auto began = std::chrono::steady_clock::now();
        if (!beginBatch())
            return false;
        bool written = true;
        for (const auto& [id, values] : read)
            written = written && storeValues(id, values);
        if (!endBatch(written))
            return false;
        if (cancel && *cancel)
            return false;
        if (!done)
            continue;
        *done += static_cast<std::int64_t>(read.size());
        const auto took = std::chrono::steady_clock::now() - began;
        const auto pause = std::clamp<std::chrono::steady_clock::duration>(took, ReadingPauseLeast,
                                                                           ReadingPauseMost);
        for (const auto until = std::chrono::steady_clock::now() + pause;
             std::chrono::steady_clock::now() < until;) {
            if (cancel && *cancel)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

std::vector<Sighting> Library::SightingsOf(std::int64_t performanceId) {
    std::vector<Sighting> found;
    if (!m_open)
        return found;
    Statement query(*m_caches, m_db,
                    "SELECT at, source, source_text, slot FROM sightings WHERE "
                    "performance = ? ORDER BY at, id");
    query.bind(QVariant::fromValue<qlonglong>(performanceId));
    if (!query.run())
        return found;
    while (query.next())
        found.push_back({query.value(0).toLongLong(), static_cast<Source>(query.value(1).toInt()),
                         query.value(2).toString().toStdString(), query.value(3).toInt()});
    return found;
}

namespace {
// entryOf reads these columns by number, 0 to 7, so the two must change together. The subquery
// picks the one newest sighting, so the join cannot give a performance twice, and LEFT JOIN keeps
// a performance without sightings, its last three columns being NULL. The space at the end lets a
// WHERE be added directly.
constexpr const char* EntryColumns =
    "SELECT p.id, p.hash, p.name, p.category, p.data, s.at, s.source, s.source_text FROM "
    "performances p LEFT JOIN sightings s ON s.id = (SELECT id FROM sightings WHERE performance "
    "= p.id ORDER BY at DESC, id DESC LIMIT 1) ";

// The query must stand on a row. For a performance without sightings the NULL columns read as 0
// and as empty text.
PerformanceEntry entryOf(const Statement& q) {
    PerformanceEntry e;
    e.id = q.value(0).toLongLong();
    e.hash = q.value(1).toString().toStdString();
    e.name = q.value(2).toString().toStdString();
    e.category = q.value(3).toString().toStdString();
    const QByteArray bytes = q.value(4).toByteArray();
    // Copies the smaller of the two sizes, so a stored blob of another length cannot run past
    // either end.
    std::copy_n(bytes.constData(),
                std::min<std::size_t>(PerformanceDataSize, static_cast<std::size_t>(bytes.size())),
                reinterpret_cast<char*>(e.data.data()));
    e.lastSeen = q.value(5).toLongLong();
    e.lastSource = static_cast<Source>(q.value(6).toInt());
    e.lastSourceText = q.value(7).toString().toStdString();
    return e;
}
} // namespace

std::optional<PerformanceEntry> Library::Performance(std::int64_t id) {
    if (!m_open)
        return std::nullopt;
    Statement query(*m_caches, m_db, (std::string(EntryColumns) + "WHERE p.id = ?").c_str());
    query.bind(QVariant::fromValue<qlonglong>(id));
    if (!query.run() || !query.next())
        return std::nullopt;
    return entryOf(query);
}

std::optional<PerformanceEntry> Library::PerformanceByHash(const std::string& hash) {
    if (!m_open)
        return std::nullopt;
    Statement query(*m_caches, m_db, (std::string(EntryColumns) + "WHERE p.hash = ?").c_str());
    query.bind(text(hash));
    if (!query.run() || !query.next())
        return std::nullopt;
    return entryOf(query);
}

std::vector<std::pair<int, std::int64_t>> Library::BankSlots(std::int64_t bankId) {
    std::vector<std::pair<int, std::int64_t>> entries;
    if (!m_open)
        return entries;
    Statement query(*m_caches, m_db,
                    "SELECT slot, performance FROM bank_slots WHERE bank = ? ORDER BY "
                    "position");
    query.bind(QVariant::fromValue<qlonglong>(bankId));
    if (!query.run())
        return entries;
    while (query.next())
        entries.emplace_back(query.value(0).toInt(), query.value(1).toLongLong());
    return entries;
}

std::optional<std::vector<bool>>
Library::soundMatches(std::span<const ParameterCondition> parameters) {
    using Op = ParameterCondition::Op;
    // Each condition decided on its parameter's values first: a few dozen rows, the numbers of
    // those that satisfy it.
    struct Test {
        std::int64_t name = 0;
        std::vector<bool> codes;
        double share = 0; // of the parameter's values
    };
    std::vector<Test> tests;
    for (const ParameterCondition& c : parameters) {
        Test t;
        {
            Statement find(*m_caches, m_db, "SELECT id FROM parameter_names WHERE name = ?");
            find.bind(text(c.name));
            if (!find.run())
                return std::nullopt;
            if (!find.next())
                return std::vector<bool>{}; // no performance shows it
            t.name = find.value(0).toLongLong();
        }
        // Each operator one fixed clause (never the user's text); the value is bound.
        const char* test = "";
        switch (c.op) {
        case Op::Equal:
            test = c.numeric ? "number = ?" : "value = ? COLLATE NOCASE";
            break;
        case Op::NotEqual:
            test = c.numeric ? "(number IS NULL OR number <> ?)" : "value <> ? COLLATE NOCASE";
            break;
        case Op::Less:
            test = "number < ?";
            break;
        case Op::LessEqual:
            test = "number <= ?";
            break;
        case Op::Greater:
            test = "number > ?";
            break;
        case Op::GreaterEqual:
            test = "number >= ?";
            break;
        }
        Statement values(*m_caches, m_db,
                         std::string("SELECT code, (SELECT COUNT(*) FROM parameter_values WHERE "
                                     "name = ?) FROM parameter_values WHERE name = ? AND ") +
                             test);
        values.bind(number(t.name)).bind(number(t.name));
        if (c.numeric || (c.op != Op::Equal && c.op != Op::NotEqual))
            values.bind(c.number);
        else
            values.bind(text(c.value));
        if (!values.run())
            return std::nullopt;
        std::size_t matching = 0;
        double all = 1;
        while (values.next()) {
            const auto code = static_cast<std::size_t>(values.value(0).toInt());
            if (code >= t.codes.size())
                t.codes.resize(code + 1);
            t.codes[code] = true;
            all = std::max(1.0, values.value(1).toDouble());
            ++matching;
        }
        if (matching == 0)
            return std::vector<bool>{}; // no value of it satisfies the condition
        t.share = double(matching) / all;
        tests.push_back(std::move(t));
    }
    // The most selective first; after it only the runs that still hold a match are read.
    std::stable_sort(tests.begin(), tests.end(),
                     [](const Test& a, const Test& b) { return a.share < b.share; });
    std::vector<bool> matches;
    const auto run = static_cast<std::size_t>(ParameterRun);
    const auto apply = [&](std::int64_t runNumber, const QByteArray& codes, const Test& t,
                           bool first) {
        const auto start = static_cast<std::size_t>(runNumber) * run;
        const std::size_t width =
            codes.isEmpty() ? 1
                            : std::max(1, static_cast<int>(static_cast<unsigned char>(codes[0])));
        const auto count = codes.isEmpty() ? 0 : static_cast<std::size_t>(codes.size() - 1) / width;
        if (first && matches.size() < start + count)
            matches.resize(start + count);
        for (std::size_t i = 0; i < run && start + i < matches.size(); ++i) {
            const std::size_t code = i < count ? codeAt(codes, i) : 0;
            const bool holds = code != 0 && code < t.codes.size() && t.codes[code];
            matches[start + i] = first ? holds : matches[start + i] && holds;
        }
    };
    // Which runs still hold a match: only those are decoded for the next condition, and when
    // none is left the search ends.
    const auto holding = [&](std::size_t r) {
        const auto from =
            matches.begin() + static_cast<std::ptrdiff_t>(std::min(matches.size(), r * run));
        const auto to =
            matches.begin() + static_cast<std::ptrdiff_t>(std::min(matches.size(), (r + 1) * run));
        return std::find(from, to, true) != to;
    };
    for (std::size_t n = 0; n < tests.size(); ++n) {
        const Test& t = tests[n];
        const std::size_t runs = (matches.size() + run - 1) / run;
        std::vector<bool> wanted(runs);
        bool any = n == 0;
        for (std::size_t r = 0; n > 0 && r < runs; ++r)
            any = (wanted[r] = holding(r)) || any;
        if (!any)
            break;
        std::vector<bool> seen(runs);
        Statement rows(*m_caches, m_db, "SELECT run, codes FROM parameters WHERE name = ?");
        rows.bind(number(t.name));
        if (!rows.run())
            return std::nullopt;
        while (rows.next()) {
            const std::int64_t r = rows.value(0).toLongLong();
            const auto at = static_cast<std::size_t>(r);
            if (n > 0 && (at >= runs || !wanted[at]))
                continue;
            if (at < runs)
                seen[at] = true;
            apply(r, rows.value(1).toByteArray(), t, n == 0);
        }
        // A run without a row for this parameter holds no performance that shows it.
        for (std::size_t r = 0; n > 0 && r < runs; ++r)
            if (wanted[r] && !seen[r])
                apply(static_cast<std::int64_t>(r), QByteArray(), t, false);
    }
    return matches;
}

std::vector<std::int64_t>
Library::FindPerformances(const Query& q, std::span<const ParameterCondition> parameters) {
    std::vector<std::int64_t> ids;
    if (!m_open)
        return ids;
    // Inside a batch the rows gathered so far are what the search must see.
    if (m_batchDepth > 0 && !flushParameters())
        return ids;
    std::optional<std::vector<bool>> sound;
    if (!parameters.empty()) {
        sound = soundMatches(parameters);
        if (!sound || std::find(sound->begin(), sound->end(), true) == sound->end())
            return ids;
    }
    const auto wanted = [&sound](std::int64_t id) {
        return !sound || (static_cast<std::size_t>(id) < sound->size() &&
                          (*sound)[static_cast<std::size_t>(id)]);
    };
    if (q.source == 0 && q.since == 0 && q.until == 0) {
        // By the texts alone: in the list's order from the index in memory, brought up to
        // date with what was seen since it was last used.
        if (!m_textIndex)
            m_textIndex = std::make_unique<TextIndex>();
        if (!m_textIndex->Refresh(m_db))
            return ids;
        return m_textIndex->Find(q.text, sound ? &*sound : nullptr);
    }
    // One fixed statement: every part of the filter is a bound value, an unused part matches
    // everything. LIKE's own wildcards in the text are escaped, so they match themselves. The
    // order is that of the latest sighting that matches.
    QString pattern = text(q.text);
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    Statement query(*m_caches, m_db,
                    "SELECT p.id, MAX(s.at) AS latest FROM performances p JOIN sightings s ON "
                    "s.performance = p.id WHERE (? = 0 OR s.source = ?) AND (? = 0 OR s.at >= ?) "
                    "AND (? = 0 OR s.at <= ?) AND (p.name LIKE ? ESCAPE '\\' OR p.category LIKE "
                    "? ESCAPE '\\' OR s.source_text LIKE ? ESCAPE '\\') GROUP BY p.id ORDER BY "
                    "latest DESC, p.id DESC");
    query.bind(q.source)
        .bind(q.source)
        .bind(number(q.since))
        .bind(number(q.since))
        .bind(number(q.until))
        .bind(number(q.until))
        .bind(pattern)
        .bind(pattern)
        .bind(pattern);
    if (!query.run())
        return ids;
    while (query.next())
        if (const std::int64_t id = query.value(0).toLongLong(); wanted(id))
            ids.push_back(id);
    return ids;
}

std::vector<std::int64_t> Library::Newest(int count) {
    std::vector<std::int64_t> ids;
    if (!m_open)
        return ids;
    Statement query(*m_caches, m_db,
                    "SELECT id FROM performances WHERE last_at > 0 ORDER BY last_at DESC, id "
                    "DESC LIMIT ?");
    query.bind(count);
    if (!query.run())
        return ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    return ids;
}

std::int64_t Library::LargestId() {
    return count(*m_caches, m_db, m_open, "SELECT COALESCE(MAX(id), 0) FROM performances");
}

std::vector<std::vector<std::int64_t>> Library::SameNameDifferentContent() {
    std::vector<std::vector<std::int64_t>> groups;
    if (!m_open)
        return groups;
    Statement query(*m_caches, m_db,
                    "SELECT name, id FROM performances WHERE name IN (SELECT name FROM "
                    "performances GROUP BY name HAVING COUNT(*) > 1) ORDER BY name, id");
    if (!query.run())
        return groups;
    QString last;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (groups.empty() || name != last)
            groups.emplace_back();
        last = name;
        groups.back().push_back(query.value(1).toLongLong());
    }
    return groups;
}

std::vector<std::vector<std::int64_t>> Library::SameSoundDifferentName() {
    std::vector<std::vector<std::int64_t>> groups;
    if (!m_open)
        return groups;
    // The sound is everything but the name: the data with its first 8 bytes blanked.
    std::map<std::string, std::vector<std::int64_t>> bySound;
    Statement query(*m_caches, m_db, "SELECT id, data FROM performances ORDER BY id");
    if (!query.run())
        return groups;
    while (query.next()) {
        QByteArray data = query.value(1).toByteArray();
        if (data.size() >= static_cast<qsizetype>(cs1x::NameLength))
            data.replace(0, static_cast<qsizetype>(cs1x::NameLength),
                         QByteArray(static_cast<qsizetype>(cs1x::NameLength), '\0'));
        bySound[data.toStdString()].push_back(query.value(0).toLongLong());
    }
    for (auto& [sound, ids] : bySound)
        if (ids.size() > 1)
            groups.push_back(std::move(ids));
    return groups;
}

} // namespace library
