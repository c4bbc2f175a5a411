/*
 * Checks the size of every variable-length list, then writes the whole table file in one forward
 * pass. The name lists get no entry count of their own, so a list of the wrong length would shift
 * all that follows it; this is why checkContent comes before the first write. The order of the
 * statements in writeConstantTables is the file format, and step() notes the position at which
 * each section begins. The caller gets these positions back as the layout.
 */
#include "cs1x/ConstantTablesWriter.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/TBinaryFile.h"

namespace cs1x {

namespace {

void requireSize(const std::vector<std::string>& list, int size, const std::string& what) {
    if (list.size() != static_cast<std::size_t>(size))
        throw ECs1xError(what + " holds " + std::to_string(list.size()) + " entries, not " +
                         std::to_string(size));
}

void checkContent(const ConstantTablesContent& c) {
    for (int k = 0; k < ValueNameListCount; ++k)
        requireSize(c.ValueNameLists[static_cast<std::size_t>(k)],
                    ValueNameListSizes[static_cast<std::size_t>(k)],
                    "value-name list " + std::to_string(k + 1));
    for (int l = 0; l < VoiceListCount; ++l)
        requireSize(c.VoiceNames[static_cast<std::size_t>(l)],
                    l == DrumVoiceList ? DrumVoiceCount : PerformanceCount,
                    "voice list " + std::to_string(l));
    requireSize(c.BaseVoiceNames, PerformanceCount, "the base voice list");
    requireSize(c.ExtraBankVoiceNames, ExtraVoiceCount, "the extra banks");
    requireSize(c.ControllerNames, ControllerNameCount, "the controller names");
    // The names of the extra banks are stored as one run, so the bank sizes must account for all
    // of it. The sum is an int because 354 does not fit in a BYTE.
    int total = 0;
    for (BYTE size : c.ExtraBankSizes)
        total += size;
    if (total != ExtraVoiceCount)
        throw ECs1xError("the extra-bank sizes add up to " + std::to_string(total) + ", not " +
                         std::to_string(ExtraVoiceCount));
}

} // namespace

ConstantTablesLayout writeConstantTables(const ConstantTablesContent& c,
                                         const std::string& fileName) {
    // Comes before the file is opened, so a wrong list throws without touching an existing file.
    checkContent(c);
    ConstantTablesLayout layout;
    TBinaryFile file(fileName, BinaryFileMode::Write);
    // Must be called just before a section's first write. StepStart[0] stays 0, as steps count
    // from 1.
    auto step = [&](int s) { layout.StepStart[static_cast<std::size_t>(s)] = file.Position(); };

    step(1);
    for (const TVariParamSet& set : c.VariParamSets) {
        for (const TVariParam& param : set) {
            file.WriteString(param.Name);
            file.WriteInteger(param.Min);
            file.WriteInteger(param.Max);
            file.WriteByte(param.Display);
        }
    }
    for (int k = 0; k < ValueNameListCount; ++k) {
        // Indexes 0..8 become steps 2..10.
        step(2 + k);
        for (const std::string& name : c.ValueNameLists[static_cast<std::size_t>(k)])
            file.WriteString(name);
    }
    for (int l = 0; l < VoiceListCount; ++l) {
        // The 17 voice lists share three steps: 11 covers lists 0..11, 12 the drum list alone and
        // 13 lists 13..16.
        if (l == 0 || l == DrumVoiceList || l == DrumVoiceList + 1)
            step(l == 0 ? 11 : l == DrumVoiceList ? 12 : 13);
        for (const std::string& name : c.VoiceNames[static_cast<std::size_t>(l)])
            file.WriteString(name);
    }
    step(14);
    file.WriteByteArray(c.ExtraBankSizes);
    step(15);
    file.WriteByteArray(c.ExtraBankPrograms);
    step(16);
    for (const std::string& name : c.BaseVoiceNames)
        file.WriteString(name);
    step(17);
    for (const std::string& name : c.ExtraBankVoiceNames) {
        // Taken before the name is written, so voice 0 begins exactly at StepStart[17].
        layout.ExtraVoiceStart.push_back(file.Position());
        file.WriteString(name);
    }
    step(18);
    for (const std::string& name : c.ControllerNames)
        file.WriteString(name);

    // From here the bank is grouped by block kind, not by performance: the common blocks of all
    // performances come first, then effects, controllers and layers.
    step(19);
    for (const TPerformanceImage& p : c.PresetBank)
        file.WriteBlock(p.Common);
    step(20);
    // The effect image has room for the longer current form; only the user form is stored, 9
    // header bytes + 21 data bytes + 2 = 32.
    for (const TPerformanceImage& p : c.PresetBank)
        file.WriteBlock(std::span<const BYTE>(p.Effect).first(UserEffectImageSize));
    step(21);
    for (const TPerformanceImage& p : c.PresetBank)
        file.WriteBlock(p.Controller);
    step(22);
    // The layers of one performance stay together, before those of the next.
    for (const TPerformanceImage& p : c.PresetBank)
        for (const TLayerImage& layer : p.Layer)
            file.WriteBlock(layer);
    layout.End = file.Position();
    file.Close();
    return layout;
}

} // namespace cs1x
