#pragma once
// The search by sound: the parameters of a performance as the editor names and shows them
// (the editor's own tables and display rules, so a query reads like the editor's pages), and
// the query text on them: "variation type = Delay L,C,R and layer 1 cutoff < 40 and
// arpeggiator on". Conditions are joined by "and" or ";"; each is a parameter, an operator
// (= != < <= > >=) and a value, or a parameter followed by "on" or "off".

#include "cs1x/TConstantTables.h"
#include "library/Library.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace library {

// The parameters of `image` with their full names: the page's name before those of a Layer
// page ("Layer 2 Filter Cut Off"); the others are named as the editor lists them.
std::vector<ShownValue> SoundParameters(const cs1x::TPerformanceImage& image,
                                        const cs1x::TConstantTables& tables);
// A reader for Library::SetParameterReader. `tables` must outlive it.
ParameterReader SoundParameterReader(const cs1x::TConstantTables& tables);

// A query that cannot be read; the message names what was not understood.
class SoundQueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SoundQuery {
public:
    // Learns every parameter name the editor can show, the variation parameters of every type
    // among them. `tables` must outlive it.
    explicit SoundQuery(const cs1x::TConstantTables& tables);

    // The conditions of `text` (none for an empty text). Throws SoundQueryError.
    std::vector<ParameterCondition> Parse(const std::string& text) const;
    // The full name `words` stand for: the name written without spaces and case, else the one
    // name holding all the words in order. Throws SoundQueryError when none or several do.
    std::string ParameterName(const std::string& words) const;
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

} // namespace library
