/*
 * Implements a Direct3D device over guest memory: resources and render state are guest objects and
 * words, while shader binds, draws, clears, resolves, swaps and waits are calls to guest
 * functions. Setters such as SetTexture() and SetViewport() only fill words of the device
 * structure. Host arrays and structures that a guest function takes by address are first copied by
 * Pass() into the block at arguments_, which later calls reuse. Recording and fences go through a
 * Ring made for the call over the same device.
 */
#include "standin/game/d3d/direct3d.h"

#include "standin/game/d3d/functions.h"
#include "standin/game/d3d/objects.h"
#include "standin/game/d3d/ring.h"

namespace game {
namespace {

constexpr uint32_t kArgumentBytes = kConstantsPerStage * kConstantBytes;
constexpr uint32_t kDepthEdramBase = 0x2D0;  // After the 720 tiles of the back buffer.

// The words of a fetch constant that hold its base and mip address.
constexpr bool HoldsAddress(uint32_t word) { return word == 1 || word == 5; }

// x fills the low half and y the high half: 1280 and 720 give 0x02D00500. Neither may be negative,
// as the sign bits of x would overwrite y.
constexpr uint32_t Corner(int32_t x, int32_t y) { return static_cast<uint32_t>(x | y << 16); }

// Bytes to copy for `count` items, at most the argument block. The count is compared before it is
// multiplied, so a huge one cannot wrap: 0x10000000 items of 16 bytes would come to 0.
constexpr uint32_t Clamp(uint32_t count, uint32_t item_bytes) {
  return count < kArgumentBytes / item_bytes ? count * item_bytes : kArgumentBytes;
}

// `bytes` must be a multiple of 4, or the last step reads past `words`. Floats go through as their
// bit patterns, and memcpy spares the source any alignment or type rule.
void StoreWords(Guest guest, uint32_t address, const void* words, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 4) {
    uint32_t word;
    __builtin_memcpy(&word, static_cast<const uint8_t*>(words) + i, sizeof word);
    guest.Store(address + i, word);
  }
}

}  // namespace

// The other initializers already allocate through guest_, so it must stay declared ahead of those
// members in the class.
Direct3D::Direct3D(Guest guest)
    : guest_(guest),
      device_(guest.AllocateVirtual(device_word::kSize)),
      arguments_(guest.AllocateVirtual(kArgumentBytes)),
      back_buffer_(CreateSurface(kScreenWidth, kScreenHeight, 0)),
      depth_buffer_(
          CreateSurface(kScreenWidth, kScreenHeight, kDepthEdramBase, SurfaceFormat::kDepth24)),
      front_buffer_(CreateTexture({.width = kScreenWidth, .height = kScreenHeight})) {
  Ring(guest_, device_).Create();
  guest_.Store(device_ + device_word::kUserData, guest_.AllocatePhysical(kUserDataBytes));
  SetDefaultState();
}

void Direct3D::SetDefaultState() {
  constexpr uint32_t kColorAndDepth = 4, kWholeViewportTransform = 0x3F, kCentresAtHalves = 1;
  SetRegister(Register::kEdramMode, kColorAndDepth);
  SetRegister(Register::kViewportControl, kWholeViewportTransform);
  SetRegister(Register::kVertexControl, kCentresAtHalves);
  SetRegister(Register::kColorMask, 0xF);
  SetRegister(Register::kBlendControl0, kBlendOpaque);
  // Also sets the viewport and scissor to the whole back buffer.
  SetRenderTarget(0, back_buffer_);
  SetDepthSurface(depth_buffer_);
}

// `bytes` is what gets allocated and what the host remembers; `size_word` is what the guest object
// holds, which for vertex buffers carries more than the size.
Buffer Direct3D::CreateBuffer(uint32_t bytes, uint32_t flags, uint32_t size_word) {
  const Buffer buffer = {NewObject(guest_), guest_.AllocatePhysical(bytes), bytes};
  guest_.Store(buffer.object + buffer_word::kFlags, flags);
  guest_.Store(buffer.object + buffer_word::kAddress, buffer.data);
  guest_.Store(buffer.object + buffer_word::kSize, size_word);
  return buffer;
}

Buffer Direct3D::CreateVertexBuffer(uint32_t bytes) {
  constexpr uint32_t kVertexFetchKind = 3;
  // Rounds up to whole words, 10 to 12, which leaves the two lowest bits of the size free for the
  // byte order.
  bytes = (bytes + 3) / 4 * 4;
  const Buffer buffer = CreateBuffer(bytes, 0, bytes | static_cast<uint32_t>(Endian::k8In32));
  // Replaces the plain address that CreateBuffer() stored. Only the object's word carries the kind
  // in its low bits; buffer.data stays plain for writing and for Release().
  guest_.Store(buffer.object + buffer_word::kAddress, buffer.data | kVertexFetchKind);
  return buffer;
}

