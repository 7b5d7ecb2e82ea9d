/*
 * Holds the parts of process handling that need no system call: quoting, moving ownership, and
 * Wait(), which repeats WaitFor() until it has set the exit code.
 */
#include <string_view>
#include <utility>

#include "support/process.h"

namespace sarn {
namespace {

// Backslashes are literal except before a quote, where each pair stands for one.
void AppendQuoted(std::string& line, std::string_view argument) {
  line += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    // The backslashes before the quote are already in the line; as many again double them, and one
    // more escapes the quote.
    if (c == '"') line.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    line += c;
  }
  // Doubled as well, or the last one would escape the closing quote.
  line.append(backslashes, '\\');
  line += '"';
}

}  // namespace

std::string JoinCommandLine(std::span<const std::string> arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // An empty argument needs its quotes, or it would vanish from the line.
    if (argument.empty() || argument.find_first_of(" \t\"") != argument.npos) {
      AppendQuoted(line, argument);
    } else {
      line += argument;
    }
  }
  return line;
}

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      group_(std::exchange(other.group_, 0)),
      exit_code_(other.exit_code_) {}

Process& Process::operator=(Process&& other) noexcept {
  // The program held until now passes to the other object, whose destructor releases it.
  std::swap(handle_, other.handle_);
  std::swap(group_, other.group_);
  std::swap(exit_code_, other.exit_code_);
  return *this;
}

int Process::Wait() {
  while (!WaitFor(std::chrono::hours(1))) continue;
  return *exit_code_;
}

}  // namespace sarn
