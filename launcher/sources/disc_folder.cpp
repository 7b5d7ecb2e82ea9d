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

// Where the walk does not tell a link from a folder, a link to a folder that encloses it would be
// entered until the path grew too long.
bool LeadsBack(const fs::path& root, const fs::path& folder) {
  std::error_code ignored;
  for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
    if (fs::equivalent(folder, above, ignored)) return true;
    if (above == root || above == above.parent_path()) break;
  }
  return false;
}

// `unread` is the folder that the walk failed on.
std::vector<Entry> List(const fs::path& root, std::error_code& failure, fs::path& unread) {
  std::vector<Entry> entries;
  unread = root;
  for (fs::recursive_directory_iterator item(root, failure), end; !failure && item != end;
       item.increment(failure)) {
    std::error_code ignored;
    if (item->is_directory(ignored)) {
      if (LeadsBack(root, item->path())) item.disable_recursion_pending();
      // The next step enters it, or reads on in the folder that holds it.
      unread = item.recursion_pending() ? item->path() : item->path().parent_path();
    }
    if (!item->is_regular_file(ignored)) continue;
    unread = item->path().parent_path();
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
  fs::path unread;
  std::vector<Entry> entries = List(root, failure, unread);
  if (failure) {
    error = "Could not list " + sarn::PrintablePath(unread) + ": " + failure.message();
    return nullptr;
  }
  return std::make_unique<DiscFolder>(root, std::move(entries));
}

}  // namespace loader