Buffer Direct3D::CreateIndexBuffer(uint32_t bytes, IndexFormat format) {
  return CreateBuffer(bytes, format == IndexFormat::k32 ? buffer_word::kIndex32Flag : 0, bytes);
}

Texture Direct3D::CreateTexture(const TextureDesc& desc) {
  const TextureTiler tiler(desc);
  const Texture texture = {NewObject(guest_), guest_.AllocatePhysical(tiler.BaseBytes()),
                           desc.levels > 1 ? guest_.AllocatePhysical(tiler.MipBytes()) : 0, desc};
  // Built from the addresses as allocated; SetTexture() converts the address words to physical
  // ones when it binds the texture.
  const FetchConstant fetch = tiler.Fetch(texture.base, texture.mips);
  StoreWords(guest_, texture.object + texture_word::kFetchConstant, &fetch, sizeof fetch);
  return texture;
}

Surface Direct3D::CreateSurface(uint32_t width, uint32_t height, uint32_t edram_base,
                                SurfaceFormat format, uint32_t msaa_code) {
  const uint32_t object = NewObject(guest_);
  guest_.Store(object + surface_word::kSurfaceInfo, width | msaa_code << 16);
  // The base sits in the low bits and the format from bit 16 up, the same layout for colour and
  // depth, so SetRenderTarget() and SetDepthSurface() can copy the word unchanged into their
  // register.
  guest_.Store(object + surface_word::kTargetInfo, edram_base | static_cast<uint32_t>(format)
                                                                    << 16);
  return {object, width, height};
}

Declaration Direct3D::CreateDeclaration(const VertexElement* elements, uint32_t count) {
  const uint32_t object = NewObject(guest_);
  guest_.Store(object + declaration_word::kCount, count);
  for (uint32_t i = 0; i < count; ++i) {
    const VertexElement& element = elements[i];
    const uint32_t at = object + declaration_word::kElements + i * declaration_word::kElementBytes;
    guest_.Store(at, uint32_t{element.stream} << 16 | element.offset);
    guest_.Store(at + 4, static_cast<uint32_t>(element.type));
    guest_.Store(at + 8,
                 static_cast<uint32_t>(element.usage) << 16 | uint32_t{element.usage_index} << 8);
  }
  return {object};
}

Query Direct3D::CreateQuery(uint32_t type) {
  const uint32_t object = NewObject(guest_);
  guest_.Store(object + query_word::kDevice, device_);
  guest_.Store(object + query_word::kType, type);
  return {object};
}

Shader Direct3D::CreateShader(const guest_shader::Shader& shader) {
  const uint32_t container = guest_.AllocateVirtual(guest_shader::ContainerSize(shader));
  guest_shader::WriteContainer(shader, guest_.At(container));
  return CreateShader(shader.stage, container);
}

Shader Direct3D::CreateShader(guest_shader::Stage stage, uint32_t container) {
  PPCFunc* const create = stage == guest_shader::Stage::kVertex ? sub_83813218 : sub_83813030;
  return {guest_.Call(create, container), container};
}

void Direct3D::Release(const Buffer& buffer) {
  guest_.Free(buffer.data);
  DeleteObject(guest_, buffer.object);
}

void Direct3D::Release(const Texture& texture) {
  guest_.Free(texture.base);
  guest_.Free(texture.mips);
  DeleteObject(guest_, texture.object);
}

void Direct3D::Release(const Shader& shader) {
  // The microcode's address is kept in the object, so it is loaded before the object is deleted.
  guest_.Free(guest_.Load(shader.object + shader_word::kMicrocode));
  guest_.Free(shader.container);
  DeleteObject(guest_, shader.object);
}

void Direct3D::SetRenderTarget(uint32_t index, Surface surface) {
  constexpr Register kColorInfo[] = {Register::kColorInfo0, Register::kColorInfo1,
                                     Register::kColorInfo2, Register::kColorInfo3};
  if (index >= 4) return;
  guest_.Store(device_ + device_word::kRenderTargets + 4 * index, surface.object);
  // Unbinding clears just the device's pointer; the registers keep the last surface's values.
  if (surface.object == 0) return;
  SetRegister(kColorInfo[index], guest_.Load(surface.object + surface_word::kTargetInfo));
  // Target 0 alone sets the surface info and resets viewport and scissor, so a viewport of the
  // caller's own has to be set after this call.
  if (index != 0) return;
  SetRegister(Register::kSurfaceInfo, guest_.Load(surface.object + surface_word::kSurfaceInfo));
  const Rect whole = {0, 0, static_cast<int32_t>(surface.width),
                      static_cast<int32_t>(surface.height)};
  SetViewport(whole);
  SetScissor(whole);
}

