/*
 * Draws rect lists by expanding them on the CPU, and caches the expansion for draws whose data
 * stays the same. RectDraw gathers corners into rects_, finds the source bytes and hashes them; a
 * match with the draw's site reuses its buffers, while a miss converts the streams into converted_
 * and expands those. Shaders that fetch their own vertices take the uncached path through
 * NumberedDraw. rects_ and converted_ are scratch shared by these steps, so one draw must be
 * finished before the next begins.
 */
#include "native/backend/geometry/rect_lists.h"

#include <xxhash.h>

#include <algorithm>

namespace sarn::native {
namespace {

using vertex_layout::HostLayout;
using vertex_layout::StreamFormat;

constexpr uint64_t kWindowFrames = 64;
// A site reaching this many changes is expanded into the upload ring, which avoids creating
// buffers that would soon be replaced.
constexpr uint32_t kChangesPerWindow = 3;
constexpr uint64_t kIdleFrames = 256;

// Names a draw by its layout, shader, range and bindings, not by the data behind them, which
// ContentHash covers. The same draw therefore finds its site again after its vertices change.
uint64_t SiteKey(const DrawCommand& draw, const HostLayout& layout) {
  const auto& streams = layout.streams;
  const uint64_t words[] = {layout.layout_key, streams[0].key,
                            streams[1].key,    streams[2].key,
                            streams[3].key,    draw.vs_hash,
                            draw.start,        draw.count,
                            draw.ib_address,   static_cast<uint32_t>(draw.base_vertex),
                            draw.indexed};
  return XXH3_64bits_withSeed(draw.streams.data(), sizeof(draw.streams),
                              XXH3_64bits(words, sizeof(words)));
}

bool FitsUploadRing(uint64_t vertices, const HostLayout& layout) {
  const uint32_t widest =
      std::ranges::max(layout.streams, {}, &StreamFormat::host_stride).host_stride;
  // An allocation serves one stream, so the widest stride decides. The floor of 4 bytes makes room
  // for the 32-bit indices of NumberedDraw as well.
  return vertices * std::max(widest, 4u) <= UploadRing::kChunkBytes;
}

uint32_t HighestVertex(std::span<const RectCorners> rects) {
  uint32_t highest = 0;
  for (const RectCorners& rect : rects) {
    for (const uint32_t corner : rect) {
      // kNoVertex is skipped, as it would otherwise be the maximum. Without any usable corner the
      // result is 0, and one vertex is still converted.
      if (corner != kNoVertex) highest = std::max(highest, corner);
    }
  }
  return highest;
}

// The part of a stream that the vertices 0 to `highest` of the draw lie in.
GuestVertices Trim(const StreamSource& source, const StreamFormat& format, uint32_t highest) {
  const auto& [bytes, stride, available] = source.vertices;
  // At least 1, since Stream keeps `skipped` below the vertex count. UsableVertex bounds
  // `highest`, so adding 1 cannot overflow.
  const uint32_t count = std::min(available - source.skipped, highest + 1);
  const std::span<const uint8_t> rest = bytes.subspan(size_t{source.skipped} * stride);
  // The last vertex needs only its used extent, not a full stride: 10 vertices of stride 32 and
  // extent 20 read 9 * 32 + 20 = 308 bytes. Less is hashed too, so a change past that point does
  // not cause a new expansion.
  const size_t read = size_t{count - 1} * stride + format.guest_extent;
  return {rest.first(std::min(read, rest.size())), stride, count};
}

}  // namespace

bool RectLists::RectDraw(Frame& frame, const DrawSources& sources, const HostLayout& layout,
                         DrawCall& call) {
  const uint64_t vertices = uint64_t{sources.draw().count / 3} * kVerticesPerRect;
  // The size is tested first, so an oversized count is refused before rects_ grows to hold it.
  if (!FitsUploadRing(vertices, layout) || !RectGather(sources, rects_)) return false;
  const std::optional<Streams> streams = FindStreams(sources, layout);
  if (!streams) return false;
  if (sources.indirect_fetch()) return NumberedDraw(frame, *streams, layout, call);

  // Must precede ConvertCorners, which rotates rects_. Hashed afterwards, the corners could differ
  // from those gathered for the next draw, and unchanged data would look new.
  const uint64_t content = ContentHash(*streams);
  Site& site = sites_[SiteKey(sources.draw(), layout)];
  site.last_used = frame.number;
  if (site.cached && site.content == content) {
    ++frame.period.rects.cached;
  } else {
    ++frame.period.rects.expanded;
    ConvertCorners(frame, *streams, layout);
    if (!Refresh(frame, layout, content, site)) return false;
  }
  // The expanded vertices are in drawing order, so this path sets no indices.
  call.vertex_buffers = site.views;
  call.count = static_cast<uint32_t>(vertices);
  return true;
}

void RectLists::EvictRectCache(Frame& frame) {
  if (frame.number % kWindowFrames != 0) return;
  for (auto site = sites_.begin(); site != sites_.end();) {
    // With a check in every 64th frame, a site goes after 257 to 320 idle frames.
    if (frame.number - site->second.last_used <= kIdleFrames) {
      ++site;
      continue;
    }
    // The GPU may still be reading these buffers, so they are retired and not destroyed with the
    // site.
    for (auto& buffer : site->second.buffers) frame.retired.Retire(std::move(buffer));
    site = sites_.erase(site);
  }
}

std::optional<RectLists::Streams> RectLists::FindStreams(const DrawSources& sources,
                                                         const HostLayout& layout) const {
  const uint32_t highest = HighestVertex(rects_);
  Streams streams;
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const StreamFormat& format = layout.streams[stream];
    if (!format.used()) continue;
    const std::optional<StreamSource> source = sources.Stream(stream, format);
    // One used stream without data cancels the whole draw.
    if (!source) return std::nullopt;
    streams[stream] = Trim(*source, format, highest);
  }
  return streams;
}

