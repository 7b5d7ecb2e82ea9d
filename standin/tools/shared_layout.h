#pragma once

// Byte offsets in the shared constants of the tables that have one word per fetch slot. The other
// offsets are in shader_common.hlsl.
namespace guest_shader::shared_layout {

inline constexpr unsigned kFetchSlots = 32;
inline constexpr unsigned kTexture2D = 0;
inline constexpr unsigned kTexture3D = 128;
inline constexpr unsigned kTextureCube = 256;
inline constexpr unsigned kSampler = 384;
inline constexpr unsigned kExponentScale = 640;

}  // namespace guest_shader::shared_layout
