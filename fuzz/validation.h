#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <quor/cvar.h>
#include <quor/logging.h>

#include "fuzz/fuzz.h"

namespace sarn::fuzz {

// The tests' device reports validation errors as test failures: from now on each is a finding.
// Also silences the host's log.
inline void MakeValidationErrorsFindings() {
  class Listener : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
      if (result.failed()) Fail(result.file_name(), result.line_number(), result.message());
    }
  };
  testing::UnitTest::GetInstance()->listeners().Append(new Listener);
  // Its synchronisation checks leak, and leaks.supp can only name a library that is still loaded.
  SARN_REQUIRE(dlopen("libVkLayer_khronos_validation.so", RTLD_NOW));
  quor::cvar::SetFlagByName("log_level", "off");
  quor::InitLoggingEarly();
}

}  // namespace sarn::fuzz
