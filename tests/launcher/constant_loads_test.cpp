/*
 * Feeds single HLSL expressions to the rewriter that turns loads through push-constant addresses
 * into reads of constant buffers. Load builds the input and Rewritten runs it, so that a case is
 * just a pair of texts. Besides the known forms the tests cover a second pass, a refusal and a
 * huge input.
 */
#include "launcher/shaders/constant_loads.h"

#include <gtest/gtest.h>

namespace loader {
namespace {

std::string Load(const std::string& type, const std::string& rest) {
  return "vk::RawBufferLoad<" + type + ">(g_PushConstants." + rest + ")";
}

// On a refusal gives the error in place of the text, so that a failed comparison shows the reason.
std::string Rewritten(std::string hlsl) {
  std::string error;
  return RewriteConstantLoads(hlsl, &error) ? hlsl : error;
}

TEST(ConstantLoads, EachFormBecomesABufferRead) {
  // A byte offset divided by 16 gives the register, and the rest divided by 4 the component: 32 +
  // 8 = 40 becomes [2][2]. The split float2 at 28 spans two registers, [1][3] and, at 32, [2][0].
  // An offset that is only a name stays as it was.
  const std::pair<std::string, std::string> kCases[] = {
      {Load("float4", "VertexShaderConstants + 52, 0x10"), "g_VSC.c[3]"},
      {Load("float4", "PixelShaderConstants + 4080, 0x10"), "g_PSC.c[255]"},
      {Load("float4", "PixelShaderConstants + (f(a0) + 2) * 16, 0x10"), "g_PSC.c[(f(a0) + 2)]"},
      {Load("float", "SharedConstants + 32 + 8"), "asfloat(g_SC.u[2][2])"},
      {Load("int", "SharedConstants + 4") + "*" + Load("uint", "SharedConstants + 20"),
       "asint(g_SC.u[0][1])*(g_SC.u[1][1])"},
      {Load("float4", "SharedConstants + 64 + (INDEX) * 16"), "asfloat(g_SC.u[4 + (INDEX)])"},
      {SplitTwoFloatLoads(Load("float2", "SharedConstants + 28")),
       "float2(asfloat(g_SC.u[1][3]), asfloat(g_SC.u[2][0]))"},
      {"(uint)((uint)(x))\r\n(uint)(uint)(x)\n", "((x))\r\n(x)\n"},
      {Load("uint", "SharedConstants + offset"), Load("uint", "SharedConstants + offset")},
  };
  for (const auto& [hlsl, expected] : kCases) EXPECT_EQ(Rewritten(hlsl), expected);
}

TEST(ConstantLoads, BuffersAreDeclaredOnce) {
  const std::string head = "[[vk::push_constant]] ConstantBuffer<PushConstants> g_PushConstants;";
  const std::string once = Rewritten(head + "\nmain");
  // The 5 is the length of "\nmain", so the declarations add 285 characters. The second pass must
  // add none.
  EXPECT_EQ(once.size(), head.size() + 285 + 5);
  EXPECT_EQ(Rewritten(once), once);
}

TEST(ConstantLoads, AnUnknownFormRefusesTheShader) {
  const std::string line = "\n" + Load("float2", "SharedConstants + 8");
  // This offset is 2^31, one more than a signed 32-bit number holds.
  const std::string huge = "\n" + Load("float4", "VertexShaderConstants + 2147483648, 0x10");
  const std::string original = "(uint)(x)" + huge + line + line + line + line + line + line;
  std::string hlsl = original, error;
  EXPECT_FALSE(RewriteConstantLoads(hlsl, &error));
  // Seven loads are at fault, and the message quotes the first five. The text stays untouched,
  // even the cast that would otherwise have been removed.
  EXPECT_EQ(error, "unmapped constant loads:" + huge + line + line + line + line);
  EXPECT_EQ(hlsl, original);
}

TEST(ConstantLoads, AVeryLongLineIsRewritten) {
  const std::string index(4'000'000, 'x');
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print millions of characters on a failure.
  EXPECT_TRUE(Rewritten(Load("float4", "PixelShaderConstants + (" + index + ") * 16, 0x10")) ==
              "g_PSC.c[(" + index + ")]");
}

}  // namespace
}  // namespace loader
