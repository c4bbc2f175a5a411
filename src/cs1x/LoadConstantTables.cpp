/*
 * Finds the table file on disk and reads it front to back into a TConstantTables. The file carries
 * no section marks, so the order and sizes of the reads are the format: one field too many or too
 * few shifts everything after it. The tables are assembled in a local object and moved to the
 * caller's as the last step, so a load that throws leaves the caller's tables as they were.
 */
#include "cs1x/LoadConstantTables.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/TBinaryFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cs1x {

TConstantTables ConstantTables;

namespace {

// The message thrown by findConstantTables spells this name out again, so the two have to change
// together.
constexpr const char* TableFileName = "constant.dll";

std::string cut(std::string text, std::size_t length) {
    if (text.size() > length)
        text.resize(length);
    return text;
}

std::string numberedLine(int number, const std::string& text) {
    return threeDigits(number) + ":" + text;
}

// The value lists the program itself knows (10..15).
const std::array<std::vector<std::string>, 6> BuiltInValueLists = {{
    {"L", "R", "L&R"},
    {"S-H", "L-H", "Rdm", "Rvs", "Plt", "Spr"},
    {"TypeA", "TypeB"},
    {"Mono", "Stereo"},
    {"L<->R", "L->R", "L<-R", "Lturn", "Rturn", "L/R"},
    {"Off", "Stack", "Combo", "Tube"},
}};

// Variation type 0..43 -> the parameter set that describes it. Set 2 describes no type.
constexpr std::array<BYTE, VariationTypeCount> VariationTypeSets = {
    22, 1,  1,  1,  1,  1,  1,  1,  1,  3,  4,  5,  6,  7,  7,  8,  8,  9,  9,  9,  10, 10,
    10, 10, 10, 10, 10, 10, 11, 11, 11, 12, 13, 14, 15, 16, 16, 17, 17, 18, 19, 20, 21, 22};

// The file groups the presets by kind of block: the common blocks of all 128 performances, then
// their effects, controllers and layers. Each group is read in one piece and dealt out by offset.
void readPresetBlocks(TBinaryFile& file, TConstantTables& tables, std::int32_t& errorCode) {
    std::vector<BYTE> block;
    auto readInto = [&](std::int32_t code, std::size_t size) {
        errorCode = code;
        block.assign(size * PerformanceCount, 0);
        file.ReadBlock(block);
    };
    readInto(517, CommonImageSize);
    for (std::size_t p = 0; p < PerformanceCount; ++p)
        std::copy_n(block.begin() + p * CommonImageSize, CommonImageSize,
                    tables.PresetBank[p].Common.begin());
    readInto(518, UserEffectImageSize);
    for (std::size_t p = 0; p < PerformanceCount; ++p) {
        // The file supplies only the first 32 bytes of the effect image; whatever lies beyond them
        // is zero.
        tables.PresetBank[p].Effect.fill(0);
        std::copy_n(block.begin() + p * UserEffectImageSize, UserEffectImageSize,
                    tables.PresetBank[p].Effect.begin());
    }
    readInto(519, ControllerImageSize);
    for (std::size_t p = 0; p < PerformanceCount; ++p)
        std::copy_n(block.begin() + p * ControllerImageSize, ControllerImageSize,
                    tables.PresetBank[p].Controller.begin());
    readInto(520, LayerCount * LayerImageSize);
    // The four layers of one performance lie together: layer index 2 of performance index 1 starts
    // at (1 * 4 + 2) * 52 = 312.
    for (std::size_t p = 0; p < PerformanceCount; ++p)
        for (std::size_t l = 0; l < LayerCount; ++l)
            std::copy_n(block.begin() + (p * LayerCount + l) * LayerImageSize, LayerImageSize,
                        tables.PresetBank[p].Layer[l].begin());
}

} // namespace

std::vector<std::string> constantTablesDirectories() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current directory stands in. With /opt/x/bin/prog running,
    // the result is /opt/x/bin and /opt/x/share/lorimbel; the .. is resolved in the text alone, so
    // that directory need not exist.
    const std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    return {dir.string(), (dir / ".." / "share" / "lorimbel").lexically_normal().string()};
}

std::string findConstantTables(const std::vector<std::string>& directories) {
    for (const std::string& dir : directories) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / TableFileName;
        std::error_code ec;
        // With the error_code overload, a candidate that cannot be examined counts as a miss and
        // the search goes on instead of ending in a filesystem exception.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.string();
    }
    throw ECs1xError("'constant.dll' not found.");
}