void Direct3D::SetDepthSurface(Surface surface) {
  guest_.Store(device_ + device_word::kDepthSurface, surface.object);
  if (surface.object == 0) return;
  SetRegister(Register::kDepthInfo, guest_.Load(surface.object + surface_word::kTargetInfo));
}

void Direct3D::SetViewport(Rect area, float min_depth, float max_depth) {
  const struct {
    int32_t x, y, width, height;
    float min_depth, max_depth;
  } viewport = {area.left, area.top, area.right - area.left, area.bottom - area.top,
                min_depth, max_depth};
  StoreWords(guest_, device_ + device_word::kViewport, &viewport, sizeof viewport);
  // Maps clip space to pixels as centre plus scale. An area of 1280 by 720 at the origin gives
  // scale and offset 640 for x, and -360 and 360 for y, so clip y = 1 lands on row 0: the Y scale
  // is negative because rows count downwards.
  SetFloatRegister(Register::kViewportXScale, static_cast<float>(viewport.width) / 2);
  SetFloatRegister(Register::kViewportXOffset, static_cast<float>(area.left + area.right) / 2);
  SetFloatRegister(Register::kViewportYScale, static_cast<float>(viewport.height) / -2);
  SetFloatRegister(Register::kViewportYOffset, static_cast<float>(area.top + area.bottom) / 2);
  SetFloatRegister(Register::kViewportZScale, max_depth - min_depth);
  SetFloatRegister(Register::kViewportZOffset, min_depth);
}

void Direct3D::SetScissor(Rect area) {
  SetRegister(Register::kScissorTopLeft, Corner(area.left, area.top));
  SetRegister(Register::kScissorBottomRight, Corner(area.right, area.bottom));
}

void Direct3D::SetTexture(uint32_t slot, const Texture& texture) {
  if (slot >= kFetchSlots) return;
  const uint32_t fetch = device_ + device_word::kFetchConstants + slot * kFetchConstantBytes;
  for (uint32_t i = 0; i < kFetchConstantBytes / 4; ++i) {
    const uint32_t word =
        texture.object ? guest_.Load(texture.object + texture_word::kFetchConstant + 4 * i) : 0;
    // The GPU reads physical addresses, so the two address words are converted on the way to the
    // device.
    guest_.Store(fetch + 4 * i, HoldsAddress(i) ? Physical(word) : word);
  }
}

void Direct3D::SetDeclaration(Declaration declaration) {
  guest_.Store(device_ + device_word::kDeclaration, declaration.object);
}

void Direct3D::SetRenderState(Register name, uint32_t value) {
  guest_.Call(sub_83818300, device_, name, value);
}

void Direct3D::SetVertexShader(Shader shader) { guest_.Call(sub_83812398, device_, shader.object); }

void Direct3D::SetPixelShader(Shader shader) { guest_.Call(sub_83812190, device_, shader.object); }

void Direct3D::SetStreamSource(uint32_t stream, const Buffer& buffer, uint32_t offset,
                               uint32_t stride) {
  guest_.Call(sub_83806D50, device_, stream, buffer.object, offset, stride);
}

void Direct3D::SetIndices(const Buffer& buffer) {
  guest_.Call(sub_83806E70, device_, buffer.object);
}

void Direct3D::SetConstants(ConstantBank bank, uint32_t first, const Vec4* values, uint32_t count) {
  guest_.Call(bank == ConstantBank::kVertex ? sub_83811EF0 : sub_83811FC8, device_, first,
              Pass(0, values, Clamp(count, sizeof(Vec4))), count);
}

// Returns the guest address at which the caller has to write `count` constants;
// SetInlineConstants() does both steps.
uint32_t Direct3D::BeginInlineConstants(ConstantBank bank, uint32_t first, uint32_t count) {
  return guest_.Call(sub_83813580, device_, bank, first, count);
}

void Direct3D::SetInlineConstants(ConstantBank bank, uint32_t first, const Vec4* values,
                                  uint32_t count) {
  StoreWords(guest_, BeginInlineConstants(bank, first, count), values, Clamp(count, sizeof(Vec4)));
}

void Direct3D::Draw(Primitive primitive, uint32_t first_vertex, uint32_t count) {
  guest_.Call(sub_83810C18, device_, primitive, first_vertex, count);
}

void Direct3D::DrawIndexed(Primitive primitive, int32_t base_vertex, uint32_t first_index,
                           uint32_t count) {
  guest_.Call(sub_83811030, device_, primitive, base_vertex, first_index, count);
}

