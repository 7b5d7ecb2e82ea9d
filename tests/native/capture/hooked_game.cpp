/*
 * Rebuilds the process's capture in place, brings up the run time and builds the synthetic
 * Direct3D on its guest memory.
 */
#include "tests/native/capture/hooked_game.h"

#include <quor/graphics/skip_rendering.h>
#include <quor/kernel/init.h>

#include <cstdlib>
#include <memory>

#include "base/status.h"
#include "native/capture/capture.h"

namespace sarn::test {

// SetUp uses runtime_ and ctx_, so both must stay declared before d3d_, whose initializer calls
// it.
HookedGame::HookedGame(bool with_gpu, Clock& clock) : d3d_(SetUp(with_gpu, clock)) {}

game::Guest HookedGame::SetUp(bool with_gpu, Clock& clock) {
  native::Capture* capture = &native::ProcessCapture();
  std::destroy_at(capture);
  std::construct_at(capture, quor_shader_float_constant_bitmap, clock);

  quor::RuntimeConfig config{.kernel_init = quor::kernel::InitializeKernel};
  if (with_gpu) config.graphics = quor::system::LoadGpuPlugin("xenos", "any");
  if (sarn::IsFailure(runtime_.Setup({}, std::move(config)))) std::abort();
  return {ctx_, runtime_.memory()->virtual_membase()};
}

}  // namespace sarn::test
