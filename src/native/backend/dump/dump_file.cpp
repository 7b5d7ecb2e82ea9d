#include "native/backend/dump/dump_file.h"

#include "support/files.h"

namespace sarn::native {

void WriteDumpText(const std::filesystem::path& path, std::string_view text) {
  const File file = OpenFile(path, "w");
  if (file && !text.empty()) std::fwrite(text.data(), 1, text.size(), file.get());
}

}  // namespace sarn::native
