/*
 * Turns a folder of text tables into one Tables value. The readers share a pattern: TsvTable
 * checks the form of the file and the range of numbers, a row's key columns choose the place it
 * fills, a second row for that place is refused, and gaps are dealt with after the last row. Rows
 * may therefore stand in any order. Names are appended to the content's lists, which must start
 * out empty. The voice lists are read before the performances, whose layers are switched on only
 * where the voice is known. The first fault throws, so no half-filled Tables is returned.
 */
#include "TableReader.h"

#include "PerformanceBuilder.h"
#include "TsvTable.h"

#include "cs1x/PerformanceData.h"

#include <cstring>
#include <map>
#include <optional>

namespace mkconstant {

using namespace cs1x;

namespace {

// The text of a voice whose name no source gives: the line then reads "nnn: --".
const std::string UnknownName = " --";
// The Name of a parameter slot a variation type does not have.
const std::string NoParameter(20, ' ');

std::string path(const std::string& directory, const char* file) {
    return directory + "/" + file;
}

// The range check before the call lets 16..19 through, and they are refused here: 15 and 20 pass,
// 17 does not.
bool validDisplay(int display) {
    return (display >= 0 && display <= 15) || (display >= 20 && display <= 27);
}

void readVariationParams(const std::string& dir, ConstantTablesContent& c) {
    TsvTable t(path(dir, "variation_params.tsv"),
               {"set", "param", "name", "min", "max", "display", "xg_set"});
    std::array<std::array<bool, VariParamCount>, VariParamSetCount> seen{};
    for (const auto& row : t.rows()) {
        const int set = t.number(row, 0, 1, VariParamSetCount);
        const int param = t.number(row, 1, 1, VariParamCount);
        // A reference into the grid, so setting `once` below marks this parameter for the search
        // for gaps at the end.
        bool& once = seen[static_cast<std::size_t>(set - 1)][static_cast<std::size_t>(param - 1)];
        if (once)
            throw t.error(row, "parameter " + std::to_string(param) + " of set " +
                                   std::to_string(set) + " is given twice");
        once = true;
        const std::string& name = t.text(row, 2);
        if (name.size() > VariNameLength)
            throw t.error(row, "the name \"" + name + "\" is longer than 22 characters");
        const int display = t.number(row, 5, 0, 27);
        if (!validDisplay(display))
            throw t.error(row, "display " + std::to_string(display) + " is no display kind");
        TVariParam& p =
            c.VariParamSets[static_cast<std::size_t>(set - 1)][static_cast<std::size_t>(param - 1)];
        // A row with an empty name still counts as given; its slot gets twenty blanks instead of
        // an empty text.
        p.Name = name.empty() ? NoParameter : name;
        // number() keeps both limits within a signed 16-bit integer, so the casts change no value.
        p.Min = static_cast<std::int16_t>(t.number(row, 3, -32768, 32767));
        p.Max = static_cast<std::int16_t>(t.number(row, 4, -32768, 32767));
        p.Display = static_cast<BYTE>(display);
    }
    // Duplicates were refused above, so a grid without gaps means one row for each parameter. The
    // message counts from 1 as the table does: s = 0, k = 2 is parameter 3 of set 1.
    for (int s = 0; s < VariParamSetCount; ++s)
        for (int k = 0; k < VariParamCount; ++k)
            if (!seen[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)])
                throw TableError(t.fileName() + ": parameter " + std::to_string(k + 1) +
                                 " of set " + std::to_string(s + 1) + " is missing");
}

void readValueNames(const std::string& dir, ConstantTablesContent& c) {
    TsvTable t(path(dir, "value_names.tsv"), {"list", "index", "name"});
    // The optional tells an entry without a row from one whose name is empty; the count of given
    // entries below depends on that difference.
    std::array<std::vector<std::optional<std::string>>, ValueNameListCount> lists;
    for (int k = 0; k < ValueNameListCount; ++k)
        lists[static_cast<std::size_t>(k)].resize(
            static_cast<std::size_t>(ValueNameListSizes[static_cast<std::size_t>(k)]));
    for (const auto& row : t.rows()) {
        const int list = t.number(row, 0, 1, ValueNameListCount);
        auto& entries = lists[static_cast<std::size_t>(list - 1)];
        // Lists are numbered from 1 but their entries from 0, so the highest index is one below
        // the size.
        const int index = t.number(row, 1, 0, static_cast<int>(entries.size()) - 1);
        const std::string& name = t.text(row, 2);
        if (name.size() > ValueNameLength)
            throw t.error(row, "the value name \"" + name + "\" is longer than 7 characters");
        if (entries[static_cast<std::size_t>(index)])
            throw t.error(row, "entry " + std::to_string(index) + " of list " +
                                   std::to_string(list) + " is given twice");
        entries[static_cast<std::size_t>(index)] = name;
    }
    // A list is given whole or not at all; a list without rows has empty names.
    for (int k = 0; k < ValueNameListCount; ++k) {
        const auto& entries = lists[static_cast<std::size_t>(k)];
        std::size_t given = 0;
        for (const auto& e : entries)
            given += e ? 1 : 0;
        // In a list of 5 entries, 3 given ones throw here, while 0 or 5 go on.
        if (given != 0 && given != entries.size())
            throw TableError(t.fileName() + ": list " + std::to_string(k + 1) + " has " +
                             std::to_string(given) + " of its " + std::to_string(entries.size()) +
                             " entries");
        // The empty text stands in just for a list without rows, as a partly filled one has thrown
        // by now. It is pushed once per entry, so the list keeps its full length.
        for (const auto& e : entries)
            c.ValueNameLists[static_cast<std::size_t>(k)].push_back(e.value_or(""));
    }
}

using VoiceLists = std::array<std::vector<std::optional<std::string>>, VoiceListCount>;

// Serves two readers of the result: the content gets a text for each voice, known or not, while
// the returned lists keep unknown voices empty, so that readPerformances can leave their layers
// off.
VoiceLists readPerformanceVoices(const std::string& dir, ConstantTablesContent& c) {
    TsvTable t(path(dir, "performance_voices.tsv"), {"list", "number", "name"});
    VoiceLists lists;
    // The drum list has a length of its own. The sizes set here are also the upper limit for the
    // voice number in the rows below.
    for (int l = 0; l < VoiceListCount; ++l)
        lists[static_cast<std::size_t>(l)].resize(l == DrumVoiceList ? DrumVoiceCount
                                                                     : PerformanceCount);
    for (const auto& row : t.rows()) {
        const int list = t.number(row, 0, 0, VoiceListCount - 1);
        auto& entries = lists[static_cast<std::size_t>(list)];
        const int number = t.number(row, 1, 1, static_cast<int>(entries.size()));
        const std::string& name = t.text(row, 2);
        if (name.empty() || name.size() > 255)
            throw t.error(row, "a voice name has 1..255 characters");
        auto& entry = entries[static_cast<std::size_t>(number - 1)];
        if (entry)
            throw t.error(row, "voice " + std::to_string(number) + " of list " +
                                   std::to_string(list) + " is given twice");
        entry = name;
    }
    // A missing voice is no fault here, unlike gaps in most of the other tables: it gets
    // UnknownName in the content.
    for (std::size_t l = 0; l < lists.size(); ++l)
        for (const auto& e : lists[l])
            c.VoiceNames[l].push_back(e.value_or(UnknownName));
    return lists;
}

// Joins two tables: the first gives each extra bank its MSB/LSB pair, the second names voices by
// that pair, and bankOf leads from one to the other.
void readXgVoices(const std::string& dir, ConstantTablesContent& c) {
    TsvTable banks(path(dir, "extra_banks.tsv"), {"bank", "msb", "lsb"});
    std::map<std::pair<int, int>, int> bankOf; // (msb, lsb) -> extra bank 1..44, base 0
    // Entered before the rows are read, so a row that claims 0/0 for an extra bank fails as a
    // duplicate.
    bankOf[{0, 0}] = 0;
    std::array<bool, ExtraBankCount> seen{};
    for (const auto& row : banks.rows()) {
        const int bank = banks.number(row, 0, 1, ExtraBankCount);
        const int msb = banks.number(row, 1, 0, 127);
        const int lsb = banks.number(row, 2, 0, 127);
        // emplace() leaves an existing pair as it is and returns false, so this catches both a
        // repeated bank number and a second bank with the same MSB/LSB.
        if (seen[static_cast<std::size_t>(bank - 1)] ||
            !bankOf.emplace(std::pair{msb, lsb}, bank).second)
            throw banks.error(row,
                              "bank " + std::to_string(bank) + " or its MSB/LSB is given twice");
        seen[static_cast<std::size_t>(bank - 1)] = true;
    }
    for (std::size_t b = 0; b < seen.size(); ++b)
        if (!seen[b])
            throw TableError(banks.fileName() + ": extra bank " + std::to_string(b + 1) +
                             " is missing");

    TsvTable t(path(dir, "xg_voices.tsv"), {"msb", "lsb", "number", "name"});
    // Bank 0 is the base list; banks 1..44 the extra banks, each by program number.
    std::array<std::map<int, std::string>, ExtraBankCount + 1> voices;
    for (const auto& row : t.rows()) {
        const int msb = t.number(row, 0, 0, 127);
        const int lsb = t.number(row, 1, 0, 127);
        // Number 128 is accepted in bank 0/0 alone; in the extra banks the highest is 127.
        const int number = t.number(row, 2, 1, 127 + (msb == 0 && lsb == 0 ? 1 : 0));
        const auto bank = bankOf.find({msb, lsb});
        if (bank == bankOf.end())
            throw t.error(row, "bank " + std::to_string(msb) + "/" + std::to_string(lsb) +
                                   " is not in extra_banks.tsv");
        const std::string& name = t.text(row, 3);
        // The map refuses a second voice with the same number and keeps the voices sorted by
        // number, which the loops below rely on for their order.
        if (!voices[static_cast<std::size_t>(bank->second)]
                 .emplace(number, name.empty() ? UnknownName : name)
                 .second)
            throw t.error(row, "voice " + std::to_string(number) + " of bank " +
                                   std::to_string(msb) + "/" + std::to_string(lsb) +
                                   " is given twice");
    }
    // Numbers are distinct and lie in 1..128, so 128 voices mean that none is missing. The name of
    // voice n then lands at index n - 1.
    if (voices[0].size() != PerformanceCount)
        throw TableError(t.fileName() + ": bank 0/0 holds " + std::to_string(voices[0].size()) +
                         " voices, not 128");
    for (const auto& [number, name] : voices[0])
        c.BaseVoiceNames.push_back(name);
    // `k` runs on across the banks, as programs and names are stored in one row with no mark
    // between banks; the sizes tell where a bank begins. If bank 1 has 3 voices and bank 2 has 2,
    // bank 2 takes entries 3 and 4.
    std::size_t k = 0;
    for (int b = 1; b <= ExtraBankCount; ++b) {
        const auto& bank = voices[static_cast<std::size_t>(b)];
        // The size is stored in one byte. A bank without voices is accepted and gets size 0.
        if (bank.size() > 255)
            throw TableError(t.fileName() + ": extra bank " + std::to_string(b) +
                             " holds more than 255 voices");
        c.ExtraBankSizes[static_cast<std::size_t>(b - 1)] = static_cast<BYTE>(bank.size());
        for (const auto& [number, name] : bank) {
            // Voices beyond the end of the array are not stored but still counted, so the error
            // below can report the full total.
            if (k < c.ExtraBankPrograms.size())
                c.ExtraBankPrograms[k] = static_cast<BYTE>(number);
            ++k;
            c.ExtraBankVoiceNames.push_back(name);
        }
    }
    // The total must match exactly: too few voices are refused as well as too many.
    if (k != ExtraVoiceCount)
        throw TableError(t.fileName() + ": the extra banks hold " + std::to_string(k) +
                         " voices; the table file holds exactly " +
                         std::to_string(ExtraVoiceCount));
}

void readControllers(const std::string& dir, ConstantTablesContent& c) {
    TsvTable t(path(dir, "controllers.tsv"), {"cc", "name"});
    // A row with an empty name counts as given; a controller without a row stays unset and is
    // reported below.
    std::array<std::optional<std::string>, ControllerNameCount> names;
    for (const auto& row : t.rows()) {
        const int cc = t.number(row, 0, 0, ControllerNameCount - 1);
        if (names[static_cast<std::size_t>(cc)])
            throw t.error(row, "controller " + std::to_string(cc) + " is given twice");
        names[static_cast<std::size_t>(cc)] = t.text(row, 1);
    }
    for (std::size_t cc = 0; cc < names.size(); ++cc) {
        if (!names[cc])
            throw TableError(t.fileName() + ": controller " + std::to_string(cc) + " is missing");
        c.ControllerNames.push_back(*names[cc]);
    }
}

// The position in CategoryAbbrev is the value that goes into the performance. The code must match
// exactly, upper and lower case included.
int categoryIndex(const TsvTable& t, const TsvTable::Row& row, const std::string& code) {
    for (std::size_t i = 0; i < CategoryAbbrev.size(); ++i)
        if (code == CategoryAbbrev[i])
            return static_cast<int>(i);
    throw t.error(row, "\"" + code + "\" is no category");
}

// Layer L of performance n plays voice (63, firstLsb + L - 1, n) where that voice is known.
TBank readPerformances(const std::string& file, const VoiceLists& voices, int firstLsb) {
    TsvTable t(file, {"number", "category", "name"});
    TBank bank{};
    std::array<bool, PerformanceCount> seen{};
    for (const auto& row : t.rows()) {
        const int number = t.number(row, 0, 1, PerformanceCount);
        if (seen[static_cast<std::size_t>(number - 1)])
            throw t.error(row, "performance " + std::to_string(number) + " is given twice");
        seen[static_cast<std::size_t>(number - 1)] = true;
        const int category = categoryIndex(t, row, t.text(row, 1));
        const std::string& name = t.text(row, 2);
        if (name.size() > NameLength)
            throw t.error(row, "the name \"" + name + "\" is longer than 8 characters");
        std::array<std::optional<LayerVoice>, LayerCount> layers;
        for (int l = 0; l < LayerCount; ++l) {
            // The list number doubles as the voice's LSB. With firstLsb 4, layer 3 (l = 2) of
            // performance 10 looks at entry 9 of list 6 and, if that is known, plays voice 63/6/9.
            const auto lsb = static_cast<std::size_t>(firstLsb + l);
            const auto& list = voices[lsb];
            // The size is tested first because the lists need not be equally long. A layer whose
            // voice is not found keeps an empty optional, which buildPerformance turns into a
            // layer switched off.
            if (static_cast<std::size_t>(number - 1) < list.size() &&
                list[static_cast<std::size_t>(number - 1)])
                layers[static_cast<std::size_t>(l)] =
                    LayerVoice{0x3F, static_cast<BYTE>(lsb), static_cast<BYTE>(number - 1)};
        }
        // The table counts performances from 1, the bank and the dump address from 0.
        bank[static_cast<std::size_t>(number - 1)] =
            buildPerformance(number - 1, name, category, layers);
    }
    // Without this check a performance left out of the table would stay an image of zeros, without
    // header or checksum.
    for (std::size_t n = 0; n < seen.size(); ++n)
        if (!seen[n])
            throw TableError(t.fileName() + ": performance " + std::to_string(n + 1) +
                             " is missing");
    return bank;
}

} // namespace

Tables readTables(const std::string& directory) {
    Tables tables;
    ConstantTablesContent& c = tables.content;
    readVariationParams(directory, c);
    readValueNames(directory, c);
    // Kept for both calls of readPerformances below, so it has to be read before them.
    const VoiceLists voices = readPerformanceVoices(directory, c);
    readXgVoices(directory, c);
    readControllers(directory, c);
    // The presets take their layers from voice lists 0..3, the user performances from lists 4..7.
    c.PresetBank = readPerformances(path(directory, "preset_performances.tsv"), voices, 0);
    tables.factoryUserBank =
        readPerformances(path(directory, "user_performances_factory.tsv"), voices, 4);
    return tables;
}

} // namespace mkconstant
