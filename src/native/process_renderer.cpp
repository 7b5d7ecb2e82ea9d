#include "native/process_renderer.h"

#include "native/backend/pipelines/shader_compiler.h"
#include "native/process_capture.h"
#include "native/renderer/renderer.h"

namespace sarn::native {
namespace {

// Never destroyed: guest threads and the window's thread may call it until the process is gone.
Renderer& g_renderer = []() -> Renderer& {
  auto* renderer = new Renderer(ProcessCaptureFeedback(), platform::MakeWindow(), Clock::Steady());
  AttachPacketConsumer(renderer);
  return *renderer;
}();

}  // namespace

void StopRenderer() {
  g_renderer.Stop();
  StopShaderCompiler();
}

}  // namespace sarn::native
