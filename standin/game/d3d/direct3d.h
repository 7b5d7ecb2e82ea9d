// The game's side of its Direct3D run time. A method marked "Hooked" loads the guest registers and
// calls the `sub_` function, so it passes through the host's override; the others only write the
// device, as the console's inline functions do. One thread at a time.
//
// Arguments are passed on unchecked, so tests can play a hostile guest; the objects' words
// (layout.h) can be overwritten through guest(). Whatever the counts, the run time itself stays
// inside its own memory.
#pragma once

#include <stdint.h>

#include "standin/game/d3d/layout.h"
#include "standin/game/formats/texture_tiler.h"
#include "standin/game/formats/vertex_packer.h"
#include "standin/game/guest.h"
#include "standin/tools/shader_container.h"

namespace game {

inline constexpr uint32_t kScreenWidth = 1280;
inline constexpr uint32_t kScreenHeight = 720;

enum class Primitive : uint32_t {
  kPoints = 1,
  kLines = 2,
  kLineStrip = 3,
  kTriangles = 4,
  kFan = 5,
  kStrip = 6,
  kRects = 8,
  kQuads = 13,
};

enum class IndexFormat : uint32_t { k16 = 1, k32 = 6 };
enum class ConstantBank : uint32_t { kVertex, kPixel };
enum class SurfaceFormat : uint32_t { k8888 = 0, kDepth24 = 0, k16161616Float = 7 };

// Values of Register::kDepthControl, kBlendControl0 and kModeControl.
inline constexpr uint32_t kDepthOff = 0;
inline constexpr uint32_t kDepthTest = 0x32;  // Less or equal.
inline constexpr uint32_t kDepthTestAndWrite = 0x36;
inline constexpr uint32_t kBlendOpaque = 0x00010001;
inline constexpr uint32_t kBlendAlpha = 0x07010706;
inline constexpr uint32_t kBlendAdd = 0x01000106;  // Weighted by the source's alpha.
inline constexpr uint32_t kCullNone = 0;
inline constexpr uint32_t kCullClockwise = 2;
inline constexpr uint32_t kCullCounterClockwise = 6;

// Flags of Clear(), Resolve() and IssueQuery().
inline constexpr uint32_t kClearColor = 0x01;
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;
inline constexpr uint32_t kResolveDepth = 0x04;
inline constexpr uint32_t kResolveThenClearColor = 0x100;
inline constexpr uint32_t kResolveThenClearDepth = 0x200;
inline constexpr uint32_t kQueryEnd = 1;
inline constexpr uint32_t kQueryBegin = 2;

// What the run time itself answers to a finished query, having no samples to count.
inline constexpr uint32_t kEmulatedQuerySamples = 12345;

struct Vec4 {
  float x, y, z, w;
};
struct Point {
  int32_t x, y;
};
struct Rect {
  int32_t left, top, right, bottom;
};

// Handles hold guest virtual addresses. A zeroed one unbinds.
struct Buffer {
  uint32_t object, data, bytes;
};
struct Texture {
  uint32_t object, base, mips;
  TextureDesc desc;
};
struct Surface {
  uint32_t object, width, height;
};
struct Shader {
  uint32_t object, container;
};
struct Declaration {
  uint32_t object;
};
struct Query {
  uint32_t object;
};
using CommandBuffer = Buffer;

// Guest memory that the caller fills after the call.
struct UserData {
  uint32_t vertices, indices;
};

struct ResolveOptions {
  uint32_t flags = 0;  // Bits 0-1 choose the render target.
  const Rect* source = nullptr;
  const Point* destination = nullptr;
  const Vec4* clear_color = nullptr;
  float clear_depth = 1;
  uint32_t level = 0;
  uint32_t slice = 0;
};

class Direct3D {
 public:
  // Makes the device and its command ring. The back buffer and its depth surface are bound, with
  // depth test, blending and culling off. Needs a run time's guest memory. Without a GPU plug-in
  // nothing reaches a fence, and nothing waits for one.
  explicit Direct3D(Guest guest);

  Guest guest() const { return guest_; }
  uint32_t device() const { return device_; }
  Surface back_buffer() const { return back_buffer_; }
  Surface depth_buffer() const { return depth_buffer_; }
  const Texture& front_buffer() const { return front_buffer_; }

  Buffer CreateVertexBuffer(uint32_t bytes);
  Buffer CreateIndexBuffer(uint32_t bytes, IndexFormat format = IndexFormat::k16);
  Texture CreateTexture(const TextureDesc& desc);
  Surface CreateSurface(uint32_t width, uint32_t height, uint32_t edram_base,
                        SurfaceFormat format = SurfaceFormat::k8888, uint32_t msaa_code = 0);
  Declaration CreateDeclaration(const VertexElement* elements, uint32_t count);
  template <uint32_t kCount>
  Declaration CreateDeclaration(const VertexElement (&elements)[kCount]) {
    return CreateDeclaration(elements, kCount);
  }
  Query CreateQuery(uint32_t type = query_word::kOcclusionType);
  // Hooked. The second form takes any bytes as the container.
  Shader CreateShader(const guest_shader::Shader& shader);
  Shader CreateShader(guest_shader::Stage stage, uint32_t container);
  // What is released must be unbound and no longer in use by the GPU.
  void Release(const Buffer& buffer);
  void Release(const Texture& texture);
  void Release(const Shader& shader);

