/*
 * Starts the installed game as a process of its own. LaunchGame creates the folders that the
 * host's flags point to, reads the program files once to warm the system's file cache, and then
 * starts the host with a fixed set of flags followed by the caller's. The warm-up only saves time:
 * whatever it can't open is skipped, and its result doesn't affect the launch.
 */
#include "launcher/install/game_start.h"

#include <algorithm>

#include "launcher/run/file_utilities.h"
#include "launcher/run/folders.h"
#include "launcher/sources/blob.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace loader {
namespace {

using Path = std::filesystem::path;

constexpr const char* kHostName = "sarn_fast.exe";

std::string GameFlag(const std::string& key, const Path& value) {
  return "--" + key + "=" + sarn::PathToUtf8(value);
}

// The first element is the program itself, the rest are its flags. All paths derive from the
// folders, so none depends on the launcher's own working folder as long as the root is absolute.
std::vector<std::string> HostArguments(const Folders& folders) {
  return {
      sarn::PathToUtf8(folders.launcher / kHostName),
      GameFlag("game_data_root", folders.GameData()),
      GameFlag("user_data_root", folders.UserData()),
      GameFlag("update_data_root", folders.UpdateData()),
      GameFlag("log_file", folders.Logs() / "sarn.log"),
      GameFlag("sarn_native_spirv_dir", folders.Spirv()),
      "--gpu_plugin=xenos",
      "--headless=true",
      "--log_level=info",
      "--log_max_file_size_mb=256",
      "--log_max_files=2",
      "--input_backend=xinput",
      "--sarn_native=on",
      "--sarn_fps_limit=0",
      "--gpu_skip_rendering=true",
      "--gpu_skip_rendering_lag_ms=4",
      "--vsync=false",
      "--sarn_native_vsync=false",
  };
}

// Extensions match in any case, so "A.DLL" counts, but the host's name must match exactly.
bool IsProgramFile(const Path& file) {
  const std::string extension = sarn::ToLowerAscii(sarn::PathToUtf8(file.extension()));
  return extension == ".dll" || extension == ".so" || extension == ".dylib" ||
         file.filename() == kHostName;
}

// 8 MiB, allocated once and used again for each file.
constexpr size_t kReadAheadPieceBytes = size_t{8} << 20;

}  // namespace

// One sequential read is much faster than the page faults with which the host would load them.
std::vector<Path> ReadProgramFilesAhead(const Path& root) {
  std::vector<Path> opened;
  std::vector<uint8_t> buffer(kReadAheadPieceBytes);
  for (const Path& file : ListFolder(root)) {
    if (!IsProgramFile(file)) continue;
    std::string ignored;
    const std::unique_ptr<Blob> blob = OpenFileBlob(file, ignored);
    if (!blob) continue;
    opened.push_back(file);
    ReadThrough(*blob, buffer);
  }
  return opened;
}

void ReadThrough(Blob& blob, std::span<uint8_t> buffer) {
  // The buffer must not be empty, or the offset would never advance. The last piece is cut to what
  // is left: 20 MiB with an 8 MiB buffer is read as 8, 8 and 4.
  for (uint64_t offset = 0; offset < blob.Size(); offset += buffer.size()) {
    blob.Read(offset, buffer.first(std::min<uint64_t>(blob.Size() - offset, buffer.size())));
  }
}

bool LaunchGame(const Path& root, std::string& error,
                std::span<const std::string> extra_arguments) {
  const Folders folders = Folders::At(root);
  // Done before the start, because the log file and the other flags name places inside these
  // folders.
  for (const Path& folder : {folders.Spirv(), folders.Logs(), folders.UserData()}) {
    sarn::CreateFolders(folder);
  }
  // Has to finish before the host starts, or both would read the same files at once and the gain
  // would be lost.
  ReadProgramFilesAhead(root);
  std::vector<std::string> arguments = HostArguments(folders);
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  // True means that the process was started; nothing here learns how the game fares afterwards.
  if (sarn::Process::Start(
          {.arguments = arguments, .working_folder = root, .log_file = {}, .background = false})) {
    return true;
  }
  error = "Could not start sarn_fast.exe";
  return false;
}

}  // namespace loader