// Not cached: such draws are few, and their shaders read guest memory anyway.
bool RectLists::NumberedDraw(Frame& frame, const Streams& streams, const HostLayout& layout,
                             DrawCall& call) {
  // Taken before ConvertCorners can blank rectangles, so it lies above every corner. If the
  // highest is 9 and there are 3 rectangles, the fourth corners are vertices 10 to 12.
  const uint32_t fourth = HighestVertex(rects_) + 1;
  const uint64_t vertices = uint64_t{fourth} + rects_.size();
  // Checked again because the size here follows the highest vertex number: a single rectangle with
  // a corner at 1000000 needs over a million vertices.
  if (!FitsUploadRing(vertices, layout)) return false;
  ConvertCorners(frame, streams, layout);
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const StreamFormat& format = layout.streams[stream];
    if (!format.used()) continue;
    const auto bytes = static_cast<uint32_t>(vertices * format.host_stride);
    const std::optional<UploadRing::Allocation> memory =
        frame.upload.Allocate(bytes, kGeometryAlignment);
    if (!memory) return false;
    scratch_.ConvertInto(memory->data, bytes, [&](uint8_t* target) {
      RectNumberedVertices(rects_, {format, converted_[stream]}, fourth, target);
    });
    call.vertex_buffers[stream] = {memory->Reference(), bytes};
  }
  const auto index_bytes = static_cast<uint32_t>(rects_.size() * kVerticesPerRect * 4);
  const std::optional<UploadRing::Allocation> indices =
      frame.upload.Allocate(index_bytes, kGeometryAlignment);
  if (!indices) return false;
  RectNumberedIndices(rects_, fourth, reinterpret_cast<uint32_t*>(indices->data));
  call.indices = {indices->Reference(), index_bytes, rhi::RenderFormat::R32_UINT};
  call.count = static_cast<uint32_t>(rects_.size() * kVerticesPerRect);
  fourth_corners_ = {fourth, rects_};
  // Points to a member, so it is good only until the next numbered draw overwrites it.
  call.fourth_corners = &fourth_corners_;
  return true;
}

