#pragma once
// The randomizer's rules without widgets: which parameters each check box covers, the range
// each one is drawn from, what an unticked group does under the two apply modes, the check
// boxes as one settings text, and the random bank. The window TRandomizer shows the boxes and
// asks; everything it changes in a performance is done here.

#include "cs1x/TConstantTables.h"
#include "cs1x/TPerformanceImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace banktools {

// The check boxes in the order of the settings text.
enum class Box {
    Layer1,
    Layer2,
    Layer3,
    Layer4,
    Main,
    Arp,
    MW,
    Pitch,
    Porta,
    Rev,
    Cho,
    Vari,
    Ass1,
    Ass2,
    Scene,
    Bank,
    IncludeXG,
    IncludeFX,
    LFO,
    Add,
    FC,
    Pan,
    Vol,
    Tune,
    Filter,
    AEG,
    FEG,
    PEG,
};
constexpr int BoxCount = 28;
// The name of each box's control, in the order above: "CBLayer1" .. "CBPEG".
extern const std::array<const char*, BoxCount> BoxNames;

// What Create Bank does with the parameters of an unticked group.
enum class ApplyMode {
    Leave,      // they stay as they are in each slot
    SetCurrent, // they are set to the current performance's
};

// The state of every check box and of the apply mode.
struct RandomizerOptions {
    std::array<bool, BoxCount> ticked{};
    ApplyMode mode = ApplyMode::Leave;

    bool operator[](Box box) const { return ticked[static_cast<std::size_t>(box)]; }
    bool& operator[](Box box) { return ticked[static_cast<std::size_t>(box)]; }
    bool operator==(const RandomizerOptions&) const = default;

    // The boxes as the window starts: the layers, "Main Parameters" and its groups ticked,
    // "Additional Parameters" and its groups unticked, unchecked parameters left untouched.
    static RandomizerOptions Initial();
};

// The settings text: 28 characters "0"/"1" for the boxes in order, then "1" when unchecked
// parameters are left untouched.
std::string OptionsText(const RandomizerOptions& options);
// `options` with the text applied: each of the first 28 characters present ticks its box when
// it is "1" and unticks it otherwise; unchecked parameters are left untouched unless a 29th
// character other than "1" is there. An empty text changes nothing.
RandomizerOptions OptionsFromText(const std::string& text, RandomizerOptions options);
// Whether a box can be clicked: the groups of each part only while the part's box is ticked,
// the two XG boxes only while "Bank / Program" can be and is ticked.
bool BoxEnabled(const RandomizerOptions& options, Box box);

// Uniform numbers in [0, 1) from a seeded generator. Seeding from the clock takes the seed
// from SeedSource, which tests replace to make the draws repeatable.
class UniformRandom {
public:
    UniformRandom();
    void seed(std::uint64_t value);
    // A new seed from SeedSource (by default the system clock in nanoseconds).
    void seedFromClock();
    double next();
    // A whole number from lo to hi, each equally likely: lo + the integer part of
    // r x (hi - lo + 1). A range given upside down is taken the right way round.
    int rnd(int lo, int hi);

    std::function<std::uint64_t()> SeedSource;

private:
    std::mt19937_64 m_engine;
};

// Item of a performance that Target names: a user-bank slot 0..127, or the current one.
constexpr int CurrentTarget = 128;

class RandomizerRules {
public:
    // `tables` and `random` must outlive the rules.
    RandomizerRules(const cs1x::TConstantTables& tables, UniformRandom& random)
        : m_tables(tables), m_random(random) {}

    // Randomizes `target` with the ticked groups. A group whose box is unticked is left as it
    // is, or, when `target` is a bank slot (`intoBankSlot`) and the mode is SetCurrent, takes
    // the values of `current`, the current performance.
    void RandomizeTarget(const RandomizerOptions& options, cs1x::TPerformanceImage& target,
                         const cs1x::TPerformanceImage& current, bool intoBankSlot);

    // Bank entry 0..16, 17 ("XG000") or 61 ("SFX") of the layer page's bank list, as the two
    // XG boxes allow.
    int DrawBankEntry(const RandomizerOptions& options);
    // A program of bank entry `entry`. For a bank with empty slots a program is drawn again,
    // up to 1001 times, until it names a voice; the last one drawn is taken.
    int DrawProgram(int entry);

    // Run after each draw of a program, so the window stays alive during a long search.
    std::function<void()> ProcessEvents;

private:
    struct Writer;
    void mainGroups(Writer& w);
    void additionalGroups(Writer& w);

    const cs1x::TConstantTables& m_tables;
    UniformRandom& m_random;
};

// The name every randomized performance gets.
inline constexpr const char* RandomName = "Random  ";

} // namespace banktools
