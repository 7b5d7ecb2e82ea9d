// Saves the guest shaders that have no SPIR-V and translates them in the background with the
// outside tools. Any thread may call anything here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <unordered_set>

#include "base/cvar.h"
#include "native/backend/pipelines/work_queue.h"
#include "native/packet/guest_shader.h"

SARN_DECLARE_CVAR(bool, sarn_native_compile);
SARN_DECLARE_CVAR(bool, sarn_native_save_missing_shaders);

namespace sarn::native {

class ShaderCompiler {
 public:
  // No thread starts before there is work for it.
  explicit ShaderCompiler(std::filesystem::path tools_dir);

  // Each shader is handled once. The container is read only during the call.
  void OnShaderCreated(std::span<const uint8_t> container, uint64_t hash, ShaderStage stage);

  // The number of shaders compiled so far. Whoever sees it rise also finds their files.
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  // Knows only the shaders that were created: those found with SPIR-V and those compiled.
  bool OnDisk(const std::string& name) const;

  // Drops the waiting shaders and joins the threads, without waiting for a running tool. Shaders
  // created later are ignored.
  void Stop();

 private:
  void Intake(const std::string& name, ShaderStage stage, std::span<const uint8_t> container);
  void Compile(const std::string& name, ShaderStage stage, std::stop_token stop);
  void MarkPresent(const std::string& name);

  const std::filesystem::path tools_dir_;
  mutable std::mutex mutex_;
  std::unordered_set<std::string> seen_;
  std::unordered_set<std::string> present_;
  std::atomic<uint64_t> generation_ = 0;
  std::atomic<uint32_t> failures_ = 0;
  WorkQueue workers_;
  WorkQueue intake_;
};

// How many tools may run at a time on that many processors.
unsigned CompileWorkerCount(unsigned processors);

// The process's one compiler, with the tools of the base folder. It stops when the process exits.
void OnShaderCreated(const uint8_t* data, size_t size, uint64_t hash, bool is_pixel);
uint64_t CompileGeneration();
bool ShaderOnDisk(const std::string& name);
void StopShaderCompiler();

}  // namespace sarn::native
