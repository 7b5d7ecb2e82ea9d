/*
 * Writes a picture's shared pixels as a PPM; rgba must not be null.
 */
#include "native/renderer/picture.h"

#include "base/ppm.h"

namespace sarn::native {

bool Picture::Save(const std::filesystem::path& path, std::error_code& error) const {
  return WritePpm(path, kPictureWidth, kPictureHeight, kPictureRowBytes, *rgba, error);
}

}  // namespace sarn::native
