/*
 * Checks a SPIR-V rewrite that replaces 64-bit integers with pairs of 32-bit words. Modules are
 * written as text, assembled and lowered, then judged by running them on a GPU against the same
 * arithmetic in C++, by validation, or by their disassembled text. The GPU checks rest on one
 * shared order: the operations in the shader, the expected values and the slots of the result
 * buffer must line up. Modules that should be refused go only through the assembler and the
 * lowering, because a message from the shared validator or disassembler fails the running test.
 */
#include "launcher/shaders/lower_int64.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <spirv-tools/libspirv.hpp>

#include "launcher/shaders/spirv_module.h"
#include "support/text.h"
#include "tests/support/gpu.h"

namespace sarn::adreno {
namespace {

using testing::HasSubstr;
using testing::Not;
using Words = std::vector<uint32_t>;

// One instance serves all tests. Its consumer turns every message into a test failure, so callers
// can ignore the return values of Assemble and Disassemble and still notice an error.
const spvtools::SpirvTools& Tools() {
  static spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
  tools.SetMessageConsumer([](auto, auto, auto, const char* text) { ADD_FAILURE() << text; });
  return tools;
}

Words Assemble(const std::string& text) {
  Words words;
  Tools().Assemble(text, &words);
  return words;
}

// Each computes %r, or the truth %t, from the 64-bit %a and %b, whose low word is also %w.
constexpr const char* kOperations[] = {
    "%r{0} = OpIAdd %u64 %a %b",
    "%r{0} = OpISub %u64 %a %b",
    "%r{0} = OpIMul %u64 %a %b",
    "%s{0} = OpSConvert %i64 %w \n %r{0} = OpBitcast %u64 %s{0}",
    "%r{0} = OpUConvert %u64 %w",
    "%t{0} = OpIEqual %bool %a %b \n %r{0} = OpSelect %u64 %t{0} %big %a",
    "%t{0} = OpINotEqual %bool %a %b \n %r{0} = OpSelect %u64 %t{0} %big %a",
    "%s{0} = OpIAdd %i64 %a %minus \n %r{0} = OpBitwiseXor %u64 %s{0} %b",
    "%v{0} = OpCompositeConstruct %v2 %w %w \n %r{0} = OpBitcast %u64 %v{0}",
};
// The two halves differ, so a constant split with its words swapped gives a wrong result.
constexpr uint64_t kBig = 0x123456789ABCDEF0;

// Lists what the buffer holds after one dispatch: the two inputs, then one result for each entry
// of kOperations in the same order. An operation added there needs its value here at the same
// position. In the last entry the multiplication copies w into both halves, so w = 5 gives
// 0x500000005.
std::vector<uint64_t> Expected(uint64_t a, uint64_t b) {
  const auto w = static_cast<uint32_t>(b);
  return {a,
          b,
          a + b,
          a - b,
          a * b,
          static_cast<uint64_t>(static_cast<int32_t>(w)),
          w,
          a == b ? kBig : a,
          a != b ? kBig : a,
          (a - 5) ^ b,
          w * 0x100000001u};
}

// Reads a and b at the pushed address and stores the results behind them. The name holds what
// looks like ids too large for new ids to follow.
std::string ComputeShader(const std::vector<std::string>& integer_types) {
  std::string body;
  for (size_t i = 0; i < std::size(kOperations); ++i) {
    // Operation i stores to %at{i+2}, which is eight bytes past the address before it. For i = 0
    // that is %at2 = %at1 + 8, the third 64-bit slot, since %at0 and %at1 hold the inputs. The
    // address sums are 64-bit additions too, so lowering has to get them right for any result to
    // land in its slot.
    body += fmt::format(fmt::runtime(kOperations[i]), i) + fmt::format(R"(
        %at{1} = OpIAdd %u64 %at{0} %eight
        %p{1} = OpBitcast %pointer %at{1}
        OpStore %p{1} %r{2} Aligned 8
    )",
                                                                       i + 1, i + 2, i);
  }
  // The three placeholders take the type declarations, the value of %big and the generated body,
  // in that order. The declarations passed in must define %i64, %u32, %u64 and %eight, which the
  // rest of the text uses.
  return fmt::format(R"(
    OpCapability Shader
    OpCapability Int64
    OpCapability PhysicalStorageBufferAddresses
    OpExtension "SPV_KHR_physical_storage_buffer"
    OpMemoryModel PhysicalStorageBuffer64 GLSL450
    OpEntryPoint GLCompute %main "main"
    OpExecutionMode %main LocalSize 1 1 1
    OpName %main "%99999999999999999999 %4294967294"
    OpDecorate %Push Block
    OpMemberDecorate %Push 0 Offset 0
    {}
    %void = OpTypeVoid
    %entry = OpTypeFunction %void
    %bool = OpTypeBool
    %Push = OpTypeStruct %u64
    %push_pointer = OpTypePointer PushConstant %Push
    %field_pointer = OpTypePointer PushConstant %u64
    %pointer = OpTypePointer PhysicalStorageBuffer %u64
    %push = OpVariable %push_pointer PushConstant
    %zero = OpConstant %u32 0
    %big = OpConstant %u64 {}
    %minus = OpConstant %i64 -5
    %main = OpFunction %void None %entry
    %block = OpLabel
    %field = OpAccessChain %field_pointer %push %zero
    %at0 = OpLoad %u64 %field
    %at1 = OpIAdd %u64 %at0 %eight
    %p0 = OpBitcast %pointer %at0
    %p1 = OpBitcast %pointer %at1
    %a = OpLoad %u64 %p0 Aligned 8
    %b = OpLoad %u64 %p1 Aligned 8
    %w = OpUConvert %u32 %b
    {}
    OpReturn
    OpFunctionEnd)",
                     fmt::join(integer_types, "\n"), kBig, body);
}

