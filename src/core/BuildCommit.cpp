#include "core/VersionStamp.h"

#include "BuildCommit.h"

namespace core {

std::string buildCommit() {
    return LORIMBEL_BUILD_COMMIT;
}

} // namespace core
