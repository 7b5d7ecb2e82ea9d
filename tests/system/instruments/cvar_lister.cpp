// Named as the host's GPU plug-in, this library writes the host's registry of cvars to "cvars.txt"
// while it is loaded: one a line, with tabs between the fields. The start then fails.
#include <quor/cvar.h>

#include <fstream>

namespace {

const char* TypeName(quor::cvar::FlagType type) {
  using enum quor::cvar::FlagType;
  switch (type) {
    case kBool:
      return "bool";
    case kInt32:
      return "int";
    case kUint32:
      return "unsigned";
    case kDouble:
      return "number";
    case kString:
      return "text";
  }
  return "?";
}

[[gnu::constructor]] void ListCvars() {
  std::ofstream file("cvars.txt");
  for (const quor::cvar::FlagEntry& flag : quor::cvar::ListFlags()) {
    file << flag.name << '\t' << TypeName(flag.type) << '\t' << flag.default_text << '\t'
         << flag.help << '\n';
  }
}

}  // namespace
