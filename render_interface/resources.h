// Buffers, textures, views, samplers, shaders, pools, framebuffers and query pools. They may be
// created and destroyed on any thread; each is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render_interface/object.h"
#include "render_interface/types.h"

namespace rhi {

// The three host-visible heaps are coherent: nothing needs flushing.
enum class RenderHeapType : uint32_t {
  UNKNOWN = 0,
  DEFAULT = 1,     // Device memory.
  UPLOAD = 2,      // Written by the host; a copy source.
  READBACK = 3,    // Read by the host; a copy destination.
  GPU_UPLOAD = 4,  // Device memory that the host can write.
};

// Bits that combine with |, as in RenderBufferFlags::VERTEX | RenderBufferFlags::INDEX.
struct RenderBufferFlags {
  enum : uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    DEVICE_ADDRESS = 0x400,
  };
};

struct RenderBufferDesc {
  uint64_t size = 0;
  RenderHeapType heapType = RenderHeapType::DEFAULT;
  uint32_t flags = RenderBufferFlags::NONE;
  bool committed = false;  // Gets a memory allocation of its own.
};

// A byte range of a buffer. Only a hint: the whole buffer is mapped.
struct RenderRange {
  uint64_t begin = 0;
  uint64_t end = 0;
};

class RenderBufferFormattedView : public RenderObject {};

struct RenderBufferStructuredView {
  uint32_t structureByteStride = 0;
  uint32_t firstElement = 0;
};

class RenderBuffer : public RenderObject {
 public:
  // The whole buffer, or null. Maps nest, and a buffer may be destroyed while it is mapped.
  virtual void* map(uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
  virtual void unmap(uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
  virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(
      RenderFormat format) = 0;
  virtual void setName(const std::string& name) = 0;
  // 0 unless the device has addresses and the buffer is CONSTANT or DEVICE_ADDRESS.
  virtual uint64_t getDeviceAddress() const = 0;
};

struct RenderBufferReference {
  const RenderBuffer* ref = nullptr;
  uint64_t offset = 0;

  bool operator==(const RenderBufferReference&) const = default;
};

enum class RenderTextureDimension : uint32_t {
  UNKNOWN = 0,
  TEXTURE_1D = 1,
  TEXTURE_2D = 2,
  TEXTURE_3D = 3,
};

enum class RenderTextureViewDimension : uint32_t {
  UNKNOWN = 0,
  TEXTURE_1D = 1,
  TEXTURE_2D = 2,
  TEXTURE_3D = 3,
  TEXTURE_CUBE = 4,
};

struct RenderTextureFlags {
  enum : uint32_t { NONE = 0, RENDER_TARGET = 0x1, DEPTH_TARGET = 0x2, STORAGE = 0x4, CUBE = 0x10 };
};

enum class RenderTextureArrangement : uint32_t { UNKNOWN = 0, ROW_MAJOR = 1 };

// Every texture can be sampled and copied to and from. A format, size, level count or sample count
// that the device does not support gives an invalid texture.
struct RenderTextureDesc {
  RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;
  uint32_t mipLevels = 1;
  uint32_t arraySize = 1;
  RenderMultisampling multisampling = {};
  RenderFormat format = RenderFormat::R8G8B8A8_UNORM;
  RenderTextureArrangement textureArrangement = RenderTextureArrangement::UNKNOWN;
  uint32_t flags = RenderTextureFlags::NONE;
  bool committed = false;
};

enum class RenderSwizzle : uint8_t { IDENTITY = 0, ZERO = 1, ONE = 2, R = 3, G = 4, B = 5, A = 6 };

struct RenderComponentMapping {
  RenderSwizzle r = RenderSwizzle::IDENTITY;
  RenderSwizzle g = RenderSwizzle::IDENTITY;
  RenderSwizzle b = RenderSwizzle::IDENTITY;
  RenderSwizzle a = RenderSwizzle::IDENTITY;

  bool operator==(const RenderComponentMapping&) const = default;
};

// Counts are cut to what the texture has. The format is the texture's own, except that R8_UINT on
// a D32_FLOAT_S8_UINT depth target views its stencil.
struct RenderTextureViewDesc {
  RenderFormat format = RenderFormat::UNKNOWN;  // UNKNOWN: the texture's.
  RenderTextureViewDimension dimension = RenderTextureViewDimension::TEXTURE_2D;
  uint32_t mipLevels = UINT32_MAX;
  uint32_t mipSlice = 0;
  uint32_t arraySize = UINT32_MAX;
  uint32_t arrayIndex = 0;
  RenderComponentMapping componentMapping = {};
};

class RenderTextureView : public RenderObject {};

class RenderTexture : public RenderObject {
 public:
  virtual std::unique_ptr<RenderTextureView> createTextureView(
      const RenderTextureViewDesc& desc) const = 0;
  virtual void setName(const std::string& name) = 0;
};

enum class RenderFilter : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };

enum class RenderMipmapMode : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };

