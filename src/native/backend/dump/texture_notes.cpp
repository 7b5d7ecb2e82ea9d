/*
 * Describes the textures that a draw samples and saves the contents of some that come from guest
 * memory. Note goes through the fetch slots, finds where each texture's contents come from and
 * passes those from guest memory to Keep. Keep either writes a file at once or, for DXT1,
 * remembers the fetch until WritePictures decodes it. The remembered fetches and written addresses
 * last until Restart, so a texture that many draws share is saved once.
 */
#include "native/backend/dump/texture_notes.h"

#include <fmt/core.h>

#include <algorithm>
#include <type_traits>

#include "native/backend/draw/texture_slots.h"
#include "native/backend/dump/pictures.h"
#include "support/files.h"

namespace sarn::native {
namespace {

constexpr size_t kMaxPictures = 24;
constexpr uint32_t kMaxByteTextureEdge = 128;
constexpr uint64_t kMaxDecodedTexels = 4096;
constexpr uint32_t kTileEdge = 32;

template <typename Enum>
  requires std::is_enum_v<Enum>
uint32_t Number(Enum value) {
  return static_cast<uint32_t>(value);
}

// Used for lookups, file names and the set of written addresses, so that addresses that differ
// only outside the mask count as one texture.
uint32_t PhysicalBase(const TextureFetch& fetch) {
  return FetchBaseAddress(fetch) & PhysicalMemory::kAddressMask;
}

// The fields have no separators other than their letters, so their order and the number bases
// matter to whoever reads the text. It ends with the size, as in "/256x128".
std::string Describe(const TextureFetch& fetch) {
  return fmt::format("{:08X}/f{}d{}sw{:03X}sg{:02X}e{}c{}{}{}b{}m{}{}{}a{}l{}-{}lb{}/{}x{}",
                     PhysicalBase(fetch), Number(fetch.Format()), Number(KindOf(fetch)),
                     fetch.Swizzle(), fetch.Signs(), fetch.ExponentAdjust(), fetch.AddressModeU(),
                     fetch.AddressModeV(), fetch.AddressModeW(), fetch.BorderColor(),
                     Number(fetch.MagFilter()), Number(fetch.MinFilter()),
                     Number(fetch.MipFilter()), fetch.AnisotropyCode(), fetch.MinMipLevel(),
                     fetch.MaxMipLevel(), fetch.LodBiasSteps(), fetch.Width(), fetch.Height());
}

// The fetch words come first in the file, so that it can be interpreted without the rest of the
// dump.
void WriteAfterFetch(FileBatch& files, const std::string& name, const TextureFetch& fetch,
                     std::span<const uint8_t> texels) {
  const std::span<const uint8_t> words = AsBytes(fetch.dword);
  std::vector<uint8_t> bytes(words.begin(), words.end());
  bytes.insert(bytes.end(), texels.begin(), texels.end());
  files.Bytes(name, bytes);
}

// Float textures are kept at any size; for k_8 the longer side decides, so 128 x 128 is kept and
// 129 x 1 is not.
bool IsKeptAsStored(const TextureFetch& fetch) {
  return fetch.Format() == GuestFormat::k_32_FLOAT ||
         (fetch.Format() == GuestFormat::k_8 &&
          std::max(fetch.Width(), fetch.Height()) <= kMaxByteTextureEdge);
}

void WriteAsStored(FileBatch& files, const TextureFetch& fetch, PhysicalMemory memory) {
  const uint64_t texel_bytes = quor::graphics::FormatInfo::Get(fetch.Format())->bytes_per_block();
  // Storage is counted in whole tiles of 32 x 32: a k_8 texture of 100 x 20 takes 128 * 32 = 4096
  // bytes. The bytes are written without untiling or swapping.
  const std::span<const uint8_t> tiles =
      memory.Range(PhysicalBase(fetch), texel_bytes * AlignUp(fetch.Width(), kTileEdge) *
                                            AlignUp(fetch.Height(), kTileEdge));
  if (tiles.empty()) return;
  WriteAfterFetch(files,
                  fmt::format("tex_{:08X}_f{}.bin", PhysicalBase(fetch), Number(fetch.Format())),
                  fetch, tiles);
}

void WriteDecoded(FileBatch& files, const TextureFetch& fetch, PhysicalMemory memory) {
  DecodedTexture texture;
  if (!DecodeGuestTexture(memory, fetch, texture)) return;
  // 64 x 64 just passes; 128 x 64 does not.
  if (uint64_t{texture.width} * texture.height > kMaxDecodedTexels) return;
  const auto [r, g, b, a] = texture.swizzle;
  const DecodedTexture::Mip& top = texture.mips[0];
  // Rows have the level's stored width, which can be worked out from the file's size if it differs
  // from the width in the name.
  const size_t bytes = size_t{top.width} * texture.height * rhi::RenderFormatSize(texture.format);
  WriteAfterFetch(files,
                  fmt::format("tex_{:08X}_f6_{}x{}_fmt{}_sw{}{}{}{}.bin", PhysicalBase(fetch),
                              texture.width, texture.height, Number(texture.format), Number(r),
                              Number(g), Number(b), Number(a)),
                  fetch, std::span(texture.data).subspan(top.offset, bytes));
}

}  // namespace

void TextureNotes::Restart() {
  pictures_.clear();
  written_addresses_.clear();
}

std::string TextureNotes::Note(const PreparedDraw& draw, PhysicalMemory memory, FileBatch& files) {
  std::string text;
  for (uint32_t slot = 0; slot < kFetchSlots; ++slot) {
    const auto fetch = TextureFetch::FromGuestBytes(draw.fetch_block + slot * kFetchConstantBytes);
    if (!fetch.IsTexture()) continue;
    const Origin origin = OriginOf(fetch, draw.shared.texture_indices[Number(KindOf(fetch))][slot]);
    // Called for this origin only, since for the others guest memory is not what the draw samples
    // or holds nothing but zeros.
    if (origin == Origin::kGuestMemory) Keep(fetch, memory, files);
    text += fmt::format(" s{}:{}{}", slot, static_cast<char>(origin), Describe(fetch));
  }
  return text;
}

void TextureNotes::WritePictures(FileBatch& files, PhysicalMemory memory) const {
  DecodedTexture texture;
  for (size_t i = 0; i < pictures_.size(); ++i) {
    if (!DecodeGuestTexture(memory, pictures_[i], texture)) continue;
    // DecompressBc1 reads blocks of 8 bytes and would misread any other format. Skipped entries
    // still use up their number.
    if (texture.format != rhi::RenderFormat::BC1_UNORM) continue;
    files.Picture(fmt::format("tex_{:02}_{:08X}_{}x{}.ppm", i, pictures_[i].BaseAddress(),
                              texture.width, texture.height),
                  texture.width, texture.height, texture.width * sizeof(PicturePixel),
                  AsBytes(DecompressBc1(texture)));
  }
}

TextureNotes::Origin TextureNotes::OriginOf(const TextureFetch& fetch, uint32_t descriptor) const {
  if (descriptor <= kNullCubeDescriptor) return Origin::kNull;
  // Asked before the zero test, so a resolved texture is reported as such even if guest memory
  // behind it is empty.
  if (resolved_.Latest(PhysicalBase(fetch))) return Origin::kResolve;
  return cache_.IsAllZero(fetch) ? Origin::kZeros : Origin::kGuestMemory;
}

void TextureNotes::Keep(const TextureFetch& fetch, PhysicalMemory memory, FileBatch& files) {
  // Asking also marks the address as written, so it has to come after the format test. Otherwise a
  // texture first seen in a format that is not kept would block a later one at the same address.
  // An address stays marked even if its write yields nothing.
  const auto is_new = [&] { return written_addresses_.insert(PhysicalBase(fetch)).second; };
  if (fetch.Format() == GuestFormat::k_DXT1) {
    const bool is_listed =
        std::ranges::count(pictures_, fetch.BaseAddress(), &TextureFetch::BaseAddress) != 0;
    // Only the fetch is stored; the texels are read when WritePictures runs.
    if (!is_listed && pictures_.size() < kMaxPictures) pictures_.push_back(fetch);
  } else if (IsKeptAsStored(fetch) && is_new()) {
    WriteAsStored(files, fetch, memory);
  } else if (fetch.Format() == GuestFormat::k_8_8_8_8 && is_new()) {
    WriteDecoded(files, fetch, memory);
  }
}

}  // namespace sarn::native
