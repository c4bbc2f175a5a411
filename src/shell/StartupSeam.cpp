/*
 * Keeps one seam for the whole process, created on first use.
 */
#include "shell/StartupSeam.h"

namespace shell {

StartupSeam& startupSeam() {
    static StartupSeam seam;
    return seam;
}

} // namespace shell
