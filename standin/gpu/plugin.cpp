// The plug-in's exports and its graphics system.
#include <quor/cvar.h>
#include <quor/graphics/skip_rendering.h>
#include <quor/ppc/guest_abi.h>
#include <quor/runtime/services.h>
#include <quor/system/interfaces.h>
#include <quor/ui/presenter.h>

#include <algorithm>

#include "standin/gpu/command_processor.h"
#include "standin/tools/shader_container.h"
#include "support/files.h"

namespace quor::gpu {
namespace {

using enum cvar::FlagType;

cvar::OwnFlag g_flags[] = {
    {"gpu_backend", kString, "any", "GPU", "Graphics API to present with; there is only 'any'"},
    {"vsync", kBool, "true", "GPU", "Accepted; nothing is presented"},
    {"readback_resolve", kString, "none", "GPU", "Accepted; nothing is resolved"},
    {"emu_draw_dump_window", kInt32, "0", "GPU", "Accepted; nothing is drawn"},
    {"emu_resolve_dump_frame", kInt32, "0", "GPU", "Accepted; nothing is resolved"},
};

// Lets quor_skip_rendering_wake, which is given no object, reach the processor; null until
// SetupGuestGpu runs and again once the system is destroyed.
std::atomic<CommandProcessor*> g_processor;

// Serves as its own provider and presenter. Both are private bases, so callers reach them through
// the accessors, which give null until SetupPresentation succeeds.
class GraphicsSystem final : public system::IGraphicsSystem,
                             private ui::GraphicsProvider,
                             private ui::Presenter {
 public:
  ~GraphicsSystem() override {
    if (!processor_) return;
    // Both ways in are closed before the members are destroyed, since the register handlers use
    // processor_ without a test. If SetupGuestGpu never ran, there is nothing to withdraw.
    runtime::MMIOHandler::global_handler()->UnregisterRange(guest::kGpuRegisterBase);
    g_processor = nullptr;
  }

  Status SetupPresentation(ui::WindowedAppContext*) override {
    if (cvar::GetFlagByName("gpu_backend") != "any") return kStatusInvalidParameter;
    provider_ = this;
    presenter_ = this;
    return kStatusSuccess;
  }

  ui::GraphicsProvider* provider() const override { return provider_; }
  ui::Presenter* presenter() const override { return presenter_; }

  Status SetupGuestGpu(memory::Memory* memory) override {
    memory_ = memory;
    // Comes before the handlers are registered, because they dereference processor_. Creating the
    // processor also starts its thread.
    g_processor = &processor_.emplace(*memory);
    runtime::MMIOHandler::global_handler()->RegisterRange(
        guest::kGpuRegisterBase,
        {guest::kGpuRegisterBytes,
         [this](uint32_t address) { return processor_->LoadRegister(address); },
         [this](uint32_t address, uint32_t value) { processor_->StoreRegister(address, value); }});
    return kStatusSuccess;
  }

  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t, bool) override {
    sarn::CreateFolders(cache_root / "shaders");
  }

 private:
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override {
    return std::make_unique<ui::ImmediateDrawer>();
  }

  // Nothing is drawn, so this is whatever the front buffer holds, taken as linear rows.
  bool CaptureGuestOutput(ui::RawImage& image) override {
    constexpr uint32_t kWidth = 1280;
    constexpr uint32_t kHeight = 720;
    constexpr uint32_t kBytes = kWidth * kHeight * 4;
    const std::optional<uint32_t> address = processor_ ? processor_->front_buffer() : std::nullopt;
    // A frame takes 1280 * 720 * 4 = 3,686,400 bytes, so an address with fewer than that left
    // before the end of physical memory yields no image, and neither does a capture before the
    // first swap.
    if (!address || *address > guest::kPhysicalSize - kBytes) return false;
    const uint8_t* pixels = memory_->physical_membase() + *address;
    image = {kWidth, kHeight, kWidth * 4, {pixels, pixels + kBytes}};
    return true;
  }

  ui::GraphicsProvider* provider_ = nullptr;
  ui::Presenter* presenter_ = nullptr;
  memory::Memory* memory_ = nullptr;
  std::optional<CommandProcessor> processor_;
};

}  // namespace
}  // namespace quor::gpu

extern "C" {

// Ignores its argument and keeps no pointer to the new object, so deleting it is up to the caller.
quor::system::IGraphicsSystem* quor_create_graphics_system(const char*) {
  return new quor::gpu::GraphicsSystem;
}

// Does nothing while no processor is set up.
void quor_skip_rendering_wake(PPCContext&, uint8_t*) {
  if (quor::gpu::CommandProcessor* processor = quor::gpu::g_processor) processor->Hurry();
}

bool quor_shader_float_constant_bitmap(bool, const uint8_t* microcode, uint32_t dword_count,
                                       uint64_t bits[4]) {
  guest_shader::Microcode parsed;
  // The count is widened before it is multiplied, because 0x40000000 words times 4 would be 0 in
  // 32 bits. On failure, bits is left untouched.
  if (!guest_shader::ReadMicrocode(microcode, uint64_t{dword_count} * 4, parsed)) return false;
  std::ranges::copy(parsed.constants.words, bits);
  return true;
}
}
