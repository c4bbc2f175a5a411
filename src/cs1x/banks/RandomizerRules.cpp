#include "cs1x/banks/RandomizerRules.h"

#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/LayerRules.h"
#include "cs1x/params/PerformanceEditor.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace banktools {

const std::array<const char*, BoxCount> BoxNames{
    "CBLayer1", "CBLayer2", "CBLayer3",    "CBLayer4",    "CBMain", "CBArp",  "CBMW",
    "CBPitch",  "CBPorta",  "CBRev",       "CBCho",       "CBVari", "CBAss1", "CBAss2",
    "CBScene",  "CBBank",   "CBIncludeXG", "CBIncludeFX", "CBLFO",  "CBAdd",  "CBFC",
    "CBPan",    "CBVol",    "CBTune",      "CBFilter",    "CBAEG",  "CBFEG",  "CBPEG",
};

RandomizerOptions RandomizerOptions::Initial() {
    RandomizerOptions options;
    for (int b = 0; b < BoxCount; ++b)
        options.ticked[std::size_t(b)] = b < int(Box::Add);
    options.mode = ApplyMode::Leave;
    return options;
}

std::string OptionsText(const RandomizerOptions& options) {
    std::string text;
    for (bool ticked : options.ticked)
        text += ticked ? '1' : '0';
    text += options.mode == ApplyMode::Leave ? '1' : '0';
    return text;
}

RandomizerOptions OptionsFromText(const std::string& text, RandomizerOptions options) {
    if (text.empty())
        return options;
    const std::size_t boxes = std::min<std::size_t>(text.size(), BoxCount);
    for (std::size_t b = 0; b < boxes; ++b)
        options.ticked[b] = text[b] == '1';
    options.mode =
        text.size() <= BoxCount || text[BoxCount] == '1' ? ApplyMode::Leave : ApplyMode::SetCurrent;
    return options;
}

bool BoxEnabled(const RandomizerOptions& options, Box box) {
    const int b = int(box);
    if (box == Box::IncludeXG || box == Box::IncludeFX)
        return options[Box::Main] && options[Box::Bank];
    if (b > int(Box::Main) && b < int(Box::Add))
        return options[Box::Main];
    if (b > int(Box::Add))
        return options[Box::Add];
    return true;
}

UniformRandom::UniformRandom()
    : SeedSource([] {
          return std::uint64_t(std::chrono::system_clock::now().time_since_epoch() /
                               std::chrono::nanoseconds(1));
      }) {
    seedFromClock();
}

void UniformRandom::seed(std::uint64_t value) {
    m_engine.seed(value);
}

void UniformRandom::seedFromClock() {
    seed(SeedSource ? SeedSource() : 0);
}

double UniformRandom::next() {
    // The top 53 bits as a fraction: always below 1, unlike a rounded division.
    return double(m_engine() >> 11) * 0x1.0p-53;
}

int UniformRandom::rnd(int lo, int hi) {
    if (hi < lo)
        std::swap(lo, hi);
    const int drawn = lo + int(next() * double(hi - lo + 1));
    return std::min(drawn, hi);
}

namespace {

constexpr BYTE NameAddress = 0x00;
constexpr int NameLength = 8;
constexpr BYTE LayerSwitchAddress = 0x16;
constexpr int MaxProgramDraws = 1001;

BYTE* bytesOf(cs1x::TPerformanceImage& image) {
    return reinterpret_cast<BYTE*>(&image);
}
const BYTE* bytesOf(const cs1x::TPerformanceImage& image) {
    return reinterpret_cast<const BYTE*>(&image);
}

// A two-byte number's high and low seven bits.
BYTE high7(int value) {
    return BYTE(std::clamp(value, 0, 16383) / 128);
}
BYTE low7(int value) {
    return BYTE(std::clamp(value, 0, 16383) % 128);
}

// A voice list line names a voice unless it is an empty slot, "nnn: --".
bool namesVoice(const std::vector<std::string>& lines, int program) {
    if (program < 0 || std::size_t(program) >= lines.size())
        return false;
    const std::string& line = lines[std::size_t(program)];
    return line.size() <= 5 || line[5] != '-';
}

} // namespace

