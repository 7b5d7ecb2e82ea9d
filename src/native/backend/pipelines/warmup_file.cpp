/*
 * Turns pipeline descriptions into bytes and back, and splits a file into the records that hold
 * them. Transfer lists the fields once for both Writer and Reader, so the two directions cannot
 * drift apart. ParseRecords checks only a record's frame and keeps its description as bytes;
 * ParseDescription decodes those and lets the IsSane checks decide whether the values may be used.
 * Reading a file stops at the first record that is cut or damaged, since the start of the next one
 * is then unknown.
 */
#include "native/backend/pipelines/warmup_file.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <type_traits>
#include <unordered_map>

#include "support/bytes.h"
#include "support/files.h"

namespace sarn::native {
namespace {

using State = rhi::RenderGraphicsPipelineDesc;

constexpr uint32_t kRecordMagic = 0x32504C47;  // "GLP2"
constexpr uint32_t kRecordFrameBytes = 8;      // The magic and the length of the rest.
// The key, the vertex hash and the pixel hash, eight bytes each.
constexpr uint32_t kRecordHashBytes = 24;
// Bounds what a damaged length can make the Reader allocate, before the elements themselves are
// read.
constexpr uint32_t kMaxListLength = 64;
// More than a description of the most elements, with the longest names, and slots takes (18817).
constexpr uint32_t kMaxDescriptionBytes = 32 * 1024;
// Far more pipelines than the game has; beyond them the file is taken as damaged.
constexpr size_t kMaxRecords = 1 << 16;
constexpr uint32_t kVertexBindings = 16;
constexpr uint32_t kMaxVertexStride = 2048;  // What every Vulkan device accepts.

// Appends values as they lie in memory, each as wide as its type. The Reader loads little-endian
// values, so the two agree on a little-endian host, and changing a field's type changes the
// format.
class Writer {
 public:
  template <typename... T>
  void operator()(const T&... values) {
    (Append(AsBytes(std::span(&values, 1))), ...);
  }
  void Name(const std::string& name) {
    // The length is stored in one byte, so a longer name is cut: of 300 letters the first 255 are
    // written, after the length 255.
    const auto length = static_cast<uint8_t>(std::min<size_t>(name.size(), UINT8_MAX));
    (*this)(length);
    Append(AsBytes(name).first(length));
  }
  void Length(const auto& list) { (*this)(static_cast<uint32_t>(list.size())); }
  void Zero() { (*this)(uint32_t{0}); }
  void Append(std::span<const uint8_t> more) {
    for (const uint8_t byte : more) bytes.push_back(byte);
  }

  std::vector<uint8_t> bytes;
};

// After a failure it reads zeros.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  template <typename... T>
  void operator()(T&... values) {
    ((values = Read<T>()), ...);
  }
  void Name(std::string& name) {
    const std::span<const uint8_t> letters = Take(Read<uint8_t>());
    name.assign(letters.begin(), letters.end());
  }
  // A length of 65 or more fails the read and leaves the list empty, as ReadAtMost then answers 0.
  void Length(auto& list) { list.resize(ReadAtMost(kMaxListLength)); }
  void Zero() { ReadAtMost<uint32_t>(0); }

  std::span<const uint8_t> Take(size_t count) {
    // Once false, ok_ stays false, so callers may read a whole description and ask ok() once at
    // the end. With three bytes left, a request for four fails and takes nothing.
    ok_ = ok_ && count <= rest_.size();
    if (!ok_) return {};
    const std::span<const uint8_t> taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }
  bool ok() const { return ok_; }
  size_t remaining() const { return rest_.size(); }

 private:
  template <typename T>
  T Read() {
    if constexpr (std::is_same_v<T, bool>) {
      // Read as a number first, because a bool made straight from a byte other than 0 or 1 is
      // undefined behaviour.
      return ReadAtMost<uint8_t>(1);
    } else {
      const std::span<const uint8_t> bytes = Take(sizeof(T));
      return ok_ ? LoadLittle<T>(bytes.data()) : T{};
    }
  }

