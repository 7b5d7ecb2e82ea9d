// Input: the text of "expected.txt".
#include "launcher/run/release_list.h"

#include "fuzz/fuzz.h"
#include "support/text.h"

namespace sarn::fuzz {

void Fuzz(Bytes input) {
  loader::ExpectedTables tables;
  std::string error;
  const bool loaded = tables.Load(AsFile(input), error);
  SARN_REQUIRE(loaded == error.empty());
  // Called for its own sake, as the sum is not looked at.
  tables.TotalCopyBytes();
  for (const loader::ExpectedTable* table :
       {&tables.disc2, &tables.part, &tables.tu, &tables.gen}) {
    // A load that succeeds must fill all four tables. Entries that a failed one left behind are
    // checked below as well.
    SARN_REQUIRE(!loaded || !table->empty());
    for (const auto& [path, expected] : *table) {
      SARN_REQUIRE(!PathFromUtf8(path).empty() && !expected.sha256.empty());
      SARN_REQUIRE(AsText(input).find(path) != std::string_view::npos);
    }
  }
}

}  // namespace sarn::fuzz
