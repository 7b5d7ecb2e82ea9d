// The overrides of the game's Direct3D run time. Each only says which register carries which
// argument, and whether capture comes before or after the game's own implementation.
#include <quor/system/kernel_state.h>

#include "base/clock.h"
#include "base/override.h"
#include "native/capture/capture.h"
#include "native/packet/native_mode.h"
#include "native/probes/d3d_probe.h"
#include "native/probes/stats.h"
#include "native/process_capture.h"

namespace sarn::native {
namespace {

GuestSpace Memory() { return GuestSpace(*quor::system::kernel_state()->memory()); }
// Call this before the game's implementation, which may replace the device in r3 with its return
// value.
GuestDevice DeviceOf(const PPCContext& ctx) { return GuestDevice(Memory(), ctx.r3.u32); }
DeviceShadow& Shadow() { return ProcessCapture().shadow(); }

void CreateShader(ShaderStage stage, PPCFunc& create, PPCContext& ctx, uint8_t* base) {
  // r3 carries the container on entry and the created object on return, so the container's address
  // has to be saved before the call.
  const uint32_t container = ctx.r3.u32;
  create(ctx, base);
  ProcessCapture().AfterCreateShader(Memory(), stage, container, ctx.r3.u32);
}

}  // namespace

SARN_OVERRIDE(83813218) {  // CreateVertexShader
  CreateShader(ShaderStage::kVertex, __imp__sub_83813218, ctx, base);
}

SARN_OVERRIDE(83813030) {  // CreatePixelShader
  CreateShader(ShaderStage::kPixel, __imp__sub_83813030, ctx, base);
}

SARN_OVERRIDE(83818300) {  // SetRenderState
  StatCount(StatCounter::kRenderState);
  __imp__sub_83818300(ctx, base);
}

SARN_OVERRIDE(83812398) {  // SetVertexShader
  StatCount(StatCounter::kVertexShader);
  // The shadow keeps the guest address from r4, and is updated before the game's own code runs.
  Shadow().vertex_shader = ctx.r4.u32;
  __imp__sub_83812398(ctx, base);
}

SARN_OVERRIDE(83812190) {  // SetPixelShader
  StatCount(StatCounter::kPixelShader);
  Shadow().pixel_shader = ctx.r4.u32;
  __imp__sub_83812190(ctx, base);
}

SARN_OVERRIDE(83806E70) {  // SetIndices
  StatCount(StatCounter::kIndexBuffer);
  Shadow().index_buffer = ctx.r4.u32;
  __imp__sub_83806E70(ctx, base);
}

SARN_OVERRIDE(83806D50) {  // SetStreamSource
  StatCount(StatCounter::kVertexBuffer);
  // r4 is the stream's index; the buffer, offset and stride follow in r5 to r7.
  Shadow().BindStream(ctx.r4.u32,
                      {.buffer = ctx.r5.u32, .offset = ctx.r6.u32, .stride = ctx.r7.u32});
  __imp__sub_83806D50(ctx, base);
}

SARN_OVERRIDE(83811EF0) {  // SetVertexConstants
  Shadow().inline_constants.OnSet(ShaderStage::kVertex, ctx.r4.u32, ctx.r6.u32);
  __imp__sub_83811EF0(ctx, base);
}

SARN_OVERRIDE(83811FC8) {  // SetPixelConstants
  Shadow().inline_constants.OnSet(ShaderStage::kPixel, ctx.r4.u32, ctx.r6.u32);
  __imp__sub_83811FC8(ctx, base);
}

SARN_OVERRIDE(83818698) {  // FlushConstants
  StatCount(StatCounter::kAluConstants);
  // The register in r5 decides the stage: the first pixel register means pixel constants, and any
  // other value counts as vertex constants. r4 is passed on at its full 64 bits.
  const bool pixel = ctx.r5.u32 == pm4::kFirstPixelAluRegister;
  Shadow().inline_constants.OnFlush(pixel ? ShaderStage::kPixel : ShaderStage::kVertex, ctx.r4.u64);
  __imp__sub_83818698(ctx, base);
}

SARN_OVERRIDE(83813580) {  // BeginInlineConstants
  // The arguments are copied first because the game's call is free to overwrite these registers,
  // and r3 then holds the address it returns.
  const uint32_t bank = ctx.r4.u32;
  const uint32_t start = ctx.r5.u32;
  const uint32_t count = ctx.r6.u32;
  __imp__sub_83813580(ctx, base);
  InlineConstants& constants = Shadow().inline_constants;
  // Without a bank of 0 or 1 and a returned address there is nothing to follow, so no new upload
  // begins.
  if (bank > 1 || ctx.r3.u32 == 0) return constants.CompleteUpload();
  constants.BeginUpload(bank == 0 ? ShaderStage::kVertex : ShaderStage::kPixel, start, count,
                        Memory().At(ctx.r3.u32));
}

SARN_OVERRIDE(83810C18) {  // Draw
  StatCount(StatCounter::kDraw);
  // Capture runs first, while the device is still as the game set it up for this draw.
  ProcessCapture().OnDraw(DeviceOf(ctx),
                          {.primitive = ctx.r4.u32, .start = ctx.r5.u32, .count = ctx.r6.u32});
  __imp__sub_83810C18(ctx, base);
}

SARN_OVERRIDE(83811030) {  // DrawIndexed
  StatCount(StatCounter::kDrawIndexed);
  Capture& capture = ProcessCapture();
  const GuestDevice device = DeviceOf(ctx);
  capture.OnDraw(device, {.indexed = true,
                          .primitive = ctx.r4.u32,
                          .base_vertex = ctx.r5.s32,
                          .start = ctx.r6.u32,
                          .count = ctx.r7.u32});
  // The probe brackets the game's implementation alone, so OnDraw has to come before BeforeDraw.
  capture.register_probe().BeforeDraw(device);
  __imp__sub_83811030(ctx, base);
  capture.register_probe().AfterDraw(device);
}

SARN_OVERRIDE(83810218) {  // BeginVertices
  StatCount(StatCounter::kBeginVertices);
  const GuestDevice device = DeviceOf(ctx);
  const DrawCall call{.primitive = ctx.r4.u32, .count = ctx.r5.u32};
  // The vertex address is known only once the game's call has returned it in r3. The other
  // arguments have to be read before that. At AfterBeginVertices the memory is reserved but the
  // game has not written its vertices yet.
  UserData data{.vertex_count = ctx.r5.u32, .stride = ctx.r6.u32};
  __imp__sub_83810218(ctx, base);
  data.vertices = ctx.r3.u32;
  ProcessCapture().AfterBeginVertices(device, call, data);
}

SARN_OVERRIDE(83810208) {  // EndVertices
  // The game has written its vertices by the time it calls this, so capture is told before the
  // game's own code goes on.
  ProcessCapture().OnEndVertices();
  __imp__sub_83810208(ctx, base);
}

SARN_OVERRIDE(838106D8) {  // BeginIndexedVertices
  StatCount(StatCounter::kDrawOther);
  const GuestDevice device = DeviceOf(ctx);
  const DrawCall call{
      .indexed = true, .primitive = ctx.r4.u32, .base_vertex = ctx.r5.s32, .count = ctx.r7.u32};
  // Bit 2 of r8 selects 32-bit indices: a value of 4 sets index32, a value of 2 does not.
  UserData data{.vertex_count = ctx.r6.u32, .stride = ctx.r9.u32, .index32 = Bit<2>(ctx.r8.u32)};
  __imp__sub_838106D8(ctx, base);
  // Unlike BeginVertices, this reads both addresses from the device, and only after the game's
  // call has set them.
  data.vertices = device.UserVertices();
  data.indices = device.UserIndices();
  ProcessCapture().AfterBeginIndexedVertices(device, call, data);
}

SARN_OVERRIDE(8380BCD8) {  // Clear
  const GuestDevice device = DeviceOf(ctx);
  // The call is saved up front because AfterClear needs it once the registers may have changed.
  // Depth travels in f1 as a double, which is why the integer arguments skip r8 and stencil comes
  // from r9.
  const ClearCall call{.flags = ctx.r6.u32,
                       .color = ctx.r7.u32,
                       .depth = static_cast<float>(ctx.f1.f64),
                       .stencil = ctx.r9.u32,
                       .rect_count = ctx.r4.u32,
                       .rects = ctx.r5.u32};
  // Capture needs both sides of the game's Clear: the state before it for comparison, and the
  // state after it for the record.
  ProcessCapture().OnClear(device);
  __imp__sub_8380BCD8(ctx, base);
  ProcessCapture().AfterClear(device, call);
}

SARN_OVERRIDE(838045E0) {  // Resolve
  // Capture comes before the game's Resolve, in contrast to Clear, so it sees the device as it was
  // on entry.
  ProcessCapture().OnResolve(DeviceOf(ctx), {.flags = ctx.r4.u32,
                                             .src_rect = ctx.r5.u32,
                                             .dest_texture = ctx.r6.u32,
                                             .dest_point = ctx.r7.u32,
                                             .dest_level = ctx.r8.u32,
                                             .dest_slice = ctx.r9.u32,
                                             .clear_color = ctx.r10.u32,
                                             .clear_depth = static_cast<float>(ctx.f1.f64)});
  __imp__sub_838045E0(ctx, base);
}

SARN_OVERRIDE(83815FB0) {  // IssueQuery
  ProcessCapture().OnQueryIssue(Memory(), ctx.r3.u32, ctx.r4.u32);
  __imp__sub_83815FB0(ctx, base);
}

SARN_OVERRIDE(832BA500) {  // GetQueryData
  // Both arguments are saved because the game's call returns its own result in r3, which stands
  // unless a native answer replaces it below.
  const uint32_t query = ctx.r3.u32;
  const uint32_t result = ctx.r4.u32;
  __imp__sub_832BA500(ctx, base);
  // The backend decides once, too, whether it counts samples.
  static const bool answers_natively = ModeIsOn();
  // A null result address leaves nowhere to store a count, so the game's answer is kept.
  if (!answers_natively || result == 0) return;
  const QueryAnswer answer = ProcessCapture().AnswerQuery(query);
  if (answer.kind == QueryAnswer::Kind::kKeepGames) return;
  // The comparison makes r3 1 for a ready answer and 0 for one that is still pending.
  ctx.r3.u64 = answer.kind == QueryAnswer::Kind::kReady;
  // The count is stored big-endian, as the guest reads it.
  StoreBig<uint32_t>(base + result, answer.samples);
}

SARN_OVERRIDE(838087C8) {  // RunCommandBuffer
  // With no device there is no ring pointer to read, so the call goes straight through.
  if (ctx.r3.u32 == 0) return __imp__sub_838087C8(ctx, base);
  const GuestDevice device = DeviceOf(ctx);
  // Saving the ring pointer before the run lets capture compare it with where the ring stands
  // afterwards.
  const uint32_t ring_before = device.RingPointer();
  __imp__sub_838087C8(ctx, base);
  ProcessCapture().AfterCommandBufferRun(device, ring_before);
}

SARN_OVERRIDE(838146B8) {  // Swap
  ProbeFrame();
  // Capture's frame ends before the game's Swap runs, whether or not statistics are on.
  ProcessCapture().OnSwap(ctx.r4.u32);
  if (!StatsEnabled()) return __imp__sub_838146B8(ctx, base);
  // The device is saved because r3 may change during the call. The two clock readings enclose only
  // the game's Swap, which leaves capture's own work out of the measured time.
  const uint32_t device = ctx.r3.u32;
  const Clock::TimePoint begin = Clock::Steady().Now();
  __imp__sub_838146B8(ctx, base);
  StatsSwap(begin, Clock::Steady().Now(), device);
}

}  // namespace sarn::native
