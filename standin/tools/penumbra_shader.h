#pragma once

#include "shader_container.h"

namespace guest_shader {

// The sun-light pixel shader, the one that has a "_tiles2" variant. The host knows it by its hash.
// With c0 = (red, 0, 0, 1), c1 = 0 and c255 = (1, 0, 0, 0) it draws (red, 0, 0, 1), and its variant
// draws (red, 1, 0.0625, 1).
inline constexpr unsigned long long kPenumbraHash = 0xD258EBE32001470C;
inline constexpr HashPin kPenumbraPin = {
    {0x3159B4CDBFF2EC57, 0x647378D95D39C891, 0x11602E75D9C97E9F, 0x4E2B7A393483ACC5}};
inline constexpr Shader kPenumbraShader = {Stage::kPixel, R"(
r0 = c0;
r1 = c1;
r0.y = select(r0.y > 0.0, c255.x, c255.y);
oC0 = float4(r0.x, r0.y, 0.0, 1.0);
oC0.z = select(r0.w > 0.0, r1.x, c255.z);
)",
                                           &kPenumbraPin};

}  // namespace guest_shader
