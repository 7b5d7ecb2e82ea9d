/*
 * Opens a path as the fitting kind of source, and looks up entries by path in the list that each
 * source holds.
 */
#include "launcher/sources/source.h"

#include <algorithm>

#include "launcher/sources/disc_folder.h"
#include "launcher/sources/disc_image.h"
#include "support/text.h"

namespace loader {

const Entry* Source::Find(std::string_view path) const {
  // Compares lowercase copies and leaves the stored paths as they are. Each call searches the list
  // from the front.
  const std::string wanted = sarn::ToLowerAscii(path);
  const auto found = std::ranges::find_if(
      entries_, [&](const Entry& entry) { return sarn::ToLowerAscii(entry.path) == wanted; });
  return found == entries_.end() ? nullptr : &*found;
}

std::unique_ptr<Source> OpenSource(const std::filesystem::path& path, std::string& error) {
  std::error_code ignored;
  // If the check itself fails, the path counts as a file, and OpenFileBlob reports what is wrong.
  if (std::filesystem::is_directory(path, ignored)) return OpenDiscFolder(path, error);
  std::unique_ptr<Blob> image = OpenFileBlob(path, error);
  if (!image) return nullptr;
  return MountDiscImage(std::move(image), sarn::PathToUtf8(path), error);
}

}  // namespace loader
