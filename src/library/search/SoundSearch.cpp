#include "library/search/SoundSearch.h"

#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/PerformanceCompare.h"
#include "cs1x/params/PerformanceEditor.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <set>

namespace library {
namespace {

// A name as it is compared: lower case, letters and digits only ("Cut Off" and "cutoff").
std::string squeezed(const std::string& s) {
    std::string out;
    // The bytes are taken as unsigned char because isalnum and tolower are undefined for negative
    // values, which a plain char can hold for bytes above 127.
    for (unsigned char c : s)
        if (std::isalnum(c))
            out += static_cast<char>(std::tolower(c));
    return out;
}

std::string trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The number a value written in a query stands for ("40", "+12", "-3.5").
std::optional<double> numberOf(const std::string& value) {
    QString t = QString::fromStdString(value).trimmed();
    if (t.startsWith(QLatin1Char('+')))
        t = t.mid(1);
    bool ok = false;
    // QString reads numbers in the C locale, so the decimal sign is a dot whatever the user's
    // settings: "3.5" is a number, "3,5" and "40 ms" are not.
    const double n = t.toDouble(&ok);
    return ok && !t.isEmpty() ? std::optional<double>(n) : std::nullopt;
}

// One spelling of an operator and its meaning. Several spellings may share a meaning; a lone "!"
// has no entry, so Parse reports it as an error.
struct OperatorText {
    const char* text;
    ParameterCondition::Op op;
};
// Two-character operators first, so "<=" is not read as "<" followed by "=".
constexpr OperatorText Operators[] = {
    {"<=", ParameterCondition::Op::LessEqual}, {">=", ParameterCondition::Op::GreaterEqual},
    {"!=", ParameterCondition::Op::NotEqual},  {"<>", ParameterCondition::Op::NotEqual},
    {"==", ParameterCondition::Op::Equal},     {"=", ParameterCondition::Op::Equal},
    {"<", ParameterCondition::Op::Less},       {">", ParameterCondition::Op::Greater},
};

} // namespace

std::vector<ShownValue> SoundParameters(const cs1x::TPerformanceImage& image,
                                        const cs1x::TConstantTables& tables) {
    // The voice names come from the table file: without it no voice can be named.
    const bool loaded =
        !tables.BaseVoiceList.empty() && !tables.Bank44Overlay.empty() &&
        std::none_of(tables.VoiceLists.begin(), tables.VoiceLists.end(),
                     [](const std::vector<std::string>& list) { return list.empty(); });
    // This is a plain runtime_error, not a SoundQueryError, because the query text is not at
    // fault. SoundQueryError derives from it, so a caller telling the two apart must catch
    // SoundQueryError first.
    if (!loaded)
        throw std::runtime_error("The search by sound needs the table file constant.dll, which "
                                 "was not loaded.");
    std::vector<ShownValue> values;
    // The list is a temporary of this loop, so its strings can be moved out through the non-const
    // reference. The page prefix keeps equal names on different Layer pages apart; without it the
    // constructor of SoundQuery would merge them into one.
    for (editor::ShownParameter& p : editor::ShownParameters(image, tables))
        values.push_back({p.page.starts_with("Layer ") ? p.page + " " + p.name : std::move(p.name),
                          std::move(p.value)});
    return values;
}

// The tables are held by reference and checked on each read, not here, so a reader may be made
// before they are loaded.
ParameterReader SoundParameterReader(const cs1x::TConstantTables& tables) {
    return
        [&tables](const cs1x::TPerformanceImage& image) { return SoundParameters(image, tables); };
}

SoundQuery::SoundQuery(const cs1x::TConstantTables& tables) {
    // The variation parameters are named by the type: every type's names are known.
    editor::PerformanceEditor shown;
    shown.Send = nullptr;
    shown.LoadDefaults();
    std::set<std::string> seen;
    for (int type = 0; type < editor::VariationTypeCount; ++type) {
        // Each type starts from a fresh copy of the defaults, so the change for one type cannot
        // carry over into the next.
        cs1x::TPerformanceImage image = shown.EditBuffer;
        editor::applyChange(image.Effect, editor::variationTypeChange(type));
        for (const ShownValue& v : SoundParameters(image, tables))
            if (seen.insert(v.name).second)
                m_names.push_back(v.name);
    }
}

// The exact pass comes first so that a name also contained in longer ones can still be chosen:
// with "Pan" and "Layer 1 Pan" both known, "pan" gives "Pan" instead of an ambiguity error.
std::string SoundQuery::ParameterName(const std::string& words) const {
    const std::string wanted = squeezed(words);
    // Words made only of punctuation squeeze to nothing and count as missing too. Past this check
    // at least one part is left for the search below, which would otherwise accept every name.
    if (wanted.empty())
        throw SoundQueryError("A parameter name is missing.");
    for (const std::string& name : m_names)
        if (squeezed(name) == wanted)
            return name;
    // Else every word, in order, somewhere in the name: "layer 1 cutoff" is "Layer 1 Filter
    // Cut Off".
    std::vector<std::string> parts;
    for (const QString& w : QString::fromStdString(words).split(
             QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (const std::string s = squeezed(w.toStdString()); !s.empty())
            parts.push_back(s);
    std::vector<std::string> candidates;
    for (const std::string& name : m_names) {
        const std::string s = squeezed(name);
        std::size_t at = 0;
        bool all = true;
        for (const std::string& part : parts) {
            // Searching from the end of the previous part keeps the words in order and apart. In
            // "layer1filtercutoff", "layer" ends at 5, "1" at 6 and "cutoff" at 18, so the name
            // matches; "cutoff layer" fails because nothing follows 18. A part may be a piece of a
            // word, so "cut" is found as well.
            const std::size_t found = s.find(part, at);
            if (found == std::string::npos) {
                all = false;
                break;
            }
            at = found + part.size();
        }
        if (all)
            candidates.push_back(name);
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        throw SoundQueryError("No parameter is called " + quoted(trimmed(words)) + ".");
    std::string list;
    constexpr std::size_t Shown = 5;
    // The message stays short: with seven candidates it lists five and adds "and 2 more".
    for (std::size_t i = 0; i < std::min(Shown, candidates.size()); ++i)
        list += (i ? ", " : "") + candidates[i];
    if (candidates.size() > Shown)
        list += " and " + std::to_string(candidates.size() - Shown) + " more";
    throw SoundQueryError(quoted(trimmed(words)) + " could be several parameters: " + list + ".");
}

// All or nothing: the first clause that cannot be read throws, and no conditions are returned.
std::vector<ParameterCondition> SoundQuery::Parse(const std::string& text) const {
    std::vector<ParameterCondition> conditions;
    // "and" joins only with white space on both sides, so a word such as "band" stays whole, while
    // ";" needs none. The split comes before any clause is read, so a value containing " and " is
    // cut there as well.
    static const QRegularExpression joins(QStringLiteral("\\s+and\\s+|;"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : QString::fromStdString(text).split(joins, Qt::SkipEmptyParts)) {
        const std::string clause = part.trimmed().toStdString();
        // SkipEmptyParts leaves parts holding only spaces, as between the semicolons of "a = 1; ;
        // b = 2"; they are dropped here.
        if (clause.empty())
            continue;
        ParameterCondition c;
        const std::size_t at = clause.find_first_of("<>=!");
        if (at == std::string::npos) {
            // "arpeggiator on": anything but Off (the arpeggiator's Hold plays it too).
            const std::size_t space = clause.find_last_of(" \t");
            const std::string last =
                space == std::string::npos ? "" : squeezed(clause.substr(space));
            if (last != "on" && last != "off")
                throw SoundQueryError("Not understood: " + quoted(clause) +
                                      ". Write a parameter, an operator and a value, as in "
                                      "\"layer 1 cutoff < 40\", or a parameter and on or off.");
            c.name = ParameterName(clause.substr(0, space));
            c.op = last == "on" ? ParameterCondition::Op::NotEqual : ParameterCondition::Op::Equal;
            c.value = "Off";
            conditions.push_back(std::move(c));
            continue;
        }
        // The operator must begin at the first operator character. In "level <= 40" that is
        // position 6; "<=" is found first, so the name is what precedes 6 and the value starts at
        // 8.
        const OperatorText* op = nullptr;
        for (const OperatorText& o : Operators)
            if (clause.compare(at, std::char_traits<char>::length(o.text), o.text) == 0) {
                op = &o;
                break;
            }
        if (!op)
            throw SoundQueryError("Not understood: " + quoted(clause) +
                                  ". The operators are = != < <= > >=.");
        const std::size_t length = std::char_traits<char>::length(op->text);
        const std::string name = trimmed(clause.substr(0, at));
        const std::string value = trimmed(clause.substr(at + length));
        if (name.empty())
            throw SoundQueryError("Not understood: " + quoted(clause) +
                                  ". A parameter name is missing before " + op->text + ".");
        if (value.empty())
            throw SoundQueryError("Not understood: " + quoted(clause) +
                                  ". A value is missing after " + op->text + ".");
        // Catches chained conditions such as "1 < level < 5" and also swapped operators: "level =>
        // 40" is read as "=" with the value "> 40" and refused here.
        if (value.find_first_of("<>=!") != std::string::npos)
            throw SoundQueryError("Not understood: " + quoted(clause) +
                                  ". One operator to a condition; join conditions with \"and\".");
        c.name = ParameterName(name);
        c.op = op->op;
        c.value = value;
        const std::optional<double> number = numberOf(value);
        // Only = and != may take a text value, as in "variation type = Delay L,C,R"; the ordering
        // operators need a number.
        const bool ordering =
            c.op != ParameterCondition::Op::Equal && c.op != ParameterCondition::Op::NotEqual;
        if (ordering && !number)
            throw SoundQueryError("Not understood: " + quoted(clause) + ". " + quoted(value) +
                                  " is not a number.");
        c.numeric = number.has_value();
        // The 0 is a filler for text values, so number means something only while numeric is true.
        c.number = number.value_or(0);
        conditions.push_back(std::move(c));
    }
    return conditions;
}

} // namespace library
