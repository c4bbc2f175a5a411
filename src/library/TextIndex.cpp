#include "library/TextIndex.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace library {
namespace {

// As SQLite's LIKE compares: ASCII letters without their case, every other byte as it is.
void fold(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

} // namespace

bool TextIndex::Refresh(QSqlDatabase& db) {
    // The times grow, so what was seen at or after the latest time read is all that can be
    // new, besides performances stored since (with a clock set back, at an earlier time);
    // rows read before at that very time are recognised and skipped. Each part is read through
    // its own index: in one condition SQLite would read every row. The texts come as their
    // bytes (UTF-8), as LIKE compares them, with no conversion.
    std::vector<Entry> read;
    const auto readRows = [&](const QString& sql, std::int64_t from) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            return false;
        query.addBindValue(QVariant::fromValue<qlonglong>(from));
        if (!query.exec())
            return false;
        while (query.next()) {
            const QByteArray name = query.value(2).toByteArray();
            const QByteArray category = query.value(3).toByteArray();
            const QByteArray seen = query.value(4).toByteArray();
            Entry e;
            e.id = query.value(0).toLongLong();
            e.lastSeen = query.value(1).toLongLong();
            e.texts.reserve(static_cast<std::size_t>(name.size() + category.size() + seen.size()));
            e.texts.append(name.constData(), static_cast<std::size_t>(name.size()));
            e.texts.append(category.constData(), static_cast<std::size_t>(category.size()));
            e.texts.append(seen.constData(), static_cast<std::size_t>(seen.size()));
            fold(e.texts);
            e.nameEnd = static_cast<std::uint16_t>(std::min<qsizetype>(name.size(), 0xFFFF));
            e.categoryEnd = static_cast<std::uint16_t>(
                std::min<qsizetype>(name.size() + category.size(), 0xFFFF));
            read.push_back(std::move(e));
        }
        return true;
    };
    // By time in steps, each its own statement: a long read would hold off a writer, and the
    // window thread's reads that wait behind it.
    constexpr int Step = 4096;
    for (std::int64_t from = std::max<std::int64_t>(m_seenUpTo, 1);;) {
        const std::size_t before = read.size();
        if (!readRows(QStringLiteral("SELECT id, last_at, CAST(name AS BLOB), CAST(category AS "
                                     "BLOB), CAST(seen_in AS BLOB) FROM performances WHERE "
                                     "last_at >= ? ORDER BY last_at, id LIMIT %1")
                          .arg(Step),
                      from))
            return false;
        if (read.size() - before < static_cast<std::size_t>(Step))
            break;
        // The next step from the last time read (its rows come again and are passed over);
        // a step all of one time (seen together from several copies) is read whole instead.
        if (read.back().lastSeen == read[before].lastSeen) {
            read.resize(before);
            if (!readRows(QStringLiteral("SELECT id, last_at, CAST(name AS BLOB), CAST(category "
                                         "AS BLOB), CAST(seen_in AS BLOB) FROM performances "
                                         "WHERE last_at >= ? ORDER BY last_at, id"),
                          from))
                return false;
            break;
        }
        from = read.back().lastSeen;
    }
    if (m_largestId > 0) {
        const std::size_t byTime = read.size();
        if (!readRows(QStringLiteral("SELECT id, last_at, CAST(name AS BLOB), CAST(category AS "
                                     "BLOB), CAST(seen_in AS BLOB) FROM performances WHERE id > ? "
                                     "AND +last_at > 0"),
                      m_largestId))
            return false;
        if (read.size() > byTime)
            std::sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) {
                return a.lastSeen != b.lastSeen ? a.lastSeen < b.lastSeen : a.id < b.id;
            });
    }
    for (Entry& e : read) {
        if (auto known = m_where.find(e.id); known != m_where.end()) {
            Entry& old = m_entries[known->second];
            if (old.lastSeen == e.lastSeen)
                continue;
            old.id = 0;
            old.texts.clear();
            old.texts.shrink_to_fit();
            ++m_stale;
        }
        m_seenUpTo = std::max(m_seenUpTo, e.lastSeen);
        m_largestId = std::max(m_largestId, e.id);
        m_where[e.id] = m_entries.size();
        m_entries.push_back(std::move(e));
    }
    if (m_stale > m_entries.size() / 2)
        compact();
    return true;
}

void TextIndex::compact() {
    std::erase_if(m_entries, [](const Entry& e) { return e.id == 0; });
    m_where.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_where[m_entries[i].id] = i;
    m_stale = 0;
}

std::vector<std::int64_t> TextIndex::Find(const std::string& text,
                                          const std::vector<bool>* only) const {
    std::string wanted = text;
    fold(wanted);
    std::vector<std::int64_t> ids;
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        if (e->id == 0)
            continue;
        if (only && (static_cast<std::size_t>(e->id) >= only->size() ||
                     !(*only)[static_cast<std::size_t>(e->id)]))
            continue;
        if (!wanted.empty()) {
            // Each text on its own, so no match runs from one into the next.
            const std::string_view all(e->texts);
            const std::string_view name = all.substr(0, e->nameEnd);
            const std::string_view category = all.substr(e->nameEnd, e->categoryEnd - e->nameEnd);
            const std::string_view seen = all.substr(e->categoryEnd);
            bool found = name.find(wanted) != std::string_view::npos ||
                         category.find(wanted) != std::string_view::npos;
            // The texts seen from are kept as "\ntext\n" one after another.
            for (std::size_t at = 0; !found && at < seen.size();) {
                const std::size_t start = at + 1;
                const std::size_t end = seen.find('\n', start);
                const std::string_view one =
                    seen.substr(start, (end == std::string_view::npos ? seen.size() : end) - start);
                found = one.find(wanted) != std::string_view::npos;
                at = end == std::string_view::npos ? seen.size() : end + 1;
            }
            if (!found)
                continue;
        }
        ids.push_back(e->id);
    }
    return ids;
}

} // namespace library
