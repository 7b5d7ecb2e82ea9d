// SarnApp through the whole entry sequence, with a game whose main thread returns at once and a
// renderer that only notes what it could still reach when it was told to stop.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <quor/logging.h>
#include <quor/memory.h>
#include <quor/ppc/context.h>
#include <quor/system/kernel_state.h>

#include <string>

#include "entry.h"
#include "native/process_renderer.h"
#include "sdk_app/windowed_app.h"
#include "support/files.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kEntryPoint = 0x82010000;
constexpr quor::PPCFuncMapping kFunctions[] = {{kEntryPoint, [](PPCContext&, uint8_t*) {}}, {}};
const quor::PPCImageInfo kImage{.func_mappings = kFunctions};

struct RendererStop {
  int calls = 0;
  int windows = 0;
  bool guest_memory = false;
} g_stop;

}  // namespace

extern "C" const quor::PPCImageInfo* sarn_game_image_config() { return &kImage; }

namespace sarn::native {

void StopRenderer() {
  ++g_stop.calls;
  SDL_free(SDL_GetWindows(&g_stop.windows));
  const quor::system::KernelState* kernel = quor::system::kernel_state();
  g_stop.guest_memory = kernel && kernel->memory() && kernel->memory()->virtual_membase();
}

namespace {

using test::ScopedCvar;

TEST(SarnApp, StopsTheRendererBeforeTheWindowAndGuestMemoryGo) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
  const test::TempFolder folder;
  WriteFileText(folder / "default.xex", std::string("XEX2\0\0\0\0\x82\x01\0\0", 12));
  const ScopedCvar cvars[] = {{"game_data_root", folder.path().string()},
                              {"user_data_root", (folder / "user").string()},
                              {"log_file", (folder / "log").string()},
                              {"gpu_plugin", "xenos"},
                              {"headless", "true"}};

  EXPECT_EQ(RunHost(0, nullptr, quor::ui::GetWindowedAppCreator()), 0);
  EXPECT_EQ(g_stop.calls, 1);
  EXPECT_EQ(g_stop.windows, 1);
  EXPECT_TRUE(g_stop.guest_memory);
  quor::InitLogging({});
}

}  // namespace
}  // namespace sarn::native
