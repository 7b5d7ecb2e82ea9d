// What a dump says of a draw's state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "native/backend/draw/prepared_draw.h"

namespace sarn::native {

// One record of "draws.bin".
struct DrawRecord {
  using Constants = std::array<std::array<float, 4>, kFloatConstants>;

  static DrawRecord Of(const PreparedDraw& draw);

  uint32_t primitive = 0;
  uint32_t count = 0;
  uint64_t ps_ucode_hash = 0;
  Constants vs_constants = {};
  Constants ps_constants = {};
};

static_assert(sizeof(DrawRecord) == 8208);

// The draw's line of "commands.txt", with its line break.
std::string DrawLine(const PreparedDraw& draw, const DrawRecord& record, std::string_view textures);

}  // namespace sarn::native
