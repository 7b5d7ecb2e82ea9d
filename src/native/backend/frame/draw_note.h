#pragma once

#include <array>
#include <cstdint>

namespace sarn::native {

// What one draw was and what became of it, kept so that a flickering frame can be explained.
struct DrawNote {
  uint64_t vs_hash = 0;
  uint64_t ps_hash = 0;
  uint32_t rt = 0;  // The colour info word of target 0 and the depth info word.
  uint32_t ds = 0;
  uint32_t vb = 0;  // Stream 0.
  uint32_t vb_offset = 0;
  uint32_t vb_stride = 0;
  uint32_t ib = 0;  // 0 unless indexed.
  uint32_t start = 0;
  uint32_t count = 0;
  uint32_t primitive = 0;
  int32_t base_vertex = 0;
  std::array<uint32_t, 4> textures{};  // The addresses of its first textures.
  bool copied = false;                 // It had a capture copy of its vertices.
  bool rewritten = false;              // The game changed its data before it was read.
  bool skipped = false;
  uint8_t uploads = 0;                   // Textures uploaded for it, at most 255.
  std::array<float, 48> vs_constants{};  // c0 to c11.
};

}  // namespace sarn::native
