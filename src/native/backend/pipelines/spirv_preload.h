#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "native/backend/pipelines/work_queue.h"
#include "native/packet/guest_shader.h"
#include "render_interface/device.h"

namespace sarn::native {

// Reads the whole SPIR-V folder on one thread and makes its modules on three more, so that the
// first frames do not wait for files. Any thread may call it.
class SpirvPreload {
 public:
  SpirvPreload(rhi::RenderDevice& device, std::filesystem::path folder);

  // The file's module, once; empty when the file has not been read, null when its module is unfit
  // (see MakeModule). Waits only while this very module is being made.
  std::optional<std::unique_ptr<rhi::RenderShader>> Take(const std::string& file_name,
                                                         ShaderStage stage);

  // The file has been read.
  bool Holds(const std::string& file_name) const;
  // The whole folder has been read.
  bool Listed() const { return listed_; }

 private:
  void Read(const std::filesystem::path& folder, std::stop_token stop);
  void CreateModules(std::stop_token stop);

  rhi::RenderDevice& device_;
  const std::filesystem::path folder_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<bool> listed_ = false;

  mutable std::mutex mutex_;
  std::condition_variable module_ready_;
  std::unordered_set<std::string> listing_;
  std::unordered_map<std::string, std::vector<uint8_t>> code_;
  std::unordered_set<std::string> in_creation_;
  std::unordered_map<std::string, std::unique_ptr<rhi::RenderShader>> ready_;
  size_t created_ = 0;
  unsigned creators_done_ = 0;

  WorkQueue creators_;
  Worker reader_;
};

// The module of a .spv file for a shader of that stage. Null, with a warning that names the file,
// when the module is unfit for the device (SpirvModuleFault): such a shader counts as missing.
std::unique_ptr<rhi::RenderShader> MakeModule(rhi::RenderDevice& device,
                                              std::span<const uint8_t> code, ShaderStage stage,
                                              const std::filesystem::path& file);

// Null when the file cannot be read or its module is unfit.
std::unique_ptr<rhi::RenderShader> LoadModule(rhi::RenderDevice& device,
                                              const std::filesystem::path& file, ShaderStage stage);

}  // namespace sarn::native
