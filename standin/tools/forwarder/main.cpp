// A Windows program that, under Wine, runs the Linux tool of its own name: as clang++.exe it is
// clang++-19, as lld-link.exe it is lld-link-19.
#include <algorithm>
#include <list>

#include "standin/tools/tool.h"
#include "support/text.h"

namespace standin {
namespace {

constexpr char kToolVersion[] = "-19";

bool IsDriveAt(std::string_view text, size_t at) {
  if (at + 2 >= text.size() || text[at + 1] != ':') return false;
  const char letter = static_cast<char>(text[at] | 0x20);
  return letter >= 'a' && letter <= 'z' && (text[at + 2] == '\\' || text[at + 2] == '/');
}

// A path is a whole argument or an option's value: "/out:C:\x", "--script=C:\x" or "-IC:\x".
std::string TranslateArgument(const std::string& argument) {
  for (size_t at = 0; at < argument.size(); ++at) {
    const bool starts_value = at == 0 || argument[at - 1] == ':' || argument[at - 1] == '=' ||
                              (at == 2 && argument[0] == '-');
    if (starts_value && IsDriveAt(argument, at)) {
      return argument.substr(0, at) + SystemPath(sarn::PathFromUtf8(argument.substr(at)));
    }
  }
  std::string relative = argument;
  if (!argument.starts_with('-')) std::ranges::replace(relative, '\\', '/');
  return relative;
}

// Quotes group words and are dropped; a backslash is an ordinary character.
std::string TranslateResponseFile(const std::string& text) {
  std::string translated;
  std::string word;
  bool quoted = false;
  for (const char c : text + '\n') {
    if (c == '"') {
      quoted = !quoted;
    } else if (c != '\r' && c != '\n' && (quoted || (c != ' ' && c != '\t'))) {
      word += c;
    } else if (!word.empty()) {
      translated += '"' + TranslateArgument(word) + "\"\n";
      word.clear();
    }
  }
  return translated;
}

// "@rpath/..." is a value, and the tools too take "@" literally where there is no such file.
bool IsResponseFile(const std::string& argument) {
  std::error_code error;
  return argument.starts_with('@') &&
         std::filesystem::is_regular_file(sarn::PathFromUtf8(argument.substr(1)), error);
}

}  // namespace

int ToolMain(const std::vector<std::string>& arguments) {
  std::vector<std::string> forwarded = {sarn::PathToUtf8(sarn::PathFromUtf8(arguments[0]).stem()) +
                                        kToolVersion};
  std::list<TemporaryFile> response_files;
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
    if (!IsResponseFile(*argument)) {
      forwarded.push_back(TranslateArgument(*argument));
      continue;
    }
    TemporaryFile& copy = response_files.emplace_back();
    copy.Write(TranslateResponseFile(ReadInput(sarn::PathFromUtf8(argument->substr(1)))));
    forwarded.push_back('@' + copy.SystemName());
  }
  return RunSystemTool(forwarded);
}

}  // namespace standin