uint64_t RectLists::ContentHash(const Streams& streams) const {
  // The corners are hashed as well, since the guest can rewrite its indices without changing the
  // site's key.
  uint64_t hash = XXH3_64bits(rects_.data(), rects_.size() * sizeof(RectCorners));
  for (const GuestVertices& stream : streams) {
    // Trim gives at least one vertex, so a count of 0 marks a stream that the layout does not use.
    if (stream.count == 0) continue;
    // Each hash seeds the next, so the result also depends on the order of the streams.
    hash = XXH3_64bits_withSeed(stream.bytes.data(), stream.bytes.size(), hash);
  }
  return hash;
}

void RectLists::ConvertCorners(Frame& frame, const Streams& streams, const HostLayout& layout) {
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const StreamFormat& format = layout.streams[stream];
    if (!format.used()) continue;
    std::vector<uint8_t>& converted = converted_[stream];
    // Streams can differ in their vertex count, which is why the expansion tests Holds for each
    // stream.
    converted.resize(size_t{streams[stream].count} * format.host_stride);
    ConvertStream(format, streams[stream], converted.data());
    frame.period.converted.rect_lists.Add(converted.size());
  }
  const auto elements = layout.Elements();
  const auto position = std::ranges::find(elements, vertex_layout::kPositionLocation,
                                          &rhi::RenderInputElement::location);
  // Without a position no right angle can be found, and the corners keep the order in which they
  // were gathered.
  if (position == elements.end()) return;
  const uint32_t stream = position->slotIndex;
  // Comes after the loop, as it reads converted positions. The rotated rects_ then apply to all
  // streams alike.
  PutRightAngleFirst(rects_, {layout.streams[stream], converted_[stream]}, *position);
}

bool RectLists::Refresh(Frame& frame, const HostLayout& layout, uint64_t content, Site& site) {
  // A content of 0 means that none was recorded, so a site's first expansion is not counted as a
  // change.
  if (site.content && site.content != content) ++site.changes;
  // A site that is too changeable is not cached and so comes here at each draw; one in such a
  // frame resets its count and lets it be cached again.
  if (frame.number % kWindowFrames == 0) site.changes = 0;
  site.content = content;
  const bool cacheable = site.changes < kChangesPerWindow;
  const std::optional<VertexBuffers> views = Expand(frame, layout, cacheable ? &site : nullptr);
  // Views into the upload ring must not be reused by a later draw, so only an expansion into the
  // site's own buffers counts as cached.
  site.cached = cacheable && views;
  if (views) site.views = *views;
  return views.has_value();
}

std::optional<VertexBuffers> RectLists::Expand(Frame& frame, const HostLayout& layout, Site* site) {
  VertexBuffers views = {};
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const StreamFormat& format = layout.streams[stream];
    if (!format.used()) continue;
    const auto bytes = static_cast<uint32_t>(rects_.size() * kVerticesPerRect * format.host_stride);
    const std::optional<UploadRing::Allocation> memory =
        site ? ReplaceBuffer(frame, site->buffers[stream], bytes)
             : frame.upload.Allocate(bytes, kGeometryAlignment);
    // Some of the site's buffers may already be replaced here. Refresh then leaves the site
    // uncached, so the mixed set is not drawn.
    if (!memory) return std::nullopt;
    scratch_.ConvertInto(memory->data, bytes, [&](uint8_t* target) {
      RectExpand(rects_, {format, converted_[stream]}, target);
    });
    views[stream] = {memory->Reference(), bytes};
  }
  return views;
}

std::optional<UploadRing::Allocation> RectLists::ReplaceBuffer(
    Frame& frame, std::unique_ptr<rhi::RenderBuffer>& buffer, uint64_t bytes) {
  frame.retired.Retire(std::move(buffer));
  std::optional<MappedBuffer> mapped =
      MappedBuffer::Create(device_, bytes, rhi::RenderBufferFlags::VERTEX);
  if (!mapped) return std::nullopt;
  buffer = std::move(mapped->buffer);
  // Has the form of a ring allocation so that Expand can treat both alike, but does not own the
  // buffer: the site does.
  return UploadRing::Allocation{.buffer = buffer.get(), .data = mapped->data};
}

}  // namespace sarn::native
