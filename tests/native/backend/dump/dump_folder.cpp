/*
 * Reads the files of a dumped frame back for the tests, and makes such dumps. Names lists a folder
 * and Bytes loads one file or throws; Lines, Ppm and Preview build on these two, so a missing file
 * stops a test with a list of what is there.
 */
#include "tests/native/backend/dump/dump_folder.h"

#include <fmt/core.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace sarn::test {

std::vector<std::string> DumpFolder::Names(const std::string& prefix) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // The order of a directory iterator is not specified, and tests compare whole lists.
  std::ranges::sort(names);
  return names;
}

std::vector<uint8_t> DumpFolder::Bytes(const std::string& name) const {
  if (const auto bytes = ReadFileBytes(path_ / name)) return *bytes;
  throw std::runtime_error("no " + name + " in " + testing::PrintToString(Names()));
}

std::vector<std::string> DumpFolder::Lines(const std::string& name,
                                           const std::string& prefix) const {
  const std::vector<uint8_t> bytes = Bytes(name);
  std::istringstream text({bytes.begin(), bytes.end()});
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

Picture DumpFolder::Ppm(const std::string& name) const {
  const std::vector<uint8_t> bytes = Bytes(name);
  const std::string text(bytes.begin(), bytes.end());
  Picture picture;
  // Skips the "P6" and reads two numbers. If that fails they do not fit the header rebuilt below,
  // and the file is refused.
  std::istringstream(text.substr(2, 20)) >> picture.width >> picture.height;
  const std::string header = fmt::format("P6\n{} {}\n255\n", picture.width, picture.height);
  if (!text.starts_with(header) ||
      bytes.size() != header.size() + picture.width * picture.height * 3) {
    throw std::runtime_error(name + " is not a PPM file");
  }
  for (size_t at = header.size(); at < bytes.size(); at += 3) {
    picture.texels.push_back(kBlack | bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2]);
  }
  return picture;
}

Picture DumpFolder::Preview(uint32_t number) const {
  for (const std::string& name : Names(fmt::format("{:03}_", number))) {
    // The _emu picture has the same number but shows guest memory.
    if (!name.ends_with(".ppm") || name.ends_with("_emu.ppm")) continue;
    Picture picture = Ppm(name);
    // Lets callers use 1280 x 720 positions: (640, 360) reads texel (320, 180).
    picture.scale = 0.5;
    if (picture.width == 640 && picture.height == 360) return picture;
  }
  throw std::runtime_error(fmt::format("no preview {} of 640 x 360", number));
}

std::string Hex(uint32_t value) { return fmt::format("{:08X}", value); }

DumpFolder DumpScene::Dump() {
  harness_.backend().RequestDump();
  harness_.Submit(frame_.packet());
  // Taken before Restart, while the packet still has the number of the frame just submitted.
  const DumpFolder folder = FolderOf(frame_.packet().frame);
  frame_.Restart();
  return folder;
}

DumpFolder DumpScene::FolderOf(uint64_t frame) const {
  return DumpFolder(harness_.folder() / fmt::format("logs/native_dump/frame_{}", frame));
}

std::vector<std::string> DumpScene::DumpedFrames() const {
  return DumpFolder(harness_.folder() / "logs/native_dump").Names();
}

}  // namespace sarn::test