// Writes into the target and copies from the current performance, for the chosen layers.
struct RandomizerRules::Writer {
    const RandomizerOptions& options;
    cs1x::TPerformanceImage& target;
    const cs1x::TPerformanceImage& current;
    // Unticked groups take the current performance's values.
    bool copyUnticked;
    UniformRandom& random;
    std::vector<int> layers;

    void common(BYTE address, int value) {
        if (auto offset = editor::CommonOffset(address))
            bytesOf(target)[*offset] = BYTE(value);
    }
    void layer(int l, BYTE address, int value) {
        if (auto offset = editor::LayerOffset(l, address))
            bytesOf(target)[*offset] = BYTE(value);
    }
    void copyCommon(BYTE first, BYTE last) {
        for (int a = first; a <= last; ++a)
            if (auto offset = editor::CommonOffset(BYTE(a)))
                bytesOf(target)[*offset] = bytesOf(current)[*offset];
    }
    void copyLayer(BYTE first, BYTE last) {
        for (int l : layers)
            for (int a = first; a <= last; ++a)
                if (auto offset = editor::LayerOffset(l, BYTE(a)))
                    bytesOf(target)[*offset] = bytesOf(current)[*offset];
    }
    // A separate value for each chosen layer, layer 1 first.
    void eachLayer(BYTE address, int lo, int hi) {
        for (int l : layers)
            layer(l, address, random.rnd(lo, hi));
    }
    void commonDraw(BYTE address, int lo, int hi) { common(address, random.rnd(lo, hi)); }
    // The group of `box`: drawn when it is ticked, otherwise copied when unticked groups are.
    template <typename Draw, typename Copy> void group(Box box, Draw draw, Copy copy) {
        if (options[box])
            draw();
        else if (copyUnticked)
            copy();
    }
};

void RandomizerRules::RandomizeTarget(const RandomizerOptions& options,
                                      cs1x::TPerformanceImage& target,
                                      const cs1x::TPerformanceImage& current, bool intoBankSlot) {
    Writer w{options,  target, current, intoBankSlot && options.mode == ApplyMode::SetCurrent,
             m_random, {}};
    for (int l = 1; l <= cs1x::LayerCount; ++l)
        if (options[Box(int(Box::Layer1) + l - 1)])
            w.layers.push_back(l);
    if (options[Box::Main])
        mainGroups(w);
    if (options[Box::Add])
        additionalGroups(w);
}

