/*
 * Defines the native renderer's settings, each with its type, name, default and help text; there
 * is no other logic here. Code elsewhere reads a setting by name through SARN_GET, as
 * RenderScale() and WantsRectGs() do in device_objects.cpp. Defaults written as literals are
 * changed here, while those taken from kDefaults come from platform/defaults.h. Many settings act
 * in groups, such as those for pipelines, resolves, cache checks and dumps, so look at the
 * neighbours' help texts before changing one.
 */
#include "native/backend/frame/cvars.h"

#include "platform/defaults.h"

using sarn::platform::kDefaults;

// The default 720 is 0x2D0 written in decimal. The skip and count settings narrow the same dump: a
// skip of 10 and a count of 150 cover the 11th to the 160th draw into this base, about 405 MB at
// 720p.
SARN_CVAR(
    int32_t, sarn_native_dump_rt, 720,
    "Frame dumps: EDRAM base of the color target snapshotted after every draw (0x2D0 = scene HDR)");
SARN_CVAR(
    int32_t, sarn_native_dump_rt_skip, 0,
    "Frame dumps: skip this many draws into --sarn_native_dump_rt before the snapshots start");
// This is the slow half of a pair: sarn_native_texture_sample_frames sets how often the cheaper
// sampled checks run. A change that the samples miss can stay on screen until the next full check,
// so a larger value here lengthens that time. sarn_native_exact_cache does away with the sampling
// shortcut.
SARN_CVAR(int32_t, sarn_native_texture_recheck_frames, kDefaults.texture_recheck_frames,
          "Frames between full re-checks of a large texture (spot checks in between)");
SARN_CVAR(
    int32_t, sarn_native_texture_sample_frames, 1,
    "Frames between the sampled checks of a large cached texture (1: every frame it is used)");
SARN_CVAR(bool, sarn_native_exact_cache, false,
          "Check cached vertex/index buffers and textures with a full content hash every frame (no "
          "sampled-hash shortcut for large ones)");
// The size of the pool is fixed by its first use: going from 4 to 8 while running leaves four
// workers.
SARN_CVAR(
    int32_t, sarn_native_convert_threads, 0,
    "Worker threads that convert per-frame vertex data (fence snapshots, inline vertices) while "
    "the frame is recorded (0: on the render thread; live, the pool keeps its first size)");
SARN_CVAR(int32_t, sarn_native_hash_threads, kDefaults.hash_threads,
          "Worker threads that hash the frame's small textures and buffers before it is recorded "
          "when there is no write watch (0: hash on the render thread)");
SARN_CVAR(
    int32_t, sarn_native_dump_rt_count, 150,
    "Frame dumps: number of per-draw snapshots of --sarn_native_dump_rt (~2.7 MB each at 720p)");
// The time is one allowance for the whole frame, not for each draw. If four draws have waited 10
// ms each, the default 40 is used up and a fifth unfinished pipeline means a skipped draw.
SARN_CVAR(double, sarn_native_pipeline_wait_ms, 40.0,
          "Background pipeline compiles: a frame waits up to this long in total for its draws' "
          "pipelines before skipping them (0: never wait)");
SARN_CVAR(
    bool, sarn_native_colorless, true,
    "Depth-only draws keep the bound pass's colour attachments with writes off (fewer passes)");
SARN_CVAR(bool, sarn_native_depth_clamp, false,
          "Experiment: depth clamp instead of far/near clipping");
// Scales the constant part alone. The slope part has its own factor below, so both must be 0 to
// remove the guest's offset altogether.
SARN_CVAR(double, sarn_native_depth_bias_scale, 1.0,
          "Native renderer (diagnostic, live): multiplier on the constant part of the guest "
          "polygon offset (host depth bias); 0 disables it");
SARN_CVAR(
    double, sarn_native_depth_slope_scale, 1.0,
    "Native renderer (diagnostic, live): multiplier on the slope part of the guest polygon offset");
SARN_CVAR(
    double, sarn_native_farpin_scale, 1.0,
    "Experiment: scale for far-pinned viewports (min == max depth, e.g. the sky dome at 2^-24)");
SARN_CVAR(std::string, sarn_native_skip_ps, "",
          "Diagnostic: drop draws with these pixel shader hashes");
// The budget is a threshold for releasing, not a hard ceiling: textures used within the last 120
// frames stay, even while the cache is above it.
SARN_CVAR(int32_t, sarn_native_texture_budget_mb, 1024,
          "Decoded texture cache budget: textures unused for 120 frames are released above it "
          "(unified memory)");
SARN_CVAR(int32_t, sarn_native_buffer_budget_mb, kDefaults.buffer_budget_mb,
          "Cached vertex/index buffer budget: buffers unused for 120 frames are released above it "
          "(0: no limit)");
