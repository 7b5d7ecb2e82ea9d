/*
 * Takes the text from the C++ library's generic category, which describes errno values.
 */
#include <system_error>

#include "support/system_message.h"

namespace sarn {

std::string SystemMessage(uint32_t error) {
  return std::generic_category().message(static_cast<int>(error));
}

}  // namespace sarn