void RandomizerRules::mainGroups(Writer& w) {
    UniformRandom& r = m_random;
    w.group(
        Box::Arp,
        [&] {
            const int tempo = r.rnd(1, 201);
            w.common(0x29, tempo / 128);
            w.common(0x2A, tempo % 128);
            // Types 0..23 only: the bass lines and the sweep and pulse lines are left out.
            w.commonDraw(0x2B, 0, 23);
            w.commonDraw(0x2C, 0, 9);
            w.commonDraw(0x2D, 1, 5);
        },
        [&] { w.copyCommon(0x29, 0x2D); });
    w.group(
        Box::MW,
        [&] {
            for (BYTE a : {0x50, 0x51, 0x52})
                w.commonDraw(a, 0, 127);
        },
        [&] { w.copyCommon(0x50, 0x52); });
    w.group(
        Box::Pitch, [&] { w.commonDraw(0x53, 40, 88); }, [&] { w.copyCommon(0x53, 0x53); });
    w.group(
        Box::Porta,
        [&] {
            w.commonDraw(0x57, 0, 1);
            w.commonDraw(0x58, 0, 127);
        },
        [&] { w.copyCommon(0x57, 0x58); });
    w.group(
        Box::Rev,
        [&] {
            const editor::EffectType& type =
                editor::ReverbTypes[std::size_t(r.rnd(0, editor::ReverbTypeCount - 1))];
            w.common(editor::ReverbTypeAddress, type.Msb);
            w.common(editor::ReverbTypeAddress + 1, type.Lsb);
            w.eachLayer(0x0E, 0, 127);
        },
        [&] {
            w.copyCommon(0x30, 0x31);
            w.copyLayer(0x0E, 0x0E);
        });
    w.group(
        Box::Cho,
        [&] {
            const editor::EffectType& type =
                editor::ChorusTypes[std::size_t(r.rnd(0, editor::ChorusTypeCount - 1))];
            w.common(editor::ChorusTypeAddress, type.Msb);
            w.common(editor::ChorusTypeAddress + 1, type.Lsb);
            w.eachLayer(0x0D, 0, 127);
        },
        [&] {
            w.copyCommon(0x32, 0x33);
            w.copyLayer(0x0D, 0x0D);
        });
    w.group(
        Box::Vari,
        [&] {
            // Never "No Effect" (entry 0).
            const int v = r.rnd(1, editor::VariationTypeCount - 1);
            const editor::VariationType& type = editor::VariationTypes[std::size_t(v)];
            w.common(editor::VariationTypeAddress, type.Msb);
            w.common(editor::VariationTypeAddress + 1, type.Lsb);
            for (int tag : editor::VariationTags) {
                const cs1x::TVariParam& record = editor::variationRecord(m_tables, v, tag);
                const int value =
                    editor::isEmptyParameter(record) ? 0 : r.rnd(record.Min, record.Max);
                const BYTE address = editor::variationParamAddress(tag);
                w.common(address, high7(value));
                w.common(BYTE(address + 1), low7(value));
            }
            // The variation send of each chosen layer is switched on with 1, not the mixer's
            // full 127.
            for (int l : w.layers)
                w.layer(l, 0x0F, 1);
        },
        [&] { w.copyCommon(0x34, 0x41); });
    w.group(
        Box::Ass1, [&] { w.commonDraw(0x28, 0, 16); }, [&] { w.copyCommon(0x28, 0x28); });
    w.group(
        Box::Ass2,
        [&] {
            for (int p = 1; p <= 4; ++p) {
                w.commonDraw(BYTE(0x1C + 2 * (p - 1)), 0, 3);
                w.commonDraw(BYTE(0x1D + 2 * (p - 1)), 0, 29);
                w.commonDraw(BYTE(0x23 + p), 32, 96);
            }
        },
        [&] { w.copyCommon(0x1C, 0x27); });
    w.group(
        Box::Scene,
        [&] {
            for (int a = 0x0A; a <= 0x15; ++a)
                w.commonDraw(BYTE(a), 0, 127);
        },
        [&] { w.copyCommon(0x0A, 0x15); });
    w.group(
        Box::Bank,
        [&] {
            for (int l : w.layers) {
                const int entry = DrawBankEntry(w.options);
                const editor::BankEntry& bank = editor::BankEntries()[std::size_t(entry)];
                w.layer(l, editor::VoiceMsbAddress, bank.msb);
                w.layer(l, editor::VoiceLsbAddress, bank.lsb);
                w.layer(l, editor::ProgramAddress, DrawProgram(entry));
            }
        },
        [&] { w.copyLayer(0x00, 0x02); });
    w.group(
        Box::LFO,
        [&] {
            w.eachLayer(0x10, 0, 2);
            w.eachLayer(0x1E, 1, 127);
            w.eachLayer(0x1F, 0, 3);
            w.eachLayer(0x20, 33, 95);
            w.eachLayer(0x21, 0, 127);
            w.eachLayer(0x22, 49, 79);
        },
        [&] {
            w.copyLayer(0x10, 0x10);
            w.copyLayer(0x1E, 0x22);
        });

    for (int l : w.layers) {
        w.layer(l, editor::MonoAddress, 1); // poly
        w.layer(l, LayerSwitchAddress, 1);
    }
    for (int i = 0; i < NameLength; ++i)
        w.common(BYTE(NameAddress + i), RandomName[i]);
    w.common(editor::CategoryAddress, 0);
}

