#include "launcher/sources/disc_folder.h"

#include <algorithm>

#include "support/text.h"

namespace loader {
namespace {

namespace fs = std::filesystem;

class DiscFolder final : public Source {
 public:
  DiscFolder(fs::path root, std::vector<Entry> entries)
      : Source(std::move(entries)), root_(std::move(root)) {}

  bool Extract(const Entry& entry, const Sink& sink, std::string& error) override {
    const std::unique_ptr<Blob> blob = OpenBlob(entry, error);
    if (!blob) return false;
    const ExtractResult result = ExtractRange(*blob, 0, entry.size, sink);
    if (result == ExtractResult::kReadFailed) {
      error = "Read error in " + sarn::PrintablePath(PathOf(entry));
    }
    return result == ExtractResult::kDone;
  }

  std::unique_ptr<Blob> OpenBlob(const Entry& entry, std::string& error) override {
    return OpenFileBlob(PathOf(entry), error);
  }

  std::string Name() const override { return sarn::PathToUtf8(root_); }

 private:
  fs::path PathOf(const Entry& entry) const { return root_ / sarn::PathFromUtf8(entry.path); }

  fs::path root_;
};

std::vector<Entry> List(const fs::path& root, std::error_code& failure) {
  std::vector<Entry> entries;
  for (fs::recursive_directory_iterator item(root, failure), end; !failure && item != end;
       item.increment(failure)) {
    std::error_code ignored;
    if (!item->is_regular_file(ignored)) continue;
    std::string path = sarn::PathToUtf8(item->path().lexically_relative(root));
    std::ranges::replace(path, '\\', '/');
    entries.push_back({.path = std::move(path), .size = item->file_size(ignored)});
  }
  std::ranges::sort(entries, {}, &Entry::path);
  return entries;
}

}  // namespace

std::unique_ptr<Source> OpenDiscFolder(const fs::path& root, std::string& error) {
  std::error_code failure;
  std::vector<Entry> entries = List(root, failure);
  if (failure) {
    error = "Could not list " + sarn::PrintablePath(root) + ": " + failure.message();
    return nullptr;
  }
  return std::make_unique<DiscFolder>(root, std::move(entries));
}

}  // namespace loader