void LoadConstantTables(TConstantTables& tables, const std::string& fileName,
                        std::int32_t& errorCode) {
    TConstantTables t;
    std::array<std::vector<std::string>, ValueNameListCount> valueNames;
    {
        // Opening already compares the stored length with the file's size. errorCode still has the
        // caller's value here, so a failure to open carries no step code.
        TBinaryFile file(fileName, BinaryFileMode::Read);

        errorCode = 501;
        for (TVariParamSet& set : t.VariParamSets) {
            for (TVariParam& param : set) {
                param.Name = cut(file.ReadString(), VariNameLength);
                param.Min = file.ReadInteger();
                param.Max = file.ReadInteger();
                param.Display = file.ReadByte();
            }
        }

        for (int k = 0; k < ValueNameListCount; ++k) {
            errorCode = 502 + k;
            for (int i = 0; i < ValueNameListSizes[static_cast<std::size_t>(k)]; ++i)
                valueNames[static_cast<std::size_t>(k)].push_back(
                    cut(file.ReadString(), ValueNameLength));
        }

        errorCode = 550;
        for (int list = 0; list < VoiceListCount; ++list) {
            const int lines = list == DrumVoiceList ? DrumVoiceCount : PerformanceCount;
            for (int i = 0; i < lines; ++i)
                t.VoiceLists[static_cast<std::size_t>(list)].push_back(
                    numberedLine(i + 1, file.ReadString()));
        }

        errorCode = 512;
        file.ReadByteArray(t.ExtraBankSizes);
        errorCode = 513;
        file.ReadByteArray(t.ExtraBankPrograms);

        errorCode = 560;
        for (int i = 0; i < PerformanceCount; ++i)
            t.BaseVoiceList.push_back(numberedLine(i + 1, file.ReadString()));

        // The voices of the extra banks follow one another; the sizes say where each bank
        // ends. A bank of size 0 gets no voice.
        errorCode = 570;
        std::size_t bank = 0;
        int n = -1;
        for (int i = 128; i < 128 + ExtraVoiceCount; ++i) {
            errorCode = 6000 + i;
            ++n;
            // n is the voice's place within its bank; it starts at -1 because it is raised before
            // this test. With sizes 2, 0, 3 the third voice arrives with n = 2, passes over bank 1
            // and becomes the first voice of bank 2.
            while (n >= t.ExtraBankSizes[bank]) {
                n = 0;
                // The bank is raised and checked before the loop condition reads the next size, so
                // the index stays inside the table. The throw means that the sizes add up to fewer
                // than ExtraVoiceCount voices.
                if (++bank >= ExtraBankCount)
                    throw ECs1xError("Corrupt constant.dll (x:" + std::to_string(i) + ")");
            }
            t.ExtraBanks[bank].push_back(
                {file.ReadString(), t.ExtraBankPrograms[static_cast<std::size_t>(i - 128)]});
        }

        errorCode = 590;
        for (int l = 0; l < ControllerNameCount; ++l) {
            const std::string name = file.ReadString();
            t.ControllerNames.push_back(threeDigits(l) + (name.empty() ? ": --" : ": " + name));
        }

        readPresetBlocks(file, t, errorCode);
        file.Close();
    }

    errorCode = 530;
    t.VariationTypeMap = VariationTypeSets;
    errorCode = 540;
    // Entry 0 is not filled: the file's lists start at 1 and the built-in ones follow them.
    for (int k = 0; k < ValueNameListCount; ++k)
        t.ValueLists[static_cast<std::size_t>(k + 1)] = valueNames[static_cast<std::size_t>(k)];
    errorCode = 541;
    for (std::size_t k = 0; k < BuiltInValueLists.size(); ++k)
        t.ValueLists[ValueNameListCount + 1 + k] = BuiltInValueLists[k];

    errorCode = 580;
    for (int i = 0; i < PerformanceCount; ++i)
        t.Bank44Overlay.push_back(threeDigits(i + 1) + ": --");
    const auto& sfx = t.ExtraBanks[ExtraBankCount - 1];
    for (std::size_t l = 0; l < sfx.size(); ++l) {
        // Bank number and result are both one-based here, hence p - 1 for the list index.
        const int p = t.GetExtraBankNr(ExtraBankCount, static_cast<int>(l));
        t.Bank44Overlay[static_cast<std::size_t>(p - 1)] = numberedLine(p, sfx[l].Name);
    }

    tables = std::move(t);
}

void LoadConstantTables(std::int32_t& errorCode) {
    LoadConstantTables(ConstantTables, findConstantTables(constantTablesDirectories()), errorCode);
}

} // namespace cs1x
