/*
 * Takes the text from the standard library's generic error category.
 */
#include "io/system_reason.h"

#include <system_error>

namespace dxfcut {

std::string SystemReason(int error_number) {
  return std::generic_category().message(error_number);
}

}  // namespace dxfcut
