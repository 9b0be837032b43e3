// The system's text for an errno value, as strerror gives it.
#pragma once

#include <string>

namespace dxfcut {

// Thread-safe where strerror is not.
std::string SystemReason(int error_number);

}  // namespace dxfcut
