/*
 * Prints failed Vulkan calls and refused descriptions to stderr, returning false so that callers
 * can report and bail out in one expression.
 */
#include "render_interface/vulkan/common.h"

#include <cstdio>

namespace rhi {

// Only VK_SUCCESS passes: positive codes such as VK_TIMEOUT are reported as failures too, so
// callers must sort those out first.
bool Succeeded(VkResult result, const char* call) {
  if (result == VK_SUCCESS) return true;
  std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<unsigned>(result));
  return false;
}

bool Refuse(const char* what, const char* reason) {
  std::fprintf(stderr, "Refused %s: %s.\n", what, reason);
  return false;
}

void ReportNoRaytracing() { std::fputs("Ray tracing is not supported.\n", stderr); }

}  // namespace rhi
