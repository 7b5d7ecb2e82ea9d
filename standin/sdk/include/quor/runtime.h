// The emulated console. A test that only needs guest memory and a kernel state writes
//
//   quor::Runtime runtime;
//   runtime.Setup({}, {});
//   quor::memory::Memory& memory = *runtime.memory();
//
// One run time is set up at a time.
#pragma once

#include <quor/memory.h>
#include <quor/ppc/context.h>
#include <quor/status.h>
#include <quor/system/interfaces.h>
#include <quor/system/kernel_state.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quor {
namespace ui {
class ImGuiDrawer;
class Window;
}  // namespace ui

class Runtime;

// Every member may stay empty.
struct RuntimeConfig {
  std::unique_ptr<system::IGraphicsSystem> graphics;
  std::string gpu_plugin;
  std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  std::function<std::unique_ptr<system::IInputSystem>(bool tool_mode)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_init;
  bool tool_mode = false;  // No one plays: input comes from no device.
};

class Runtime {
 public:
  explicit Runtime(std::filesystem::path game_data_root = {},
                   std::filesystem::path user_data_root = {},
                   std::filesystem::path update_data_root = {},
                   std::filesystem::path cache_root = {}, std::filesystem::path metadata_root = {});
  // Terminates the title and waits for its threads, stops the GPU, then frees guest memory.
  ~Runtime();

  // Fails when the user data root cannot be created or guest memory cannot be reserved.
  Status Setup(const PPCImageInfo& image, RuntimeConfig config);
  // `guest_path` is like "game:\default.xex".
  Status LoadXexImage(std::string_view guest_path);
  // The main thread, not yet resumed. Null when the entry point is no function of the image.
  system::object_ref<system::XThread> PrepareModuleLaunch();

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  // Null before Setup, and when the configuration did not ask for them.
  memory::Memory* memory() const { return memory_.get(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_.get(); }
  system::IGraphicsSystem* graphics_system() const { return graphics_.get(); }
  system::IInputSystem* input_system() const { return input_.get(); }

  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* display_window() const { return window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  void set_display_window(ui::Window* window) { window_ = window; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }

 private:
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  uint32_t entry_point_ = 0;

  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher_;
  std::unique_ptr<system::IAudioSystem> audio_;
  std::unique_ptr<system::IInputSystem> input_;
  std::unique_ptr<system::IGraphicsSystem> graphics_;
  std::unique_ptr<system::KernelState> kernel_state_;
};

}  // namespace quor
