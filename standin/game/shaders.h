// Every shader of the synthetic game, in the language of docs/guest-shaders.md.
#pragma once

#include "standin/tools/penumbra_shader.h"
#include "standin/tools/shader_container.h"

namespace game::shaders {

using Source = guest_shader::Shader;
using enum guest_shader::Stage;

// c0 maps pixels to clip space; c1 is an offset in pixels and a depth.
inline constexpr Source kCanvasVertex = {kVertex, R"(
oPos = float4((iPosition0.xy + c1.xy) * c0.xy + c0.zw, c1.z, 1.0);
oTexCoord0 = iTexCoord0;
oColor0 = iColor0;
)"};

// The same for quads, but it fetches its own vertices, from the quad after the one being drawn.
inline constexpr Source kFetchingVertex = {kVertex, R"(
r0 = vfetchIndirect(kPosition0, iVertexId + 4u);
r1 = vfetchIndirect(kColor0, iVertexId + 4u);
oPos = float4((r0.xy + c1.xy) * c0.xy + c0.zw, c1.z, 1.0);
oColor0 = r1;
)"};

inline constexpr Source kFlatPixel = {kPixel, "oC0 = iColor0;"};
inline constexpr Source kTexturedPixel = {kPixel, "oC0 = tfetch2D(0, iTexCoord0.xy) * iColor0;"};

// The island's vertex constants: c0-c3 view and projection, c4-c6 the object's place, c7 the eye
// and the time, c8 the direction of the light, c9-c11 the camera's forward, right and up vectors.
// Its pixel shaders have c7 too, and the direction of the sun in c8. Slot 0 holds noise, 1 the map
// and 2 the reflection.

// The colour's alpha is the share of sunlight that reaches the vertex; c12 is the object's glow.
inline constexpr Source kSolidVertex = {kVertex, R"(
float4 world = float4(dot(c4, iPosition0), dot(c5, iPosition0), dot(c6, iPosition0), 1.0);
float4 facing = float4(iNormal0.xyz, 0.0);
float3 normal = float3(dot(c4, facing), dot(c5, facing), dot(c6, facing));
float sun = saturate(dot(normalize(normal), c8.xyz)) * iColor0.w;
float3 light = float3(1.05, 0.74, 0.42) * sun + float3(0.46, 0.47, 0.66) * (0.85 + 0.25 * normal.y);
oPos = float4(dot(c0, world), dot(c1, world), dot(c2, world), dot(c3, world));
oColor0 = float4(iColor0.xyz * (light + c12.xyz), saturate((oPos.w - 30.0) * 0.0035));
oTexCoord0 = float4((iPosition0.xz + iPosition0.yy * 0.6) * 0.22, world.y, 0.0);
)"};

inline constexpr Source kSolidPixel = {kPixel, R"(
float grain = 0.8 + 0.4 * tfetch2D(0, iTexCoord0.xy).z;
if (iTexCoord0.z < 0.0) discard;
oC0 = float4(lerp(iColor0.xyz * grain, float3(0.95, 0.62, 0.52), iColor0.w), 1.0);
)"};

inline constexpr Source kGlowVertex = {kVertex, R"(
float4 world = float4(dot(c4, iPosition0), dot(c5, iPosition0), dot(c6, iPosition0), 1.0);
oPos = float4(dot(c0, world), dot(c1, world), dot(c2, world), dot(c3, world));
oColor0 = iColor0;
)"};

inline constexpr Source kSkyVertex = {kVertex, R"(
oPos = float4(iPosition0.xy, 1.0, 1.0);
oTexCoord0 = c9 + c10 * iPosition0.x + c11 * iPosition0.y;
)"};

// Symmetric about the horizon, so that the reflection needs no sky of its own.
inline constexpr Source kSkyPixel = {kPixel, R"(
float3 ray = normalize(iTexCoord0.xyz);
ray.y = abs(ray.y);
float sun = saturate(dot(ray, c8.xyz));
float3 sky = lerp(float3(1.0, 0.66, 0.46), float3(0.72, 0.44, 0.58), saturate(ray.y * 6.0));
sky = lerp(sky, float3(0.16, 0.24, 0.50), smoothstep(0.06, 0.46, ray.y));
float2 above = ray.xz / (ray.y + 0.12) * 0.085 + float2(c7.w * 0.002, 0.3);
float cloud = smoothstep(0.52, 0.78, tfetch2DLod(0, above, 0.0).x) * saturate(ray.y * 12.0);
sky = lerp(sky, float3(1.0, 0.70, 0.60), cloud * 0.7);
float halo = 1.0 / (1.0 + (1.0 - sun) * 140.0);
sky += float3(0.45, 0.30, 0.08) * halo + float3(0.6, 0.4, 0.3) * smoothstep(0.99945, 0.99965, sun);
oC0 = float4(sky, 1.0);
)"};

inline constexpr Source kSeaVertex = {kVertex, R"(
oPos = float4(dot(c0, iPosition0), dot(c1, iPosition0), dot(c2, iPosition0), dot(c3, iPosition0));
oTexCoord0 = iPosition0;
)"};

// The map's alpha is the height of the ground: 0.5 at the water line.
inline constexpr Source kSeaPixel = {kPixel, R"(
float3 view = iTexCoord0.xyz - c7.xyz;
float range = length(view);
float2 ripple = tfetch2D(0, iTexCoord0.xz * 0.035 + c7.w * float2(0.012, 0.02)).yz - 0.5;
float2 screen = iPos.xy / float2(1280.0, 720.0) + ripple * float2(1.5, 4.0) / (range + 30.0);
float3 mirror = tfetch2DLod(2, screen, 0.0).xyz;
float ground = tfetch2DLod(1, iTexCoord0.xz * float2(1.0 / 64.0, -1.0 / 64.0) + 0.5, 0.0).w;
float shallow = saturate(ground * ground * 4.0);
float3 water = lerp(float3(0.03, 0.15, 0.29), float3(0.12, 0.62, 0.62), shallow);
float grazing = saturate(1.0 + view.y / range + ripple.x * 0.25);
grazing *= grazing;
water = lerp(water, mirror, 0.1 + 0.85 * grazing * grazing);
float3 bounce = view / range * float3(1.0, -1.0, 1.0) + float3(ripple.y * 0.1, -ripple.x * 0.5, 0);
float3 miss = (bounce - c8.xyz) * float3(1.0, 0.3, 1.0);
float glitter = saturate(1.0 - dot(miss, miss) * 260.0);
water += float3(0.9, 0.55, 0.18) * glitter * glitter;
float foam = smoothstep(0.45, 0.48, ground + ripple.y * 0.06 + 0.012 * sin(c7.w * 1.5));
oC0 = float4(lerp(water, float3(0.98, 0.90, 0.86), foam * 0.8), 1.0);
)"};

inline constexpr const Source* kAll[] = {
    &kCanvasVertex, &kFetchingVertex, &kFlatPixel,  &kTexturedPixel,
    &kSolidVertex,  &kSolidPixel,     &kGlowVertex, &kSkyVertex,
    &kSkyPixel,     &kSeaVertex,      &kSeaPixel,   &guest_shader::kPenumbraShader,
};

}  // namespace game::shaders
