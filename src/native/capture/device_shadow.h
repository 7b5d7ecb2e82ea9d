#pragma once

#include <array>
#include <cstdint>

#include "native/capture/inline_constants.h"
#include "native/packet/commands.h"

namespace sarn::native {

struct StreamBinding {
  uint32_t buffer = 0;
  uint32_t offset = 0;
  uint32_t stride = 0;
  bool operator==(const StreamBinding&) const = default;
};

// The state that the device object does not hold in the form a draw needs. It follows the game in
// every mode, so that capture can begin at any frame. Objects are guest addresses.
struct DeviceShadow {
  uint32_t index_buffer = 0;
  uint32_t vertex_shader = 0;
  uint32_t pixel_shader = 0;
  std::array<StreamBinding, kMaxStreams> streams{};  // Set through BindStream().
  uint32_t bound_streams = 0;                        // Bit i: streams[i] has a buffer.
  InlineConstants inline_constants;

  void BindStream(uint32_t stream, const StreamBinding& binding) {
    if (stream >= kMaxStreams) return;
    streams[stream] = binding;
    const uint32_t bit = 1u << stream;
    bound_streams = binding.buffer != 0 ? bound_streams | bit : bound_streams & ~bit;
  }
};

}  // namespace sarn::native