enum class RenderTextureAddressMode : uint32_t {
  UNKNOWN = 0,
  WRAP = 1,
  MIRROR = 2,
  CLAMP = 3,
  BORDER = 4,
  MIRROR_ONCE = 5,
};

enum class RenderBorderColor : uint32_t {
  UNKNOWN = 0,
  TRANSPARENT_BLACK = 1,
  OPAQUE_BLACK = 2,
  OPAQUE_WHITE = 3,
};

// Bias and anisotropy are cut to the device's limits. Without samplerMirrorClampToEdge, MIRROR_ONCE
// becomes MIRROR, which is the same from -1 to 1.
struct RenderSamplerDesc {
  RenderFilter minFilter = RenderFilter::LINEAR;
  RenderFilter magFilter = RenderFilter::LINEAR;
  RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
  RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
  RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
  RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
  float mipLODBias = 0;
  uint32_t maxAnisotropy = 16;
  bool anisotropyEnabled = false;
  RenderComparisonFunction comparisonFunc = RenderComparisonFunction::NEVER;
  bool comparisonEnabled = false;
  RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
  float minLOD = 0;
  float maxLOD = 1000;
};

class RenderSampler : public RenderObject {};

class RenderShader : public RenderObject {
 public:
  virtual void setName(const std::string& name) = 0;
};

struct RenderPoolDesc {
  RenderHeapType heapType = RenderHeapType::DEFAULT;
  uint32_t minBlockCount = 0;
  uint32_t maxBlockCount = 0;  // 0: no limit.
  bool useLinearAlgorithm = false;
};

// Textures made here take their memory from the pool; buffers take theirs from the device.
class RenderPool : public RenderObject {
 public:
  virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
  virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
};

// When drawing starts, colour attachments are in layout COLOR_WRITE and the depth attachment in
// DEPTH_WRITE (DEPTH_READ when it is read-only).
struct RenderFramebufferDesc {
  const RenderTexture* const* colorAttachments = nullptr;
  // A null array or a null entry means the texture's own view.
  const RenderTextureView* const* colorAttachmentViews = nullptr;
  uint32_t colorAttachmentCount = 0;
  const RenderTexture* depthAttachment = nullptr;
  const RenderTextureView* depthAttachmentView = nullptr;  // Wins over depthAttachment.
  bool depthAttachmentReadOnly = false;
  bool colorLoadDontCare = false;  // Every pass starts with undefined colour contents.
};

// Has the size of its first attachment; no other attachment may be smaller.
class RenderFramebuffer : public RenderObject {
 public:
  virtual uint32_t getWidth() const = 0;
  virtual uint32_t getHeight() const = 0;
};

class RenderQueryPool : public RenderObject {
 public:
  // Reads all queries without waiting: timestamps in nanoseconds, occlusion queries in samples.
  // An unfinished occlusion query keeps its old value. A timestamp pool wants every query written:
  // otherwise it prints the failure and leaves the values in ticks.
  virtual void queryResults() = 0;
  virtual const uint64_t* getResults() const = 0;
  virtual uint32_t getCount() const = 0;  // 0 for an invalid pool.
  // Reads only the first `count` queries, for a pool of which a frame uses a part.
  virtual void queryFirstResults(uint32_t count) = 0;
};

}  // namespace rhi
