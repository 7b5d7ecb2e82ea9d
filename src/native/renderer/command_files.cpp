#include "native/renderer/command_files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>

#include "base/paths.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr const char* kDumpRequest = "dump_request";
constexpr const char* kMenuToggle = "menu_toggle";
constexpr const char* kMenuSet = "menu_set";
constexpr const char* kDiagMode = "diag_mode";

constexpr uint64_t kFramesBetweenLooks = 64;
constexpr std::chrono::milliseconds kWatchInterval(500);

// Deletes the file and gives its text, which is empty when it cannot be read.
std::optional<std::string> Consume(const char* name) {
  const std::filesystem::path path = LogPath(name);
  if (!FileExists(path)) return std::nullopt;
  std::string text = ReadFileText(path).value_or("");
  RemoveFile(path);
  return text;
}

}  // namespace

CommandFiles::CommandFiles(Actions actions)
    : actions_(std::move(actions)),
      watcher_("sarn commands", [this](std::stop_token stop) { Watch(stop); }) {}

void CommandFiles::Watch(std::stop_token stop) {
  const std::array paths = {LogPath(kDumpRequest), LogPath(kMenuToggle), LogPath(kMenuSet),
                            LogPath(kDiagMode)};
  do {
    if (std::ranges::any_of(paths, FileExists)) seen_.Raise();
  } while (SleepFor(stop, kWatchInterval));
}

void CommandFiles::Process(uint64_t guest_frame) {
  if (guest_frame % kFramesBetweenLooks != 0 || !seen_.Take()) return;
  if (Consume(kDumpRequest)) actions_.request_dump();
  if (Consume(kMenuToggle)) actions_.toggle_menu();
  if (const std::optional<std::string> text = Consume(kMenuSet)) {
    // SplitLines drops a line's CR too: a file written on Windows would otherwise set a value
    // with a CR at its end, which no setting parses.
    const std::vector<std::string_view> lines = SplitLines(*text);
    const std::string line(lines.empty() ? "" : lines.front());
    if (const size_t equals = line.find('='); equals != std::string::npos) {
      actions_.set_in_menu(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  if (const std::optional<std::string> text = Consume(kDiagMode)) {
    uint32_t mode = 0;
    std::istringstream(*text) >> mode;
    actions_.set_diag_mode(mode);
  }
}

}  // namespace sarn::native
