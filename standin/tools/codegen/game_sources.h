#pragma once

#include <span>
#include <string_view>

namespace standin {

struct SourceFile {
  std::string_view path;
  std::string_view text;
};

// The synthetic game in the shape of generated code, as it was when this tool was built.
std::span<const SourceFile> GameSources();

}  // namespace standin
