// The replaceable parts of the run time.
#pragma once

#include <quor/status.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace quor {
namespace input {
struct X_INPUT_STATE;
}
namespace memory {
class Memory;
}
namespace runtime {
class FunctionDispatcher;
}
namespace ui {
class GraphicsProvider;
class Presenter;
class Window;
class WindowedAppContext;
}  // namespace ui

namespace system {

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
};

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;

  virtual Status Setup() = 0;
  virtual void AttachWindow(ui::Window* window) = 0;
  // Asked on guest threads at every poll. While it returns false the game sees a neutral pad.
  virtual void SetActiveCallback(std::function<bool()> is_active) = 0;
  // Any thread. 0, or input::kErrorDeviceNotConnected.
  virtual uint32_t GetState(uint32_t user, input::X_INPUT_STATE* state) = 0;
};

class IGraphicsSystem {
 public:
  virtual ~IGraphicsSystem() = default;

  virtual Status SetupPresentation(ui::WindowedAppContext* context) = 0;
  // Both null before SetupPresentation.
  virtual ui::GraphicsProvider* provider() const = 0;
  virtual ui::Presenter* presenter() const = 0;
  // Called by the run time. Starts the command processor, which runs until destruction.
  virtual Status SetupGuestGpu(memory::Memory* memory) = 0;
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;
};

// Loads the library "quorgpu-<name>" from the executable's folder. `name` is made of letters,
// digits and underscores. Null, with the reason logged, on failure.
std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

// What a plug-in exports, with C linkage. The caller owns the result.
using GpuPluginFactory = IGraphicsSystem*(const char* backend);
inline constexpr char kGpuPluginFactoryName[] = "quor_create_graphics_system";

}  // namespace system
}  // namespace quor
