/*
 * Finds a shader container in guest memory and the microcode inside it. The sizes and offsets come
 * from the guest, so each is checked before use. The spans returned are views, not copies: they
 * last only as long as the memory beneath them.
 */
#include "native/capture/shader_container.h"

#include <algorithm>
#include <array>

#include "support/bytes.h"

namespace sarn::native {
namespace {

constexpr std::array<uint8_t, 3> kMagic = {0x10, 0x2A, 0x11};
constexpr uint32_t kFirstPartSizeField = 4;
constexpr uint32_t kSecondPartSizeField = 8;
constexpr uint32_t kSizeFieldsEnd = 12;
constexpr uint32_t kDescriptorOffsetField = 0x18;
constexpr uint32_t kDescriptorBytes = 8;
constexpr uint64_t kMaxContainerBytes = 16 << 20;

}  // namespace

std::span<const uint8_t> ContainerAt(const GuestSpace& memory, uint32_t address) {
  const std::span<const uint8_t> header = memory.Readable(address, kSizeFieldsEnd);
  if (header.empty() || !std::ranges::equal(header.first<kMagic.size()>(), kMagic)) return {};
  // Widened before adding, so two large sizes cannot wrap to a small sum that passes the check
  // below.
  const uint64_t size = uint64_t{LoadBig<uint32_t>(&header[kFirstPartSizeField])} +
                        LoadBig<uint32_t>(&header[kSecondPartSizeField]);
  if (size < kSizeFieldsEnd || size > kMaxContainerBytes) return {};
  return memory.Readable(address, size);
}

std::span<const uint8_t> SecondPartOf(std::span<const uint8_t> container) {
  // Needs at least 8 bytes of container. A first part larger than the container yields an empty
  // span.
  return container.subspan(
      std::min<size_t>(LoadBig<uint32_t>(&container[kFirstPartSizeField]), container.size()));
}

std::optional<std::span<const uint8_t>> MicrocodeOf(std::span<const uint8_t> container) {
  if (container.size() < kDescriptorOffsetField + 4) return std::nullopt;
  const uint64_t descriptor = LoadBig<uint32_t>(&container[kDescriptorOffsetField]);
  // A descriptor at 0x20 needs a container of at least 0x28 bytes. The 64-bit sum cannot wrap.
  if (descriptor + kDescriptorBytes > container.size()) return std::nullopt;
  const uint64_t offset = LoadBig<uint32_t>(&container[descriptor]);
  const uint64_t bytes = LoadBig<uint32_t>(&container[descriptor + 4]);
  const std::span<const uint8_t> second_part = SecondPartOf(container);
  // The offset counts from the start of the second part, not of the container.
  if (offset + bytes > second_part.size()) return std::nullopt;
  return second_part.subspan(offset, bytes);
}

}  // namespace sarn::native
