/*
 * Builds the failure from a status code, whose text becomes its message.
 */
#include "smf/ESMF.h"

#include "smf/StatusText.h"

ESMF::ESMF(int code) : platform::Error(statusText(code)), m_code(code) {}
