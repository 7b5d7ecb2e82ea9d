#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/native/backend/targets/resource_scene.h"

namespace sarn::test {

// Reads the files of one dumped frame. Asking for one that is missing or malformed throws.
class DumpFolder {
 public:
  explicit DumpFolder(std::filesystem::path path) : path_(std::move(path)) {}

  // Sorted.
  std::vector<std::string> Names(const std::string& prefix = "") const;
  std::vector<uint8_t> Bytes(const std::string& name) const;
  std::vector<std::string> Lines(const std::string& name, const std::string& prefix = "") const;
  // Of "commands.txt".
  std::vector<std::string> Commands(const std::string& prefix = "") const {
    return Lines("commands.txt", prefix);
  }
  Picture Ppm(const std::string& name) const;
  // The picture with that number in the index, addressed as one of 1280 x 720.
  Picture Preview(uint32_t number) const;

 private:
  std::filesystem::path path_;
};

// As an address appears in a dump.
std::string Hex(uint32_t value);

// A scene whose frames can be dumped.
class DumpScene : public ResourceScene {
 protected:
  using ResourceScene::ResourceScene;

  // Runs the frame to its end.
  DumpFolder Dump();
  DumpFolder FolderOf(uint64_t frame) const;
  std::vector<std::string> DumpedFrames() const;
};

}  // namespace sarn::test
