#include "library/Library.h"

#include "cs1x/PerformanceData.h"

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
#include <map>
#include <optional>
#include <span>
#include <thread>

namespace library {
namespace {

using cs1x::BlockHeaderSize;

// Data sizes of the seven blocks in the user form, in image order.
constexpr std::array<std::size_t, 7> BlockData = {
    cs1x::CommonDataSize, cs1x::UserEffectDataSize, cs1x::ControllerDataSize, cs1x::LayerDataSize,
    cs1x::LayerDataSize,  cs1x::LayerDataSize,      cs1x::LayerDataSize};

template <class Image, class Visit> void forEachBlock(Image& image, Visit&& visit) {
    visit(std::span(image.Common), BlockData[0]);
    visit(std::span(image.Effect), BlockData[1]);
    visit(std::span(image.Controller), BlockData[2]);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        visit(std::span(image.layer(layer)), BlockData[static_cast<std::size_t>(2 + layer)]);
}

QByteArray bytesOf(std::span<const BYTE> data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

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

// The library's queries: each prepared with bound values only.
class Statement {
public:
    Statement(QSqlDatabase& db, const char* sql) : m_query(db) {
        m_ok = m_query.prepare(sql);
        if (!m_ok)
            noteFailure(m_query.lastError());
    }
    Statement& bind(const QVariant& value) {
        m_query.addBindValue(value);
        return *this;
    }
    bool run() {
        if (!m_ok)
            return false;
        if (m_query.exec())
            return true;
        noteFailure(m_query.lastError());
        return false;
    }
    bool next() { return m_query.next(); }
    QVariant value(int column) const { return m_query.value(column); }
    std::int64_t lastId() const { return m_query.lastInsertId().toLongLong(); }

private:
    QSqlQuery m_query;
    bool m_ok = false;
};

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

// Version 2: each performance's parameters as the editor names and shows them, the shown
// number beside the text when the value is a number. A performance holds some 200, so the
// rows are small: the name by its number, the table itself ordered for "name = value" and an
// index for "name < number", so neither reads every performance.
constexpr const char* SchemaVersion2[] = {
    "CREATE TABLE parameter_names (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    // No foreign keys here: checking two parents for each of millions of rows doubles the
    // time to store them, and the library never deletes a performance or a name.
    "CREATE TABLE parameters (name INTEGER NOT NULL, value TEXT NOT NULL COLLATE NOCASE, "
    "number REAL, performance INTEGER NOT NULL, PRIMARY KEY (name, value, performance)) "
    "WITHOUT ROWID",
    "CREATE INDEX parameters_number ON parameters(name, number)",
    // Which performances have had their parameters read.
    "ALTER TABLE performances ADD COLUMN parameters_read INTEGER NOT NULL DEFAULT 0",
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

PerformanceData DataOf(const cs1x::TPerformanceImage& image) {
    PerformanceData data{};
    std::size_t at = 0;
    forEachBlock(image, [&](std::span<const BYTE> block, std::size_t size) {
        std::copy_n(block.begin() + BlockHeaderSize, size, data.begin() + at);
        at += size;
    });
    return data;
}

cs1x::TPerformanceImage ImageOf(const PerformanceData& data) {
    cs1x::TPerformanceImage image{};
    std::size_t at = 0;
    forEachBlock(image, [&](std::span<BYTE> block, std::size_t size) {
        std::copy_n(data.begin() + at, size, block.begin() + BlockHeaderSize);
        at += size;
    });
    return image;
}

std::string ContentHash(std::span<const BYTE> data) {
    return QCryptographicHash::hash(bytesOf(data), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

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

namespace {

QString newConnectionName() {
    static std::atomic<int> serial{0};
    return QStringLiteral("lorimbel-library-%1").arg(++serial);
}

// How often a locked file is tried again while opening waits for it.
constexpr std::chrono::milliseconds LockRetry{100};
// How long a statement of the open library waits for another program's lock.
constexpr int BusyTimeoutMs = 500;

} // namespace

Library::Library(const std::string& path, OpenOptions options) : Library(path, options, nullptr) {}

Library::Library(const std::string& path, OpenOptions options, Opening* opening)
    : m_path(path), m_options(options), m_connection(newConnectionName()), m_openingHere(opening) {
    m_open = open();
    if (!m_open && m_db.isOpen())
        m_db.close();
    m_state = m_open ? State::Open : State::Off;
}

Library::Library(const std::string& path, InBackground, OpenOptions options, ParameterReader reader,
                 std::function<void()> ready)
    : m_path(path), m_options(options), m_connection(newConnectionName()),
      m_parameterReader(std::move(reader)), m_opening(std::make_shared<Opening>()),
      m_context(std::make_unique<QObject>()), m_ready(std::move(ready)) {
    QObject* context = m_context.get();
    m_thread = std::thread(
        [this, path, options, opening = m_opening, reader = m_parameterReader, context] {
            {
                // A library of the thread's own: checked, upgraded, its missing parameters read,
                // and closed again before the library opens its own connection on its thread.
                Library probe(path, options, opening.get());
                if (probe.IsOpen() && reader && !opening->cancel)
                    probe.SetParameterReader(reader);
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
    // The end of the opening that may still be posted goes with the object it was posted to.
    m_context.reset();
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
// performances already kept are read when the program sets its reader (SetParameterReader):
// the library itself does not know the editor's names.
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
    const bool done = (from >= 1 || run(Schema)) && (from >= 2 || run(SchemaVersion2)) &&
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
    if (m_writing)
        return work();
    // A file that could only be read may be writable now: it is opened again first.
    if (m_reopenBeforeWrite && !Reconnect()) {
        m_writeProblem = m_problem;
        return false;
    }
    lastFailure = {};
    if (!m_db.transaction()) {
        noteFailure(m_db.lastError());
        m_writeProblem = lastFailure.text;
        return false;
    }
    m_writing = true;
    bool done = false;
    try {
        done = work();
    } catch (...) {
        m_writing = false;
        m_db.rollback();
        m_parameterNames.clear();
        throw;
    }
    m_writing = false;
    if (done && m_db.commit())
        return true;
    if (done)
        noteFailure(m_db.lastError());
    m_writeProblem = lastFailure.text.empty() ? lastErrorText(m_db) : lastFailure.text;
    m_reopenBeforeWrite = (lastFailure.code & 0xFF) == SqliteReadOnly;
    m_db.rollback();
    // Names stored in what was rolled back are not in the file: they are looked up again.
    m_parameterNames.clear();
    return false;
}

bool Library::Reconnect() {
    if (m_state == State::Opening)
        return false;
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    m_parameterNames.clear();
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
    Statement insert(m_db, performance ? "INSERT INTO sightings (performance, at, source, "
                                         "source_text, slot) VALUES (?, ?, ?, ?, ?)"
                                       : "INSERT INTO sightings (utility, at, source, "
                                         "source_text, slot) VALUES (?, ?, ?, ?, ?)");
    insert.bind(QVariant::fromValue<qlonglong>(id))
        .bind(QVariant::fromValue<qlonglong>(now(when)))
        .bind(static_cast<int>(source))
        .bind(text(sourceText))
        .bind(slot);
    return insert.run() ? id : 0;
}

std::int64_t Library::RecordPerformance(const cs1x::TPerformanceImage& image, Source source,
                                        const std::string& sourceText, int slot,
                                        std::int64_t when) {
    if (!m_open)
        return 0;
    const PerformanceData data = DataOf(image);
    const std::string hash = ContentHash(data);
    std::int64_t id = 0;
    {
        Statement find(m_db, "SELECT id FROM performances WHERE hash = ?");
        find.bind(text(hash));
        if (find.run() && find.next())
            id = find.value(0).toLongLong();
    }
    if (id == 0) {
        Statement insert(
            m_db, "INSERT INTO performances (hash, name, category, data) VALUES (?, ?, ?, ?)");
        insert.bind(text(hash))
            .bind(text(PerformanceName(image)))
            .bind(text(PerformanceCategory(image)))
            .bind(bytesOf(data));
        if (!insert.run())
            return 0;
        id = insert.lastId();
        storeParameters(id, image);
    }
    return insertSighting("performance", id, source, sourceText, slot, when);
}

std::int64_t Library::RecordUtility(const cs1x::TUtilityImage& image, Source source,
                                    const std::string& sourceText, std::int64_t when) {
    if (!m_open)
        return 0;
    const auto data = std::span(image).subspan(BlockHeaderSize, cs1x::UtilityDataSize);
    const std::string hash = ContentHash(data);
    std::int64_t id = 0;
    {
        Statement find(m_db, "SELECT id FROM utilities WHERE hash = ?");
        find.bind(text(hash));
        if (find.run() && find.next())
            id = find.value(0).toLongLong();
    }
    if (id == 0) {
        Statement insert(m_db, "INSERT INTO utilities (hash, data) VALUES (?, ?)");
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
    Statement insert(m_db, "INSERT INTO banks (at, source, source_text) VALUES (?, ?, ?)");
    insert.bind(QVariant::fromValue<qlonglong>(now(when)))
        .bind(static_cast<int>(source))
        .bind(text(sourceText));
    if (!insert.run())
        return 0;
    const std::int64_t bank = insert.lastId();
    int position = 0;
    for (const auto& [slot, performance] : entries) {
        Statement entry(m_db, "INSERT INTO bank_slots (bank, position, slot, performance) "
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
    Statement find(m_db, "SELECT p.data FROM sightings s JOIN performances p ON p.id = "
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
        Statement find(m_db, "SELECT s.performance FROM sightings s WHERE s.slot = ? AND "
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
        Statement insert(m_db,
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
        Statement insert(m_db,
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
    Statement find(m_db, "SELECT id, at, target, bank, path, contents FROM overwrites WHERE "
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
    Statement update(m_db, "UPDATE overwrites SET undone = 1 WHERE id = ?");
    update.bind(QVariant::fromValue<qlonglong>(overwriteId));
    update.run();
}

// Reading ---------------------------------------------------------------------------------------

namespace {
std::int64_t count(QSqlDatabase& db, bool open, const char* sql) {
    if (!open)
        return 0;
    Statement query(db, sql);
    return query.run() && query.next() ? query.value(0).toLongLong() : 0;
}
} // namespace

std::int64_t Library::PerformanceCount() {
    return count(m_db, m_open, "SELECT COUNT(*) FROM performances");
}
std::int64_t Library::UtilityCount() {
    return count(m_db, m_open, "SELECT COUNT(*) FROM utilities");
}
std::int64_t Library::BankCount() {
    return count(m_db, m_open, "SELECT COUNT(*) FROM banks");
}

std::int64_t Library::parameterNameId(const std::string& name) {
    if (const auto known = m_parameterNames.find(name); known != m_parameterNames.end())
        return known->second;
    {
        Statement find(m_db, "SELECT id FROM parameter_names WHERE name = ?");
        find.bind(text(name));
        if (find.run() && find.next())
            return m_parameterNames[name] = find.value(0).toLongLong();
    }
    Statement insert(m_db, "INSERT INTO parameter_names (name) VALUES (?)");
    insert.bind(text(name));
    if (!insert.run())
        return 0;
    return m_parameterNames[name] = insert.lastId();
}

bool Library::storeParameters(std::int64_t id, const cs1x::TPerformanceImage& image) {
    if (!m_parameterReader)
        return false;
    std::vector<ShownValue> values;
    try {
        values = m_parameterReader(image);
    } catch (const std::exception&) {
        // A performance the editor cannot show is kept all the same, only not searchable.
        return false;
    }
    // One statement prepared for all of them: some 200 rows a performance.
    QSqlQuery insert(m_db);
    if (!insert.prepare(QStringLiteral("INSERT OR IGNORE INTO parameters (name, value, number, "
                                       "performance) VALUES (?, ?, ?, ?)")))
        return false;
    for (const ShownValue& v : values) {
        const std::int64_t name = parameterNameId(v.name);
        if (name == 0)
            return false;
        const std::optional<double> number = shownNumber(v.value);
        insert.bindValue(0, QVariant::fromValue<qlonglong>(name));
        insert.bindValue(1, text(v.value));
        insert.bindValue(2, number ? QVariant(*number) : QVariant(QMetaType(QMetaType::Double)));
        insert.bindValue(3, QVariant::fromValue<qlonglong>(id));
        if (!insert.exec())
            return false;
    }
    Statement mark(m_db, "UPDATE performances SET parameters_read = 1 WHERE id = ?");
    mark.bind(QVariant::fromValue<qlonglong>(id));
    return mark.run();
}

void Library::SetParameterReader(ParameterReader reader) {
    m_parameterReader = std::move(reader);
    if (!m_open || !m_parameterReader)
        return;
    std::vector<std::int64_t> missing;
    {
        Statement find(m_db, "SELECT id FROM performances WHERE parameters_read = 0 ORDER BY id");
        if (!find.run())
            return;
        while (find.next())
            missing.push_back(find.value(0).toLongLong());
    }
    InTransaction([&] {
        for (std::int64_t id : missing) {
            // An opening that is given up (the program ends) stops here; the rest are read
            // the next time.
            if (m_openingHere && m_openingHere->cancel)
                break;
            if (auto entry = Performance(id))
                storeParameters(id, ImageOf(entry->data));
        }
    });
}

std::vector<Sighting> Library::SightingsOf(std::int64_t performanceId) {
    std::vector<Sighting> found;
    if (!m_open)
        return found;
    Statement query(m_db, "SELECT at, source, source_text, slot FROM sightings WHERE "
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
constexpr const char* EntryColumns =
    "SELECT p.id, p.hash, p.name, p.category, p.data, s.at, s.source, s.source_text FROM "
    "performances p LEFT JOIN sightings s ON s.id = (SELECT id FROM sightings WHERE performance "
    "= p.id ORDER BY at DESC, id DESC LIMIT 1) ";

PerformanceEntry entryOf(const Statement& q) {
    PerformanceEntry e;
    e.id = q.value(0).toLongLong();
    e.hash = q.value(1).toString().toStdString();
    e.name = q.value(2).toString().toStdString();
    e.category = q.value(3).toString().toStdString();
    const QByteArray bytes = q.value(4).toByteArray();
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
    Statement query(m_db, (std::string(EntryColumns) + "WHERE p.id = ?").c_str());
    query.bind(QVariant::fromValue<qlonglong>(id));
    if (!query.run() || !query.next())
        return std::nullopt;
    return entryOf(query);
}

std::optional<PerformanceEntry> Library::PerformanceByHash(const std::string& hash) {
    if (!m_open)
        return std::nullopt;
    Statement query(m_db, (std::string(EntryColumns) + "WHERE p.hash = ?").c_str());
    query.bind(text(hash));
    if (!query.run() || !query.next())
        return std::nullopt;
    return entryOf(query);
}

std::vector<std::pair<int, std::int64_t>> Library::BankSlots(std::int64_t bankId) {
    std::vector<std::pair<int, std::int64_t>> entries;
    if (!m_open)
        return entries;
    Statement query(m_db, "SELECT slot, performance FROM bank_slots WHERE bank = ? ORDER BY "
                          "position");
    query.bind(QVariant::fromValue<qlonglong>(bankId));
    if (!query.run())
        return entries;
    while (query.next())
        entries.emplace_back(query.value(0).toInt(), query.value(1).toLongLong());
    return entries;
}

std::vector<std::int64_t>
Library::FindPerformances(const Query& q, std::span<const ParameterCondition> parameters) {
    std::vector<std::int64_t> ids;
    if (!m_open)
        return ids;
    // One fixed statement: every part of the filter is a bound value, an unused part matches
    // everything. LIKE's own wildcards in the text are escaped, so they match themselves.
    QString pattern = text(q.text);
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    // Each parameter condition adds one fixed clause (chosen by its operator, never by the
    // user's text); its name and value are bound like the rest.
    std::string sql =
        "SELECT p.id, MAX(s.at) AS latest FROM performances p JOIN sightings s ON s.performance "
        "= p.id WHERE (? = 0 OR s.source = ?) AND (? = 0 OR s.at >= ?) AND (? = 0 OR s.at <= ?) "
        "AND (p.name LIKE ? ESCAPE '\\' OR p.category LIKE ? ESCAPE '\\' OR s.source_text LIKE "
        "? ESCAPE '\\')";
    using Op = ParameterCondition::Op;
    for (const ParameterCondition& c : parameters) {
        const char* test = "";
        switch (c.op) {
        case Op::Equal:
            test = c.numeric ? "number = ?" : "value = ?";
            break;
        case Op::NotEqual:
            test = c.numeric ? "(number IS NULL OR number <> ?)" : "value <> ?";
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
        sql += std::string(" AND p.id IN (SELECT performance FROM parameters WHERE name = (SELECT "
                           "id FROM parameter_names WHERE name = ?) AND ") +
               test + ")";
    }
    sql += " GROUP BY p.id ORDER BY latest DESC, p.id DESC";
    Statement query(m_db, sql.c_str());
    query.bind(q.source)
        .bind(q.source)
        .bind(QVariant::fromValue<qlonglong>(q.since))
        .bind(QVariant::fromValue<qlonglong>(q.since))
        .bind(QVariant::fromValue<qlonglong>(q.until))
        .bind(QVariant::fromValue<qlonglong>(q.until))
        .bind(pattern)
        .bind(pattern)
        .bind(pattern);
    for (const ParameterCondition& c : parameters) {
        query.bind(text(c.name));
        if (c.numeric || (c.op != Op::Equal && c.op != Op::NotEqual))
            query.bind(c.number);
        else
            query.bind(text(c.value));
    }
    if (!query.run())
        return ids;
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    return ids;
}

std::vector<std::vector<std::int64_t>> Library::SameNameDifferentContent() {
    std::vector<std::vector<std::int64_t>> groups;
    if (!m_open)
        return groups;
    Statement query(m_db, "SELECT name, id FROM performances WHERE name IN (SELECT name FROM "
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
    Statement query(m_db, "SELECT id, data FROM performances ORDER BY id");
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
