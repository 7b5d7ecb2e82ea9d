/*
 * Defines the settings that choose how a draw's geometry is protected, how the command processor
 * behaves at fences, and which diagnostics run.
 */
#include "native/capture/cvars.h"

// Takes precedence over sarn_native_fence_copy: Capture queues no fence copies while this is on.
SARN_CVAR(bool, sarn_native_snapshot_draws, false,
          "Copy every draw's vertex and index data at the D3D call instead of reading guest memory "
          "when the frame is recorded");
SARN_CVAR(int32_t, sarn_native_fence_lag, 0,
          "Kicks the game's GPU fence is held back (the real GPU runs behind the CPU; released "
          "when the command processor idles and at every swap)");
SARN_CVAR(bool, sarn_native_fence_wait, true,
          "The command processor waits at a GPU fence until the renderer recorded the draws before "
          "it (textures too) when their frame is complete, instead of copying their vertex data");
SARN_CVAR(
    int32_t, sarn_native_fence_wait_ms, 100,
    "Longest wait of the command processor at a GPU fence for the renderer (then it copies, or "
    "gives up for the frame being recorded; Mac: stalls past 100 ms left one-frame slabs)");
SARN_CVAR(bool, sarn_native_fence_wait_draw, false,
          "Experiment, with --sarn_native_fence_wait: wait only until the draw before the fence is "
          "recorded, not its whole frame (the command processor then reaches the fences of the "
          "frame still being built and copies ~3x more draw data: no gain measured, Mac swapping)");
// With this and sarn_native_snapshot_draws both off, Capture neither copies a draw's geometry nor
// queues it for copying.
SARN_CVAR(bool, sarn_native_fence_copy, true,
          "Copy a draw's vertex and index data when the GPU fence after it is reached before the "
          "frame was recorded (the game may reuse that memory from then on)");
// CollapseDetector is shown draws only while this is on, and asks for the dump at the 120th
// collapsed frame with no normal leaf in between.
SARN_CVAR(bool, sarn_native_dump_on_collapse, false,
          "Diagnostic: dump the first frame with a collapsed tree leaf draw (tree orbs)");
// The scanner runs before each draw is recorded, so it also sees a draw that the packet has no
// room for.
SARN_CVAR(bool, sarn_native_pm4_scan, false,
          "Diagnostic: log ALU constant writes found in the PM4 stream between draws (tree orbs)");
SARN_CVAR(int32_t, sarn_native_layout_probe, 0,
          "Log objects and register shadow for the first draws of this guest frame");
SARN_CVAR(std::string, sarn_native_shader_dump, "",
          "Directory to dump every Xenos shader container the game creates");
