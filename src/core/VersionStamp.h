#pragma once
// The program's version stamp as the about box stores it, and the commit the program was built
// from. The about box, the splash window and the command line's --version show the same texts.

#include <string>

namespace core {

inline constexpr const char* StampVersion = "V1.22a";
inline constexpr const char* StampDate = "04/09/97";
inline constexpr const char* StampTime = "23:25:49";
inline constexpr int StampVersionCount = 19;

// The commit of the sources the program was built from ("unknown" for a build outside git).
std::string buildCommit();

} // namespace core