// Runs the module once for each input pair and compares the whole used part of the buffer. It
// takes original and lowered modules alike, because both read the same eight-byte address from the
// push constants.
void ExpectRightResults(test::Gpu& gpu, const Words& words) {
  using namespace rhi;
  RenderDevice& device = gpu.device();
  const RenderPushConstantRange push = {.size = 8, .stageFlags = RenderShaderStageFlags::COMPUTE};
  const auto layout = device.createPipelineLayout({&push, 1});
  const auto shader =
      device.createShader(words.data(), 4 * words.size(), "main", RenderShaderFormat::SPIRV);
  const auto pipeline = device.createComputePipeline({layout.get(), shader.get()});
  // Room for 32 values, of which the inputs and nine results use 11. More than 30 operations would
  // write past the end.
  const auto buffer =
      device.createBuffer({256, RenderHeapType::READBACK,
                           RenderBufferFlags::STORAGE | RenderBufferFlags::DEVICE_ADDRESS});
  auto* values = static_cast<uint64_t*>(buffer->map());
  // Adding the first pair carries into the high word: 0x1FFFFFFFF + 1 = 0x200000000. Subtracting
  // the second borrows from it, giving 0x37FFFFFFD, and its low word 0x80000005 sign-extends to
  // 0xFFFFFFFF80000005. The third pair has equal low words and different high words, so comparing
  // only the low ones would fail. The last pair is equal, which takes the other arm of both
  // selects.
  const std::pair<uint64_t, uint64_t> kInputs[] = {
      {0x1FFFFFFFF, 1}, {0x700000002, 0x380000005}, {0x100000007, 0x200000007}, {~0ull, ~0ull}};
  for (const auto& [a, b] : kInputs) {
    values[0] = a;
    values[1] = b;
    gpu.Run([&](RenderCommandList& list) {
      const uint64_t address = buffer->getDeviceAddress();
      list.setPipeline(pipeline.get());
      list.setComputePipelineLayout(layout.get());
      list.setComputePushConstants(0, &address);
      list.dispatch(1, 1, 1);
    });
    // Reads the mapped memory directly, so it relies on the dispatch having finished when Run
    // returns.
    EXPECT_EQ(std::vector(values, values + 2 + std::size(kOperations)), Expected(a, b));
  }
}

TEST(LowerInt64, ComputesWhatTheOriginalDoesInEveryOrderOfTypes) {
  test::Gpu gpu;
  // Each type is used at once, so that a declaration which comes too late shows.
  const std::string i64 = "%i64 = OpTypeInt 64 1 \n %unused = OpConstant %i64 1";
  const std::string u32 = "%u32 = OpTypeInt 32 0";
  const std::string u64 = "%u64 = OpTypeInt 64 0 \n %eight = OpConstant %u64 8";
  const std::string v2 = "%v2 = OpTypeVector %u32 2 \n %null = OpConstantNull %v2";
  // The strings start in sorted order. next_permutation reports found = false when it wraps round
  // to that order, so starting anywhere else would skip permutations.
  std::vector types = {i64, u32, u64, v2};
  // Running the module before lowering shows that the shader and Expected agree, so a later
  // mismatch comes from the lowering.
  ExpectRightResults(gpu, Assemble(ComputeShader(types)));
  int orders = 0;
  do {
    // %v2 is built from %u32 and cannot precede it. In a do-while loop, continue still evaluates
    // the condition, so the next permutation is taken.
    if (std::ranges::find(types, v2) < std::ranges::find(types, u32)) continue;
    SCOPED_TRACE(testing::PrintToString(types));
    Words words = Assemble(ComputeShader(types));
    std::string error, text;
    ASSERT_TRUE(LowerInt64(words, &error)) << error;
    ASSERT_TRUE(Tools().Validate(words));
    Tools().Disassemble(words, &text);
    EXPECT_THAT(text, testing::AllOf(Not(HasSubstr("Int64")), Not(HasSubstr("OpTypeInt 64"))));
    ExpectRightResults(gpu, words);
    ++orders;
  } while (std::ranges::next_permutation(types).found);
  // Four declarations have 24 orders, and %u32 comes before %v2 in half of them. The count guards
  // against a loop that ends early or skips too much.
  EXPECT_EQ(orders, 12);
}

