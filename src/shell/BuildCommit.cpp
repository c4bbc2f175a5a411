/*
 * Hands out the build's LORIMBEL_BUILD_COMMIT macro as a std::string.
 */
#include "shell/VersionStamp.h"

#include "BuildCommit.h"

namespace shell {

std::string buildCommit() {
    return LORIMBEL_BUILD_COMMIT;
}

} // namespace shell