  template <typename T>
  T ReadAtMost(T limit) {
    const T value = Read<T>();
    ok_ = ok_ && value <= limit;
    return ok_ ? value : T{};
  }

  std::span<const uint8_t> rest_;
  bool ok_ = true;
};

// The stored order of a description's fields, for writing and for reading.
void Transfer(auto& stream, auto& description) {
  // With a Writer the description is const, with a Reader it is filled in. The order of the calls
  // below is the file format: moving, adding or removing a field makes stored descriptions
  // unreadable or gives them another meaning.
  auto& state = description.state;
  stream(description.rect_list_shader, state.depthFunction, state.depthClipEnabled, state.depthBias,
         state.depthBiasClamp, state.slopeScaledDepthBias, state.dynamicDepthBiasEnabled,
         state.depthEnabled, state.depthWriteEnabled, state.stencilEnabled, state.stencilReadMask,
         state.stencilWriteMask, state.stencilReference);
  for (auto* face : {&state.stencilFrontFace, &state.stencilBackFace}) {
    stream(face->passOp, face->failOp, face->depthFailOp, face->function);
  }
  stream(state.multisampling.sampleCount, state.multisampling.sampleLocationsEnabled);
  for (auto& location : state.multisampling.sampleLocations) stream(location.x, location.y);
  stream(state.alphaToCoverageEnabled, state.primitiveTopology, state.cullMode, state.frontFace);
  for (auto& format : state.renderTargetFormat) stream(format);
  for (auto& blend : state.renderTargetBlend) {
    stream(blend.blendEnabled, blend.srcBlend, blend.dstBlend, blend.blendOp, blend.srcBlendAlpha,
           blend.dstBlendAlpha, blend.blendOpAlpha, blend.writeMask);
  }
  stream(state.renderTargetCount, state.logicOpEnabled, state.logicOp, state.depthTargetFormat);
  stream.Length(description.elements);
  // When reading, Length has already resized the list, so this loop visits as many elements as
  // were stored.
  for (auto& [name, input] : description.elements) {
    stream.Name(name);
    stream(input.semanticIndex, input.location, input.format, input.slotIndex, input.offset);
  }
  stream.Length(description.slots);
  for (auto& slot : description.slots) stream(slot.index, slot.stride, slot.rate);
  stream.Zero();  // The index of the specialisation constant.
  stream(description.flags);
}

// Every enumeration of the render interface begins with UNKNOWN.
template <typename Enum>
bool Known(Enum value, Enum last) {
  // Both ends are tested because a stored value can be any number. `last` has to be the highest
  // enumerator in use, or valid values above it are refused.
  return value != Enum::UNKNOWN && value <= last;
}

// Guest shaders read and write floats only, which an integer format would not match.
bool IsColorFormat(rhi::RenderFormat format) {
  using enum rhi::RenderFormat;
  constexpr rhi::RenderFormat kFormats[] = {
      R32G32B32A32_FLOAT, R32G32B32_FLOAT,    R32G32_FLOAT,       R32_FLOAT,
      R16G16B16A16_FLOAT, R16G16B16A16_UNORM, R16G16B16A16_SNORM, R16G16_FLOAT,
      R16G16_UNORM,       R16G16_SNORM,       R8G8B8A8_UNORM,     B8G8R8A8_UNORM};
  return std::ranges::count(kFormats, format) != 0;
}

bool IsSane(const rhi::RenderStencilFace& face) {
  constexpr auto kLast = rhi::RenderStencilOp::DECREMENT_AND_WRAP;
  return Known(face.passOp, kLast) && Known(face.failOp, kLast) && Known(face.depthFailOp, kLast) &&
         Known(face.function, rhi::RenderComparisonFunction::ALWAYS);
}

bool IsSane(const rhi::RenderBlendDesc& blend) {
  constexpr auto kLastFactor = rhi::RenderBlendFactor::ONE_MINUS_CONSTANT_COLOR;
  constexpr auto kLastOp = rhi::RenderBlendOp::MAX;
  // The factors and operations must be known even where blending is off, so a description with
  // UNKNOWN left in them is refused.
  return Known(blend.srcBlend, kLastFactor) && Known(blend.dstBlend, kLastFactor) &&
         Known(blend.srcBlendAlpha, kLastFactor) && Known(blend.dstBlendAlpha, kLastFactor) &&
         Known(blend.blendOp, kLastOp) && Known(blend.blendOpAlpha, kLastOp) &&
         blend.writeMask <= 0xF;
}

bool HasSaneTargets(const State& state) {
  // Comes first because the count, which may be damaged, bounds the indexing below. Targets at or
  // above the count are not looked at.
  if (state.renderTargetCount > xenos_regs::kColorTargets) return false;
  for (uint32_t i = 0; i < state.renderTargetCount; ++i) {
    if (!IsColorFormat(state.renderTargetFormat[i]) || !IsSane(state.renderTargetBlend[i])) {
      return false;
    }
  }
  const uint32_t samples = state.multisampling.sampleCount;
  return (samples == 1 || samples == 2 || samples == 4) &&
         !state.multisampling.sampleLocationsEnabled && !state.logicOpEnabled &&
         Known(state.logicOp, rhi::RenderLogicOp::OR_INVERTED) &&
         (state.depthTargetFormat == rhi::RenderFormat::UNKNOWN ||
          rhi::RenderFormatIsDepth(state.depthTargetFormat));
}

bool HasSaneRasterState(const State& state) {
  // A description with any fixed depth bias is refused, whatever its other fields hold.
  return Known(state.depthFunction, rhi::RenderComparisonFunction::ALWAYS) &&
         state.depthBias == 0 && state.depthBiasClamp == 0 && state.slopeScaledDepthBias == 0 &&
         IsSane(state.stencilFrontFace) && IsSane(state.stencilBackFace) &&
         Known(state.primitiveTopology, rhi::RenderPrimitiveTopology::TRIANGLE_STRIP) &&
         Known(state.cullMode, rhi::RenderCullMode::BACK) &&
         Known(state.frontFace, rhi::RenderFrontFace::COUNTER_CLOCKWISE);
}

// Every location is fed once, as a shader may read any, and from a binding that exists.
bool HasSaneVertexInput(const PipelineDescription& description) {
  // The bindings that the slots declare; the elements below may refer only to these.
  std::bitset<kVertexBindings> bound;
  for (const rhi::RenderInputSlot& slot : description.slots) {
    // The range is tested before the bit, as indexing a bitset beyond its size is undefined. A
    // second slot with the same index is refused.
    if (slot.index >= bound.size() || bound[slot.index] || slot.stride > kMaxVertexStride ||
        slot.rate != rhi::RenderInputRate::PER_VERTEX) {
      return false;
    }
    bound[slot.index] = true;
  }
  std::bitset<vertex_layout::kInputLocations> fed;
  for (const auto& [name, input] : description.elements) {
    // The same order of tests for locations and bindings: first the range, then the bit. Two
    // elements for one location are refused, while several may share a binding.
    if (input.location >= fed.size() || fed[input.location] || !IsColorFormat(input.format) ||
        input.slotIndex >= bound.size() || !bound[input.slotIndex] ||
        input.offset >= kMaxVertexStride) {
      return false;
    }
    fed[input.location] = true;
  }
  // A single location without an element is enough to refuse the description.
  return fed.all();
}

bool IsSane(const PipelineDescription& description) {
  const State& state = description.state;
  // A flag bit other than the two named here refuses the description, and a rectangle list shader
  // is accepted only with a triangle list.
  return HasSaneTargets(state) && HasSaneRasterState(state) && HasSaneVertexInput(description) &&
         (description.flags & ~(kPipelineAlphaTest | kPipelineScaledTarget)) == 0 &&
         (!description.rect_list_shader ||
          state.primitiveTopology == rhi::RenderPrimitiveTopology::TRIANGLE_LIST);
}

// Record by record, so that neither a long file nor a damaged length makes the host hold more than
// kMaxRecords records of at most kMaxDescriptionBytes. `read` fills the span from the file, or
// answers false where the file ends first.
WarmupContents ParseRecords(const auto& read) {
  WarmupContents contents;
  // From a record's key to its index in contents.records.
  std::unordered_map<uint64_t, size_t> places;
  std::array<uint8_t, kRecordFrameBytes + kRecordHashBytes> header;
  while (read(std::span(header))) {
    uint32_t magic = 0;
    uint32_t length = 0;
    WarmupRecord record;
    Reader fields(header);
    fields(magic, length, record.key, record.vertex_hash, record.pixel_hash);
    // The length covers the hashes and the description but not the frame, so it runs from 24, for
    // an empty description, to 32792. Testing the lower end also keeps the subtraction below from
    // wrapping around.
    if (magic != kRecordMagic || length < kRecordHashBytes ||
        length - kRecordHashBytes > kMaxDescriptionBytes) {
      break;
    }
    // For a new key this stores the index that its record is about to get; for a known key it
    // leaves the first index alone.
    const auto [place, is_new] = places.try_emplace(record.key, contents.records.size());
    // At the limit a repeated key is still accepted, because it replaces a record; only one more
    // new key ends the reading.
    if (is_new && contents.records.size() == kMaxRecords) break;
    record.description.resize(length - kRecordHashBytes);
    if (!read(std::span(record.description))) break;

    // Nothing is stored until the description has been read whole, so a repeat that is cut short
    // leaves the earlier record of its key in place.
    if (is_new) contents.records.emplace_back();
    // Records with the keys 1, 2, 1 end up as two: key 1 with the third record's content, then key
    // 2.
    contents.records[place->second] = std::move(record);
    // A description of 100 bytes has the length 124 and adds 132. Replaced records count too,
    // since this is a position in the file.
    contents.intact_bytes += kRecordFrameBytes + length;
  }
  return contents;
}

}  // namespace