void RandomizerRules::additionalGroups(Writer& w) {
    w.group(
        Box::FC,
        [&] {
            for (BYTE a : {0x43, 0x54, 0x56})
                w.commonDraw(a, 0, 127);
        },
        [&] {
            for (BYTE a : {0x43, 0x54, 0x56})
                w.copyCommon(a, a);
        });
    w.group(
        Box::Pan, [&] { w.eachLayer(0x0A, 0, 127); }, [&] { w.copyLayer(0x0A, 0x0A); });
    w.group(
        Box::Vol, [&] { w.eachLayer(0x07, 1, 127); }, [&] { w.copyLayer(0x07, 0x07); });
    w.group(
        Box::Tune,
        [&] {
            w.eachLayer(0x04, 40, 88);
            // The detune is split into 4-bit halves.
            for (int l : w.layers) {
                const int detune = m_random.rnd(0, 255);
                w.layer(l, 0x05, detune / 16);
                w.layer(l, 0x06, detune % 16);
            }
        },
        [&] { w.copyLayer(0x04, 0x06); });
    w.group(
        Box::Filter,
        [&] {
            w.eachLayer(0x11, 0, 127);
            w.eachLayer(0x12, 0, 127);
        },
        [&] { w.copyLayer(0x11, 0x12); });
    w.group(
        Box::AEG,
        [&] {
            for (BYTE a : {0x13, 0x14, 0x15, 0x1D})
                w.eachLayer(a, 1, 127);
        },
        [&] {
            w.copyLayer(0x13, 0x15);
            w.copyLayer(0x1D, 0x1D);
        });
    w.group(
        Box::FEG,
        [&] {
            for (int a = 0x23; a <= 0x26; ++a)
                w.eachLayer(BYTE(a), 1, 127);
        },
        [&] { w.copyLayer(0x23, 0x26); });
    w.group(
        Box::PEG,
        [&] {
            for (BYTE a : {0x17, 0x18, 0x19, 0x1A, 0x27, 0x28})
                w.eachLayer(a, 1, 127);
        },
        [&] {
            w.copyLayer(0x17, 0x1A);
            w.copyLayer(0x27, 0x28);
        });
}

int RandomizerRules::DrawBankEntry(const RandomizerOptions& options) {
    const bool xg = options[Box::IncludeXG];
    const bool fx = options[Box::IncludeFX];
    // 0..16 the preset banks, 17 "XG000", 61 "SFX".
    if (xg && fx) {
        const int e = m_random.rnd(0, 18);
        return e == 18 ? editor::SFXEntry : e;
    }
    if (xg)
        return m_random.rnd(0, editor::FirstXGEntry);
    if (fx) {
        const int e = m_random.rnd(0, 17);
        return e == 17 ? editor::SFXEntry : e;
    }
    return m_random.rnd(0, editor::FirstXGEntry - 1);
}

int RandomizerRules::DrawProgram(int entry) {
    if (entry == cs1x::DrumVoiceList)
        return m_random.rnd(0, cs1x::DrumVoiceCount - 1);
    // The banks without empty slots, and the XG banks.
    if (entry == 0 || entry == 4 || entry == 8 ||
        (entry >= editor::FirstXGEntry && entry < editor::SFXEntry))
        return m_random.rnd(0, 127);
    const std::vector<std::string>& lines = entry == editor::SFXEntry
                                                ? m_tables.Bank44Overlay
                                                : m_tables.VoiceLists.at(std::size_t(entry));
    int program = 0;
    for (int draw = 0; draw < MaxProgramDraws; ++draw) {
        program = m_random.rnd(0, 127);
        if (ProcessEvents)
            ProcessEvents();
        if (namesVoice(lines, program))
            break;
    }
    return program;
}

} // namespace banktools