// The caller writes the vertices at the returned guest address, then calls EndVertices().
uint32_t Direct3D::BeginVertices(Primitive primitive, uint32_t count, uint32_t stride) {
  return guest_.Call(sub_83810218, device_, primitive, count, stride);
}

void Direct3D::EndVertices() { guest_.Call(sub_83810208, device_); }

UserData Direct3D::BeginIndexedVertices(Primitive primitive, int32_t base_vertex,
                                        uint32_t vertex_count, uint32_t index_count,
                                        IndexFormat format, uint32_t stride) {
  guest_.Call(sub_838106D8, device_, primitive, base_vertex, vertex_count, index_count, format,
              stride);
  return {guest_.Load(device_ + device_word::kUserVertices),
          guest_.Load(device_ + device_word::kUserIndices)};
}

void Direct3D::Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil,
                     const Rect* rects, uint32_t rect_count) {
  // A float argument travels in f1 but still uses up its place among the general registers; the 0
  // after argb fills that place, so that stencil arrives in r9.
  guest_.ctx().f1.f64 = depth;
  guest_.Call(sub_8380BCD8, device_, rect_count, Pass(0, rects, Clamp(rect_count, sizeof(Rect))),
              flags, argb, 0, stencil);
}

void Direct3D::Resolve(const Texture& destination, const ResolveOptions& options) {
  guest_.ctx().f1.f64 = options.clear_depth;
  // The offsets 0, 16 and 32 keep the three structures apart in the argument block; all are copied
  // before the guest function runs, in an order that C++ leaves open. Options left null arrive as
  // 0.
  guest_.Call(sub_838045E0, device_, options.flags, Pass(0, options.source, sizeof(Rect)),
              destination.object, Pass(16, options.destination, sizeof(Point)), options.level,
              options.slice, Pass(32, options.clear_color, sizeof(Vec4)));
}

void Direct3D::Swap(const Texture& front_buffer) {
  guest_.Call(sub_838146B8, device_, front_buffer.object);
}

void Direct3D::Present() {
  Resolve(front_buffer_);
  Swap(front_buffer_);
}

void Direct3D::IssueQuery(Query query, uint32_t flags) {
  guest_.Call(sub_83815FB0, query.object, flags);
}

bool Direct3D::GetQueryData(Query query, uint32_t& samples) {
  // Cleared first, so that `samples` comes out as 0 when the guest function writes nothing.
  guest_.Store(arguments_, 0);
  const bool ready = guest_.Call(sub_832BA500, query.object, arguments_) == 1;
  samples = guest_.Load(arguments_);
  return ready;
}

CommandBuffer Direct3D::CreateCommandBuffer(uint32_t bytes) {
  return CreateBuffer(bytes, 0, bytes);
}

void Direct3D::BeginCommandBuffer(const CommandBuffer& buffer) {
  Ring(guest_, device_).BeginRecording(buffer.data, buffer.bytes);
}

// EndRecording() gives the address where the commands end; less the start, that is their length in
// bytes: 0x40 for a buffer at 0x1000 that ends at 0x1040.
void Direct3D::EndCommandBuffer(const CommandBuffer& buffer) {
  guest_.Store(buffer.object + buffer_word::kRecordedBytes,
               Ring(guest_, device_).EndRecording() - buffer.data);
}

void Direct3D::RunCommandBuffer(const CommandBuffer& buffer) {
  guest_.Call(sub_838087C8, device_, buffer.object);
}

uint32_t Direct3D::InsertFence() { return Ring(guest_, device_).InsertFence(); }

uint32_t Direct3D::next_fence() const { return Ring(guest_, device_).next_fence(); }

uint32_t Direct3D::fence_address() const {
  return guest_.Load(device_ + device_word::kFenceAddress);
}

// Enters the wait that GpuFenceWait is bound to, with the device in r3 and the fence in r4.
void Direct3D::WaitForFence(uint32_t fence) { guest_.Call(sub_8380CEF8, device_, fence); }

void Direct3D::SetRegister(Register name, uint32_t value) {
  guest_.Store(device_ + ShadowOffset(name), value);
}

void Direct3D::SetFloatRegister(Register name, float value) {
  guest_.StoreFloat(device_ + ShadowOffset(name), value);
}

// Returns the copy's guest address, or 0 for null. The copy lasts until the next one at that
// offset, and `offset + bytes` must stay within kArgumentBytes.
uint32_t Direct3D::Pass(uint32_t offset, const void* words, uint32_t bytes) {
  if (!words) return 0;
  StoreWords(guest_, arguments_ + offset, words, bytes);
  return arguments_ + offset;
}

}  // namespace game