  VertexPacker Pack(uint32_t address) const { return VertexPacker(guest_.At(address)); }
  // See TextureTiler::Fill().
  template <typename BlockAt>
  void Fill(const Texture& texture, uint32_t level, BlockAt block_at, uint32_t first_row = 0,
            uint32_t end_row = UINT32_MAX) const {
    TextureTiler(texture.desc)
        .Fill(guest_.At(level == 0 ? texture.base : texture.mips), level, block_at, first_row,
              end_row);
  }

  // Target 0 also sets the surface pitch, and the viewport and scissor to the whole surface.
  void SetRenderTarget(uint32_t index, Surface surface);
  void SetDepthSurface(Surface surface);
  void SetViewport(Rect area, float min_depth = 0, float max_depth = 1);
  void SetScissor(Rect area);
  void SetTexture(uint32_t slot, const Texture& texture);
  void SetDeclaration(Declaration declaration);

  // Hooked.
  void SetRenderState(Register name, uint32_t value);
  void SetVertexShader(Shader shader);
  void SetPixelShader(Shader shader);
  void SetStreamSource(uint32_t stream, const Buffer& buffer, uint32_t offset, uint32_t stride);
  void SetIndices(const Buffer& buffer);
  // The next draw flushes the constants to the ring.
  void SetConstants(ConstantBank bank, uint32_t first, const Vec4* values, uint32_t count);
  void SetConstant(ConstantBank bank, uint32_t index, const Vec4& value) {
    SetConstants(bank, index, &value, 1);
  }
  // Writes constants straight to the ring, leaving the device's copies stale. The first form
  // returns where to put them.
  uint32_t BeginInlineConstants(ConstantBank bank, uint32_t first, uint32_t count);
  void SetInlineConstants(ConstantBank bank, uint32_t first, const Vec4* values, uint32_t count);

  // Hooked.
  void Draw(Primitive primitive, uint32_t first_vertex, uint32_t count);
  void DrawIndexed(Primitive primitive, int32_t base_vertex, uint32_t first_index, uint32_t count);
  uint32_t BeginVertices(Primitive primitive, uint32_t count, uint32_t stride);
  void EndVertices();
  // Nothing closes this draw: fill its data before the next call.
  UserData BeginIndexedVertices(Primitive primitive, int32_t base_vertex, uint32_t vertex_count,
                                uint32_t index_count, IndexFormat format, uint32_t stride);
  // `argb` is 0xAARRGGBB. At most 256 rectangles.
  void Clear(uint32_t flags, uint32_t argb, float depth = 1, uint32_t stencil = 0,
             const Rect* rects = nullptr, uint32_t rect_count = 0);
  void Resolve(const Texture& destination, const ResolveOptions& options = {});
  void Swap(const Texture& front_buffer);
  // Resolves render target 0 into the front buffer and swaps.
  void Present();

  // Hooked. GetQueryData() is false while the result is not ready.
  void IssueQuery(Query query, uint32_t flags);
  bool GetQueryData(Query query, uint32_t& samples);

  // Calls between Begin and End go into the buffer; its capacity must hold them (64 bytes a draw,
  // and its constants). Only Run is hooked.
  CommandBuffer CreateCommandBuffer(uint32_t bytes = 0x10000);
  void BeginCommandBuffer(const CommandBuffer& buffer);
  void EndCommandBuffer(const CommandBuffer& buffer);
  void RunCommandBuffer(const CommandBuffer& buffer);

  // Every command carries the value of the next fence; values go up by 2. InsertFence() hands the
  // ring to the GPU, which writes the returned value to fence_address() when it gets there.
  uint32_t InsertFence();
  uint32_t next_fence() const;
  uint32_t fence_address() const;
  // Through the host's override of the GPU-fence wait.
  void WaitForFence(uint32_t fence);

 private:
  Buffer CreateBuffer(uint32_t bytes, uint32_t flags, uint32_t size_word);
  void SetDefaultState();
  void SetRegister(Register name, uint32_t value);
  void SetFloatRegister(Register name, float value);
  // Copies host-order words to guest memory that lasts until the next call; null gives 0.
  uint32_t Pass(uint32_t offset, const void* words, uint32_t bytes);

  Guest guest_;
  uint32_t device_;
  uint32_t arguments_;
  Surface back_buffer_;
  Surface depth_buffer_;
  Texture front_buffer_;
};

}  // namespace game
