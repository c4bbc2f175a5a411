#pragma once
// Sections of a performance that the Compare window takes from the stored performance into the
// edit buffer: the effects, the arpeggiator, the common part (name, volume, knobs, assigns and
// the controllers) or one layer. Taking a section writes the parameters that differ and sends
// each as the editor's own control would, so the edit history records it as one step and the
// synthesizer follows. Also reads a performance out of a SysEx file for comparing. No widgets.

#include "cs1x/TPerformanceImage.h"
#include "cs1x/params/PerformanceEditor.h"
#include "smf/TTrackEvent.h"

#include <array>
#include <cstddef>
#include <vector>

namespace editor {

enum class Section { Effects, Arpeggiator, Common, Layer1, Layer2, Layer3, Layer4 };
constexpr std::array<Section, 7> AllSections{
    Section::Effects, Section::Arpeggiator, Section::Common, Section::Layer1,
    Section::Layer2,  Section::Layer3,      Section::Layer4};

// The section's name as its button shows it: "Effects", "Arpeggiator", "Common", "Layer 1"...
const char* SectionName(Section section);
// The positions in the edit buffer of the section's parameter bytes.
std::vector<std::size_t> SectionPositions(Section section);
// True when a parameter byte of the section differs between the two performances.
bool SectionDiffers(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b,
                    Section section);

// The section of `source` into the editor's edit buffer: every parameter of the section that
// differs is written and sent with SetCommon, SetCommon2, SetLayer or SetLayer2 as the editor's
// controls send it (two-byte numbers in one message; a changed voice bank sends bank and
// program, a changed variation type its parameters after it, as the synthesizer resets them
// with the type). The layer choice and AllLayers of the editor are kept. Returns the number of
// messages sent.
int TakeSection(PerformanceEditor& editor, const cs1x::TPerformanceImage& source, Section section);

// The performance whose common block is the SysEx event `common` of a file (a line of
// ListFileItems), as the edit buffer holds it: each block copied with CopyBlockFromSMF, a block
// the file lacks at its default.
cs1x::TPerformanceImage PerformanceOfFile(const TTrackEvent* common);

} // namespace editor
