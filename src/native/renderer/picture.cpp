#include "native/renderer/picture.h"

#include "base/ppm.h"

namespace sarn::native {

void Picture::Save(const std::filesystem::path& path) const {
  WritePpm(path, kPictureWidth, kPictureHeight, kPictureRowBytes, *rgba);
}

}  // namespace sarn::native