// A compute shader's first lines, for a module that has nothing else to say up there.
const std::string kModuleHead = R"(
    OpCapability Shader
    OpCapability Int64
    OpMemoryModel Logical GLSL450
    OpEntryPoint GLCompute %main "main"
    OpExecutionMode %main LocalSize 1 1 1)";

// In the module's text.
ptrdiff_t LinesWith(const Words& words, std::string_view opcode) {
  std::string text;
  Tools().Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_NONE);
  return std::ranges::count_if(
      SplitLines(text), [&](std::string_view line) { return line.find(opcode) != line.npos; });
}

TEST(LowerInt64, DeclaresOnceWhatBecomesTheSameType) {
  const std::string module = kModuleHead + R"(
    OpName %takes_i64 "takes_i64"
    %void = OpTypeVoid
    %u64 = OpTypeInt 64 0
    %i64 = OpTypeInt 64 1
    %entry = OpTypeFunction %void
    %takes_u64 = OpTypeFunction %void %u64
    %takes_i64 = OpTypeFunction %void %i64
    %to_u64 = OpTypePointer Function %u64
    %to_i64 = OpTypePointer Function %i64
    %main = OpFunction %void None %entry
    %block = OpLabel
    %local = OpVariable %to_i64 Function
    OpReturn
    OpFunctionEnd
    %f = OpFunction %void None %takes_i64
    %x = OpFunctionParameter %i64
    %f_block = OpLabel
    OpReturn
    OpFunctionEnd)";
  // The module is valid before lowering, so a failure below is due to the rewrite.
  ASSERT_TRUE(Tools().Validate(Assemble(module)));
  Words words = Assemble(module);
  std::string error;
  ASSERT_TRUE(LowerInt64(words, &error)) << error;
  EXPECT_TRUE(Tools().Validate(words));
  // One is %entry. The other is what %takes_u64 and %takes_i64 both become, as SPIR-V forbids
  // declaring the same function type twice. The name and the function %f refer to %takes_i64, so
  // they must still resolve if that declaration is the one dropped.
  EXPECT_EQ(LinesWith(words, "OpTypeFunction"), 2);

  // Whatever does not validate after lowering fails, even for a cause of its own.
  const std::string invalid =
      "%1 = OpTypeInt 64 0 %2 = OpTypeVoid %3 = OpTypeFunction %2 "
      "%4 = OpFunction %2 None %3 %5 = OpLabel OpReturn OpFunctionEnd";
  words = Assemble(invalid);
  EXPECT_FALSE(LowerInt64(words, &error));
  EXPECT_THAT(error, testing::StartsWith("validate: "));
  EXPECT_EQ(words, Assemble(invalid));
}

TEST(LowerInt64, KeepsTwoLikeStructuresApartWithTheirOwnLayouts) {
  const std::string module = kModuleHead + R"(
    OpDecorate %first Block
    OpMemberDecorate %first 0 Offset 0
    OpMemberDecorate %first 1 Offset 8
    OpDecorate %second Block
    OpMemberDecorate %second 0 Offset 0
    OpMemberDecorate %second 1 Offset 16
    OpDecorate %a DescriptorSet 0
    OpDecorate %a Binding 0
    OpDecorate %b DescriptorSet 0
    OpDecorate %b Binding 1
    %void = OpTypeVoid
    %u64 = OpTypeInt 64 0
    %first = OpTypeStruct %u64 %u64
    %second = OpTypeStruct %u64 %u64
    %entry = OpTypeFunction %void
    %to_first = OpTypePointer StorageBuffer %first
    %to_second = OpTypePointer StorageBuffer %second
    %a = OpVariable %to_first StorageBuffer
    %b = OpVariable %to_second StorageBuffer
    %main = OpFunction %void None %entry
    %block = OpLabel
    OpReturn
    OpFunctionEnd)";
  Words words = Assemble(module);
  ASSERT_TRUE(Tools().Validate(words));
  std::string error;
  ASSERT_TRUE(LowerInt64(words, &error)) << error;
  // Both structures end up with the same members, but their second members lie at offsets 8 and
  // 16. Merging them would put both layouts on one id. SPIR-V allows repeated structure types, so
  // keeping two is valid.
  EXPECT_EQ(LinesWith(words, "OpTypeStruct"), 2);
}