SARN_CVAR(bool, sarn_native_lightvol_keep, true,
          "Light-volume stencil marks keep the stencil where the volume is behind the scene (no "
          "holes in the clouds over the sky)");
// Only a request: WantsRectGs() also asks for geometry shader support and enough input components,
// and falls back to the CPU otherwise.
SARN_CVAR(bool, sarn_native_rect_gs, kDefaults.rect_gs,
          "Native renderer: expand rect lists with a geometry shader (else on the CPU)");
SARN_CVAR(std::string, sarn_native_skip_vs, "",
          "Diagnostic: drop draws with these vertex shader hashes");
SARN_CVAR(
    bool, sarn_native_slot_targets, false,
    "Native renderer: separate render targets per frame in flight (frames overlap on the GPU)");
SARN_CVAR(bool, sarn_native_defer_writebacks, true,
          "Native renderer: write small resolves back to guest memory at the end of the frame "
          "instead of right after each resolve (fewer render passes)");
SARN_CVAR(bool, sarn_native_skip_depth_restore, true,
          "Native renderer: skip Sarn's depth restore strips (EDRAM aliasing trick; native depth "
          "targets keep their contents)");
SARN_CVAR(bool, sarn_native_point_float32, kDefaults.point_float32,
          "Native renderer: nearest filtering for 32-bit float and depth (24_8) texture fetches "
          "(GPUs without linear filtering for R32F / D32)");
// RenderScale() clamps the value to 0.5-1 and takes NaN as 1. At 0.75 a 1280 wide target becomes
// 960 wide. DeviceObjects::Create() reads it once, so a later change does not reach objects
// already made.
SARN_CVAR(
    double, sarn_native_render_scale, kDefaults.render_scale,
    "Native renderer: render the full-width (1280) targets at this fraction of their size (0.5-1; "
    "read at start). Needs guest shaders whose SPIR-V reads the pixel scale (specialisation "
    "constant 1)");
SARN_CVAR(bool, sarn_native_zero_new_targets, true,
          "Native renderer: new render targets and resolve destinations start zeroed (Adreno hands "
          "out recycled memory: grey blocks where the game never writes)");
SARN_CVAR(bool, sarn_native_pass_gpu_times, false,
          "Native renderer diagnostic: GPU timestamps between render passes, logged every 300 "
          "frames as ms per frame by kind of pass; left out, with a line saying so, on a queue "
          "without timestamps");
// With 2, one pixel shader run covers up to four pixels. The targets keep their size, and coverage
// and depth are still found at full resolution, so edges of geometry stay sharp while shading gets
// coarser.
SARN_CVAR(int32_t, sarn_native_coarse_shading, 0,
          "Native renderer: shade the 3D passes (full-size targets with depth) at a coarser rate, "
          "a cheaper stand-in for a lower resolution: 0 = every pixel, 1 = 2x1 pixels, 2 = 2x2 "
          "(VK_KHR_fragment_shading_rate)");
SARN_CVAR(bool, sarn_native_draw_clears, kDefaults.draw_clears,
          "Native renderer: colour clears as draws instead of vkCmdClearAttachments (MoltenVK "
          "restarts the Metal render pass for a clear at its start)");
SARN_CVAR(bool, sarn_native_direct_convert, false,
          "Native renderer: vertex conversions write straight into upload memory (cached on Apple "
          "GPUs) instead of through a scratch buffer (write-combined memory elsewhere)");
SARN_CVAR(bool, sarn_native_fragment_barriers, true,
          "Native renderer: render target transitions wait at the fragment stage only");
SARN_CVAR(int32_t, sarn_native_skip_resolves, 0,
          "Native renderer (benchmark only, wrong images): skip colour resolve copies of at least "
          "N texels");
SARN_CVAR(bool, sarn_native_resolve_discard, true,
          "Native renderer: resolve copies over a whole destination do not load its old contents");
// Decides when a resolve's clear is applied; sarn_native_draw_clears decides how a colour clear is
// carried out.
SARN_CVAR(bool, sarn_native_defer_clears, true,
          "Native renderer: apply resolve clears in the target's next render pass instead of a "
          "pass of their own");
SARN_CVAR(bool, sarn_native_fetch_resolves, true,
          "Native renderer: in-pass colour resolves when available (macOS; "
          "SARN_NATIVE_FETCH_RESOLVE=0 at start: off)");
SARN_CVAR(int32_t, sarn_native_fetch_debug, 0,
          "Diagnostic: in-pass resolves store 1 magenta, 2 source + red, 3 source with alpha 1, 4 "
          "a green clear");
