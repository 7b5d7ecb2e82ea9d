/*
 * Starts outside tools with their output going to a log, and turns that log into an error message
 * when one fails. It also works out how many tools may run side by side from the memory and
 * processors of the machine.
 */
#include "launcher/toolchain/tool_runner.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/text.h"

namespace loader {
namespace {

constexpr int64_t kGibibyte = int64_t{1} << 30;
constexpr int64_t kReservedGibibytes = 2;
constexpr int64_t kMaxJobs = 32;
// Less than one object of the game takes.
constexpr uint64_t kNearlyFullDiskBytes = uint64_t{64} << 20;

}  // namespace

std::unique_ptr<Tool> RunTool(const ToolCall& call) {
  // The program's own path is the first argument, as is usual for a command line; the call's
  // arguments follow it.
  sarn::ProcessOptions options = {.arguments = {sarn::PathToUtf8(call.program)},
                                  .working_folder = call.working_folder,
                                  .log_file = call.log,
                                  .ends_with_caller = true};
  options.arguments.insert(options.arguments.end(), call.arguments.begin(), call.arguments.end());
  std::optional<sarn::Process> process = sarn::Process::Start(options);
  return process ? std::make_unique<Tool>(std::move(*process)) : nullptr;
}

std::string ReadLogTail(const std::filesystem::path& log, size_t max_bytes) {
  std::ifstream stream(log, std::ios::binary | std::ios::ate);
  // The stream opens at its end, so the position is the size. For a log that cannot be opened it
  // is -1, which the next line treats like an empty one.
  const std::streamoff size = stream.tellg();
  if (size <= 0) return {};
  std::string tail(std::min<uint64_t>(size, max_bytes), '\0');
  // With 2000 bytes and a limit of 800, reading starts at 1200.
  stream.seekg(size - std::ssize(tail)).read(tail.data(), std::ssize(tail));
  tail.resize(stream.gcount());
  // The cut may fall inside a multi-byte character, so the text takes a round trip through wide
  // characters.
  return sarn::ToUtf8(sarn::ToWide(tail));
}

std::string ToolFailureDetails(const Machine& machine, const std::filesystem::path& log,
                               size_t max_bytes, const std::filesystem::path& output_folder) {
  std::string tail = ReadLogTail(log, max_bytes);
  if (!tail.empty()) return tail;
  const std::optional<uint64_t> free = machine.FreeDiskBytes(output_folder);
  if (free && *free < kNearlyFullDiskBytes) {
    return "The disk that holds " + sarn::PrintablePath(output_folder) + " is full.";
  }
  return "Its log " + sarn::PrintablePath(log) + " is empty.";
}

int DefaultJobCount(const Machine& machine) {
  const auto gibibytes = static_cast<int64_t>(machine.AvailableMemoryBytes() / kGibibyte);
  // Signed arithmetic matters here: 1 GiB gives -1, which the clamp raises to one job. With 16 GiB
  // and 12 processors the result is min(14, 12) = 12.
  const int64_t jobs = std::min<int64_t>(gibibytes - kReservedGibibytes, machine.ProcessorCount());
  return static_cast<int>(std::clamp<int64_t>(jobs, 1, kMaxJobs));
}

int JobCount(const Machine& machine) {
  const int jobs = DefaultJobCount(machine);
  const char* setting = std::getenv("SARN_JOBS");
  // Text that does not start with a number gives 0 and so changes nothing. If the default is 12, a
  // setting of 4 gives 4 and one of 20 leaves 12.
  const long wanted = setting ? std::strtol(setting, nullptr, 10) : 0;
  return wanted >= 1 && wanted < jobs ? static_cast<int>(wanted) : jobs;
}

}  // namespace loader