TEST(SpirvModule, SetTypeReplacesTheDefinitionInItsPlace) {
  SpirvModule module("");
  module.SetType("%1", "OpTypeBool");
  module.SetType("%2", "OpTypeFloat 32");
  module.SetType("%3", "OpTypeInt 32 0");
  module.SetType("%1", "OpTypeInt 32 0");
  // The old definition of %1 can no longer be found, and a failed search gives an empty string. %1
  // and %3 now have the same definition; %1 is found because it kept its earlier place. EnsureType
  // reuses %2 instead of declaring another float type.
  EXPECT_EQ(module.FindType("OpTypeBool"), "");
  EXPECT_EQ(module.FindType("OpTypeInt 32 0"), "%1");
  EXPECT_EQ(module.EnsureType("OpTypeFloat 32"), "%2");
}

TEST(LowerInt64, DeclaresTheWordTypeWhenTheModuleHasNone) {
  // Works on text alone, so %4 and %5 can stay undefined. New ids follow the highest one in use,
  // %5, and the word type %6 goes ahead of the vector that needs it. Both halves of -1 are
  // 4294967295, so one constant %7 serves twice.
  std::string lowered;
  ASSERT_TRUE(
      LowerInt64Text("%1 = OpTypeInt 64 1\n%2 = OpConstant %1 -1\n%3 = OpFunction %4 None %5\n",
                     lowered, nullptr));
  EXPECT_EQ(lowered,
            "%6 = OpTypeInt 32 0\n%1 = OpTypeVector %6 2\n%7 = OpConstant %6 4294967295\n"
            "%2 = OpConstantComposite %1 %7 %7\n%3 = OpFunction %4 None %5\n");
}

TEST(LowerInt64, LeavesTheWordsAloneUnlessItSucceeds) {
  // Each module is paired with its exact error; an empty one means success, as for the first,
  // which has no 64-bit type to lower. The assembler renumbers ids in the order it encodes them,
  // with the result type before the result. That is why the access chain is written as %4 with
  // type %3: the numbers in the message then match the text.
  const std::pair<const char*, const char*> kCases[] = {
      {"%1 = OpTypeInt 32 0", ""},
      {"%1 = OpTypeInt 64 0", "no function"},
      {"%1 = OpTypeInt 64 0 %2 = OpTypeVector %1 2", "unhandled 64-bit op: OpTypeVector %1 2"},
      {"%1 = OpTypeInt 64 0 %2 = OpConstant %1 1 %3 = OpShiftLeftLogical %1 %2 %2",
       "unhandled 64-bit op: OpShiftLeftLogical %1 %2 %2"},
      {"%1 = OpTypeInt 64 0 %2 = OpTypeBool %3 = OpUndef %1 %4 = OpULessThan %2 %3 %3",
       "unhandled 64-bit op: OpULessThan %2 %3 %3"},
      {"%1 = OpTypeInt 64 0 %2 = OpConstant %1 1 %3 = OpTypeArray %1 %2",
       "unhandled 64-bit op: OpTypeArray %1 %2"},
      {"%1 = OpTypeInt 64 0 %2 = OpConstant %1 1 %4 = OpAccessChain %3 %5 %2",
       "unhandled 64-bit op: OpAccessChain %3 %5 %2"},
      {"%1 = OpTypeInt 64 0 %2 = OpConstant %1 1 OpSwitch %2 %3",
       "unhandled 64-bit op: OpSwitch %2 %3"},
  };
  for (const auto& [text, message] : kCases) {
    Words words = Assemble(text);
    std::string error;
    EXPECT_EQ(LowerInt64(words, &error), *message == '\0');
    EXPECT_EQ(error, message);
    // Holds for success and failure alike: the first module needs no change, and a refused one
    // must come back as it went in.
    EXPECT_EQ(words, Assemble(text));
  }
  // Eight words without the SPIR-V magic number at the front fail at the first step, before any
  // lowering.
  Words garbage(8, 7);
  std::string error;
  EXPECT_FALSE(LowerInt64(garbage, &error));
  EXPECT_THAT(error, testing::StartsWith("disassemble: "));
}

}  // namespace
}  // namespace sarn::adreno