// A cap never raises what the game asks for: with 4 here, a request for 8 becomes 4 and a request
// for 2 stays 2.
SARN_CVAR(int32_t, sarn_native_max_anisotropy, 16,
          "Native renderer (live): cap on the anisotropic filtering the game asks for (1 = off; "
          "samplers are cached per setting)");
// Matters only while sarn_native_hold_lost_frames is on. Without such a bound, a steady stream of
// new pipelines could freeze the picture for as long as it lasts.
SARN_CVAR(
    int32_t, sarn_native_hold_max_frames, kDefaults.hold_max_frames,
    "Native renderer (live): longest run of frames --sarn_native_hold_lost_frames repeats before "
    "showing live frames (with the draws still compiling missing) until a complete frame");
// Each level halves both sides, so 2 makes a 1024x1024 texture start at its 256x256 level.
// Textures without mipmaps have no lower level and are left alone.
SARN_CVAR(int32_t, sarn_native_texture_min_lod, 0,
          "Native renderer (live): mip levels skipped at the top of mipmapped textures (0 = full "
          "resolution, 1 = half; cuts texture bandwidth on phones)");
SARN_CVAR(int32_t, sarn_native_msaa_draws, 0,
          "Diagnostic (live): log every draw into a multisampled target for the next N frames "
          "(shaders, primitive, count, target, blend, depth state)");
SARN_CVAR(int32_t, sarn_native_seqdiag, 0,
          "Diagnostic (SARN_NATIVE_PASS_STATS): log the command sequence of the next frame when "
          "set to 1");
// In-pass resolves have to meet this limit as well as the range and texel limits below. With 1, a
// source whose pass has two draws is not resolved in the pass.
SARN_CVAR(
    int32_t, sarn_native_fetch_max_draws, 1,
    "Native renderer: in-pass resolves only when the source's pass has at most this many draws "
    "(after more, framebuffer fetch on MoltenVK read black: phone screen, half-res sky pass)");
// The upper end is left out: "3:5" selects candidates 3 and 4. Halving the range step by step
// finds the one resolve that causes a difference.
SARN_CVAR(
    std::string, sarn_native_fetch_range, "",
    "Diagnostic: in-pass resolves only for this frame's candidates lo:hi (ordinal, hi exclusive)");
// The limit itself still qualifies: a 640x360 destination has exactly 230400 texels and fits,
// while 1280x720 has 921600 and does not.
SARN_CVAR(
    int32_t, sarn_native_storage_max_texels, 230400,
    "Native renderer: in-pass/compute resolves only into destinations up to this many texels");
SARN_CVAR(bool, sarn_native_compute_resolves, false,
          "Tile GPUs (Metal): colour resolves as compute dispatches instead of a render pass each "
          "(slower on the M1: storage usage on the resolve textures costs more than the passes it "
          "saves)");
SARN_CVAR(bool, sarn_native_hold_lost_frames, true,
          "Show the previous frame again instead of a frame that lost draws to pipelines still "
          "compiling");
// First of three stages for a pipeline that is not ready: it compiles on a worker, the frame waits
// up to sarn_native_pipeline_wait_ms, and if the draw is still lost, sarn_native_hold_lost_frames
// repeats the previous frame.
SARN_CVAR(bool, sarn_native_async_pipelines, true,
          "Create new pipelines on worker threads (the draw is skipped until ready) instead of "
          "stalling the frame");
SARN_CVAR(int32_t, sarn_native_dump_frame, 0,
          "Dump this guest frame to logs/native_dump/ (every resolve as a PPM preview)");
// Disk use grows with the count: 3 frames take about 1 GB.
SARN_CVAR(int32_t, sarn_native_dump_frames, 1,
          "Frame dumps: one request (F9) dumps this many consecutive frames (~350 MB each)");
SARN_CVAR(bool, sarn_native_scissor, true,
          "Apply the guest's scissor rectangle to draws (off: draws cover the whole target)");
// Brings back the hashing that the write watch saves, so frame times measured with it on say
// little about normal running.
SARN_CVAR(bool, sarn_native_write_watch_verify, false,
          "Native renderer: also hash textures and buffers the write watch says are unchanged, and "
          "log how many had changed (diagnostic)");
SARN_CVAR(bool, sarn_native_tile_penumbra_all, true,
          "Deferred sun lighting: every 16x16 tile takes the per-pixel penumbra variant (variant "
          "made by the shader compiler); false uses the game's classification (blocky)");
SARN_CVAR(
    int32_t, sarn_native_diag_all, 0,
    "Diagnostic: apply this F11 mode to every draw (3 = flat pixel shader; for GPU-cost A/B)");
SARN_CVAR(bool, sarn_native_flicker_catch, false,
          "Native renderer: detect one-frame glitches (a frame unlike both neighbours), save them "
          "to logs/flicker and log them");
