#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "native/backend/draw/prepared_draw.h"
#include "native/backend/dump/dump_file.h"
#include "native/backend/targets/resolved_textures.h"
#include "native/backend/textures/texture_cache.h"

namespace sarn::native {

// What a dump tells of the textures that its draws sample: a description of each, and of those in
// guest memory the bytes of the small and the float ones and pictures of the first 24 in DXT1.
// Render thread only.
class TextureNotes {
 public:
  TextureNotes(const ResolvedTextures& resolved, const TextureCache& cache)
      : resolved_(resolved), cache_(cache) {}

  void Restart();

  // The description of the draw's texture slots. Bytes go to the folder at once, while guest memory
  // still holds what the draw saw.
  std::string Note(const PreparedDraw& draw, PhysicalMemory memory, FileBatch& files);

  void WritePictures(FileBatch& files, PhysicalMemory memory) const;

 private:
  // Each value is its letter in the description.
  enum class Origin : char { kNull = 'N', kResolve = 'R', kZeros = 'Z', kGuestMemory = 'T' };

  Origin OriginOf(const TextureFetch& fetch, uint32_t descriptor) const;
  void Keep(const TextureFetch& fetch, PhysicalMemory memory, FileBatch& files);

  const ResolvedTextures& resolved_;
  const TextureCache& cache_;
  std::vector<TextureFetch> pictures_;
  std::set<uint32_t> written_addresses_;
};

}  // namespace sarn::native
