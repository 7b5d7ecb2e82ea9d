/*
 * Connects libFuzzer's entry point to the Fuzz() that a fuzzer defines, and gives it the means to
 * report a finding and to pass its input as a file.
 */
#include "fuzz/fuzz.h"

#include <fmt/core.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace sarn::fuzz {

void Fail(const char* file, int line, std::string_view what) {
  fmt::print(stderr, "{}:{}: does not hold: {}\n", file, line, what);
  std::abort();
}

std::filesystem::path AsFile(Bytes bytes) {
  static const int file = memfd_create("input", 0);
  // The one file serves all calls, so without this the tail of a longer input would stay behind a
  // shorter one.
  SARN_REQUIRE(ftruncate(file, 0) == 0);
  SARN_REQUIRE(pwrite(file, bytes.data(), bytes.size(), 0) == std::ssize(bytes));
  return fmt::format("/proc/self/fd/{}", file);
}

}  // namespace sarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sarn::fuzz::Fuzz({data, size});
  return 0;
}