WarmupContents ParseWarmupFile(std::span<const uint8_t> file) {
  // The lambda moves the start of `file` forward with each read. That is this function's own copy
  // of the span, so the caller's stays as it was.
  return ParseRecords([&file](std::span<uint8_t> into) {
    if (into.size() > file.size()) return false;
    std::ranges::copy(file.first(into.size()), into.begin());
    file = file.subspan(into.size());
    return true;
  });
}

std::optional<WarmupContents> ReadWarmupFile(const std::filesystem::path& path) {
  const File file = OpenFile(path, "rb");
  if (!file) {
    if (FileExists(path)) return std::nullopt;
    return WarmupContents();
  }
  WarmupContents contents = ParseRecords([&file](std::span<uint8_t> into) {
    // An empty description asks for zero bytes, and fread's answer of 0 then counts as success.
    return std::fread(into.data(), 1, into.size(), file.get()) == into.size();
  });
  // A short read can mean the end of the file or an error. Without this test an error would look
  // like a damaged tail, and intact_bytes would be too small.
  if (std::ferror(file.get())) return std::nullopt;
  return contents;
}

std::vector<uint8_t> SerializeRecord(const WarmupRecord& record) {
  Writer writer;
  writer(kRecordMagic, static_cast<uint32_t>(kRecordHashBytes + record.description.size()),
         record.key, record.vertex_hash, record.pixel_hash);
  writer.Append(record.description);
  return std::move(writer.bytes);
}

std::vector<uint8_t> SerializeDescription(const PipelineDescription& description) {
  Writer writer;
  Transfer(writer, description);
  return std::move(writer.bytes);
}

std::optional<PipelineDescription> ParseDescription(std::span<const uint8_t> bytes) {
  PipelineDescription description;
  Reader reader(bytes);
  Transfer(reader, description);
  // Bytes left over mean that the description was stored with other fields, so it is refused even
  // though all reads succeeded.
  if (!reader.ok() || reader.remaining() != 0 || !IsSane(description)) return std::nullopt;
  return description;
}

}  // namespace sarn::native
