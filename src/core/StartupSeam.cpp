#include "core/StartupSeam.h"

namespace core {

StartupSeam& startupSeam() {
    static StartupSeam seam;
    return seam;
}

} // namespace core
