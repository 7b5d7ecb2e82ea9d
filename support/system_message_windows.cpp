/*
 * Asks Windows for the message and returns it trimmed, as UTF-8.
 */
#include <windows.h>

#include "support/system_message.h"
#include "support/text.h"

namespace sarn {

std::string SystemMessage(uint32_t error) {
  wchar_t* text = nullptr;
  // The system allocates the text, hence LocalFree(); on failure the length is 0 and the message
  // empty.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message(Trim(ToUtf8({text, length})));
  LocalFree(text);
  return message;
}

}  // namespace sarn
