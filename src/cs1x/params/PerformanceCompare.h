#pragma once
// The comparison of the edit buffer with a stored performance: every parameter of a
// performance by its page and name as the editor shows them, with its value in the editor's
// own display units, and the list of those that differ. It also keeps the snapshot taken with
// "Remember for compare" and which of the two versions the synthesizer plays. No widgets.

#include "cs1x/TConstantTables.h"
#include "cs1x/TPerformanceImage.h"

#include <optional>
#include <string>
#include <vector>

namespace editor {

// One parameter as the editor shows it.
struct ShownParameter {
    std::string page;
    std::string name;
    std::string value;
};

// Every parameter of `image`, page by page in the order the pages show them: Common, Mixer,
// Knobs, Layer 1..4. Real numbers take `decimalPoint`.
std::vector<ShownParameter> ShownParameters(const cs1x::TPerformanceImage& image,
                                            const cs1x::TConstantTables& tables,
                                            const std::string& decimalPoint = ".");

// A parameter whose shown value differs, with the value in each performance.
struct ParameterDifference {
    std::string page;
    std::string name;
    std::string edited;
    std::string stored;
    bool operator==(const ParameterDifference&) const = default;
};

// The parameters of the edit buffer that show another value in the stored performance. A
// variation parameter is named as the edited performance's type names it (the stored one's when
// the edited type has no such parameter).
std::vector<ParameterDifference> CompareParameters(const cs1x::TPerformanceImage& edited,
                                                   const cs1x::TPerformanceImage& stored,
                                                   const cs1x::TConstantTables& tables,
                                                   const std::string& decimalPoint = ".");

// What the comparison compares against, and which version the synthesizer plays.
class PerformanceCompare {
public:
    // "Remember for compare": a copy of the edit buffer as it is now.
    void Remember(const cs1x::TPerformanceImage& editBuffer) { m_remembered = editBuffer; }
    const std::optional<cs1x::TPerformanceImage>& Remembered() const { return m_remembered; }

    // The synthesizer's edit buffer holds the stored performance instead of the edited one.
    bool PlayingStored() const { return m_playingStored; }
    // A swap: the version now to be sent to the synthesizer's edit buffer.
    enum class Version { Edited, Stored };
    Version Swap() {
        m_playingStored = !m_playingStored;
        return m_playingStored ? Version::Stored : Version::Edited;
    }
    // The synthesizer plays the edit buffer again (sent, or the comparison ended).
    void PlayingEdited() { m_playingStored = false; }

private:
    std::optional<cs1x::TPerformanceImage> m_remembered;
    bool m_playingStored = false;
};

} // namespace editor
