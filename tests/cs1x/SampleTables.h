#pragma once
// Test helpers: a table-file content with a recognisable entry everywhere, and a scratch
// directory that is removed with its files.

#include "cs1x/ConstantTablesWriter.h"

#include <filesystem>
#include <string>

namespace testsupport {

// Every name says where it stands ("v3.17" is entry 17 of voice list 3); extra bank b holds
// b voices for b = 1..25 (325 voices), bank 26 the rest (29 voices), banks 27..44 none.
cs1x::ConstantTablesContent sampleContent();

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
