// What the renderer asks of the device at start-up.
#include "native/renderer/gpu.h"

#include <gmock/gmock.h>

#include "platform/defaults.h"
#include "render_interface/switches.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/swapped.h"
#include "tests/support/temp_folder.h"

namespace sarn::native {
namespace {

// Plain search for a part of the name, in the order of the list and with regard to case: "nvidia"
// finds nothing and gives an empty name. An empty setting is part of every name and so picks the
// first, as does "e", which both names contain.
TEST(Gpu, TheDeviceIsTheFirstWhoseNameHoldsTheSetting) {
  const std::vector<std::string> both = {"Adreno (TM) 740", "NVIDIA GeForce RTX 4070"};
  const struct {
    const char* setting;
    std::vector<std::string> names;
    const char* chosen;
  } cases[] = {
      {"NVIDIA", both, "NVIDIA GeForce RTX 4070"},
      {"NVIDIA", {"Adreno (TM) 740"}, ""},
      {"", both, "Adreno (TM) 740"},
      {"nvidia", both, ""},
      {"e", both, "Adreno (TM) 740"},
  };
  for (const auto& [setting, names, chosen] : cases) {
    const test::ScopedCvar device("sarn_native_device", setting);
    EXPECT_EQ(PreferredAdapter(names), chosen) << setting;
  }
}

TEST(Gpu, InPassResolvesAreOfferedUnlessTheEnvironmentSaysZero) {
  static_assert(platform::kDefaults.offers_fetch_resolves, "the tests build the phone's host");
  const test::TempWorkingFolder folder;
  // The flag is global, so its old value is put back when the test ends.
  const test::Swapped kept(rhi::g_colorInputAttachments, false);
  // Just the exact text "0" switches the offer off; "00" and a variable set to nothing leave it
  // on.
  const std::pair<const char*, bool> cases[] = {
      {"0", false}, {"00", true}, {"", true}, {"1", true}};
  for (const auto& [value, offered] : cases) {
    const test::ScopedEnvironment environment({{"SARN_NATIVE_FETCH_RESOLVE", std::string(value)}});
    // Starts from the opposite of what is expected, so the check passes only if OpenGpu really
    // sets the flag.
    rhi::g_colorInputAttachments = !offered;
    ASSERT_TRUE(OpenGpu());
    EXPECT_EQ(rhi::g_colorInputAttachments, offered) << '"' << value << '"';
  }
  ASSERT_TRUE(OpenGpu());
  EXPECT_FALSE(rhi::g_colorInputAttachments) << "unset";
}

}  // namespace
}  // namespace sarn::native
