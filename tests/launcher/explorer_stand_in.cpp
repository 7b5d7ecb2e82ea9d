// Stands in for explorer.exe beside the launcher, which the shell finds first: appends the
// arguments it was given, joined by blanks, as one line to "shown.txt" beside itself.
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/text.h"

int wmain(int count, wchar_t** arguments) {
  std::wstring line;
  for (int i = 1; i < count; ++i) (line += i > 1 ? L" " : L"") += arguments[i];
  const std::filesystem::path shown = sarn::ExecutableDir() / "shown.txt";
  FILE* const file = _wfopen(shown.c_str(), L"ab");
  if (!file) return 1;
  std::fprintf(file, "%s\n", sarn::ToUtf8(line).c_str());
  return std::fclose(file) != 0;
}
