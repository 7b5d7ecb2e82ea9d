/*
 * Checks how the library turns a folder of SPIR-V files into shaders, on a fake device whose
 * shaders give back the text they were made from. The first Get() sets off a read-ahead of the
 * folder in the background. After that, a shader found missing is looked for again only when
 * generation_ changes, which the tests raise by hand in place of a compiler. Most tests wait for
 * PreloadEnds() before they change files, so that the read-ahead cannot pick the change up.
 */
#include "native/backend/pipelines/shader_library.h"

#include <gmock/gmock.h>

#include "native/backend/pipelines/spirv_folder.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/native/backend/pipelines/fake_device.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace sarn::native {
namespace {

using enum ShaderStage;

class Library : public testing::Test {
 protected:
  // A .spv file holds a module of the stage that its name gives. Written as the compiler does: the
  // read-ahead may be reading the folder meanwhile, and must never see the file half written.
  void Put(const std::string& file, const std::string& text = "") {
    const std::filesystem::path path = folder_ / "spirv" / file;
    const std::optional<ShaderStage> stage = StageOfFile(PathToUtf8(path.filename()));
    // Only a module needs the stage, so a .spv name must start with vs_ or ps_; a marker or a
    // temporary file gets the bare text.
    const bool module = path.extension() == kSpirvExtension;
    WriteThenRename(path, module ? test::FakeSpirv(*stage, text) : text, kUnfinishedExtension);
  }
  GuestModule Get(uint64_t hash, ShaderStage stage) { return library_.Shader(hash, stage, stats_); }
  std::string Code(uint64_t hash, ShaderStage stage) {
    return test::CodeOf(Get(hash, stage).shader);
  }
  bool PreloadEnds() {
    return test::WaitUntil([&] { return !log_.Containing("ahead of use").empty(); });
  }

  test::LogLines log_;
  test::TempWorkingFolder folder_;
  test::FakeDevice device_;
  FrameStats stats_;
  uint64_t generation_ = 0;
  // Reads generation_ through the lambda, so a test's ++generation_ is seen at the next call.
  // Declared last, it is destroyed before the device and the counter that it uses.
  ShaderLibrary library_{device_, [this] { return generation_; }};
};

TEST_F(Library, ReadsTheFolderAheadAndMakesEachModuleOnce) {
  // The decimal digits are read as hexadecimal in a file name: file 42 holds the shader with hash
  // 0x42.
  for (int i = 10; i < 100; ++i) Put("vs_00000000000000" + std::to_string(i) + ".spv", "vertex");
  Put("ps_0000000000000010.spv", "pixel");
  Put("vs_0000000000000011.indirect");
  Put("vs_0000000000000001.spv.tmp", "still being written, so not to be opened");
  EXPECT_FALSE(SpirvListed("ps_0000000000000010.spv"));
  // This first request starts the read-ahead; nothing was listed before it.
  EXPECT_TRUE(Get(1, kVertex).Missing());
  ASSERT_TRUE(test::WaitUntil([] { return SpirvListed("ps_0000000000000010.spv"); }));
  // With the folder gone, the shaders below can come only from what was read ahead.
  std::filesystem::remove_all(folder_ / "spirv");

  // Turns the decimal digits into the same hexadecimal ones: 42 gives 4 * 16 + 2 = 66, which is
  // 0x42.
  for (uint64_t i = 10; i < 100; ++i) EXPECT_EQ(Code(i / 10 * 16 + i % 10, kVertex), "vertex");
  EXPECT_EQ(Code(0x10, kPixel), "pixel");
  EXPECT_FALSE(Get(0x10, kVertex).indirect_fetch);
  EXPECT_TRUE(Get(0x11, kVertex).indirect_fetch);
  ASSERT_TRUE(PreloadEnds());
  // 90 vertex shaders and one pixel shader, each made once although some were asked for twice. The
  // marker makes 92 files, and the .tmp file is not among them.
  EXPECT_EQ(device_.shaders_made, 91);
  EXPECT_EQ(log_.Containing("preloaded 92 shader files").size(), 1u);

  stats_ = {};
  // A shader already made, one known to be missing, and hash 0: none of them may cost any miss
  // time.
  Get(0x10, kPixel), Get(1, kVertex), Get(0, kPixel);
  EXPECT_EQ(stats_.shader_miss_ms, 0);
}

TEST_F(Library, LooksAgainForAMissingShaderOnlyAfterACompile) {
  EXPECT_TRUE(Get(1, kVertex).Missing());
  ASSERT_TRUE(PreloadEnds());
  Put("vs_0000000000000001.spv", "one");
  Put("vs_0000000000000001.indirect");
  Put("vs_0000000000000002.spv", "two");
  EXPECT_EQ(Code(1, kVertex), "none");
  EXPECT_EQ(Code(2, kVertex), "none") << "the listing is still trusted";
  // Frees both kinds of miss: shader 1, which was asked for before its file existed, and shader 2,
  // which the listing does not have.
  ++generation_;
  EXPECT_EQ(Code(1, kVertex), "one");
  EXPECT_TRUE(Get(1, kVertex).indirect_fetch);
  EXPECT_EQ(Code(2, kVertex), "two");
}

TEST_F(Library, AnUnfitModuleIsAMissingShaderThatTheLogNames) {
  WriteFileText(folder_ / "spirv" / "vs_0000000000000001.spv", "");
  // Put() takes the stage from the name, so a pixel module under a vertex name has to be written
  // directly.
  WriteThenRename(folder_ / "spirv" / "vs_0000000000000002.spv", test::FakeSpirv(kPixel, "pixel"),
                  kUnfinishedExtension);
  EXPECT_TRUE(Get(3, kVertex).Missing());
  ASSERT_TRUE(PreloadEnds());
  // Written after the read-ahead, so this one is met by the later lookup instead. 44 bytes are 11
  // whole words, so the fault is the lost instructions and not an odd size.
  WriteFileText(folder_ / "spirv" / "ps_0000000000000004.spv",
                test::FakeSpirv(kPixel, "cut").substr(0, 44));
  ++generation_;
  for (const auto& [hash, stage, fault] :
       {std::tuple{1, kVertex, "vs_0000000000000001.spv is no usable vs shader (empty)"},
        {2, kVertex, "vs_0000000000000002.spv is no usable vs shader (entry point of another"},
        {4, kPixel, "ps_0000000000000004.spv is no usable ps shader (instructions run past"}}) {
    EXPECT_TRUE(Get(hash, stage).Missing()) << fault;
    EXPECT_THAT(log_.Containing(fault), testing::Not(testing::IsEmpty()));
  }
  EXPECT_EQ(device_.shaders_made, 0);
}

// As a file may while it is being rewritten.
TEST_F(Library, TakesAFileThatYieldsLessThanItsSizeForAShaderNotYetThere) {
  const std::filesystem::path file = folder_ / "spirv" / "vs_0000000000000001.spv";
  ASSERT_TRUE(CreateFolders(file.parent_path()));
  // A file in sysfs reports a whole page as its size but yields only a few bytes when read.
  std::filesystem::create_symlink("/sys/devices/system/cpu/online", file);
  EXPECT_EQ(Code(1, kVertex), "none");
  ASSERT_TRUE(PreloadEnds());
  EXPECT_EQ(Code(1, kVertex), "none");
  std::filesystem::remove(file);
  Put("vs_0000000000000001.spv", "one");
  ++generation_;
  EXPECT_EQ(Code(1, kVertex), "one");
}

TEST_F(Library, AFileLargerThanAnyModuleIsNotReadAndTheLogNamesIt) {
  const std::filesystem::path file = folder_ / "spirv" / "vs_0000000000000001.spv";
  ASSERT_TRUE(WriteFileText(file, ""));
  // Sparse: it takes no room on the disk.
  std::filesystem::resize_file(file, kMaxSpirvFileBytes + 1);
  EXPECT_TRUE(Get(2, kVertex).Missing());
  ASSERT_TRUE(PreloadEnds());
  EXPECT_TRUE(Get(1, kVertex).Missing());
  ++generation_;
  EXPECT_TRUE(Get(1, kVertex).Missing());
  // One line from the read-ahead and one from the lookup after the new generation; the Get()
  // between them adds none.
  EXPECT_THAT(log_.Containing("vs_0000000000000001.spv is not read: over 16 MB"),
              testing::SizeIs(2));
  EXPECT_EQ(device_.shaders_made, 0);
}

TEST_F(Library, TakesThePenumbraVariantOnceItIsCompiled) {
  constexpr uint64_t kHash = 0xD258EBE32001470C;
  const test::ScopedCvar elsewhere("sarn_native_spirv_dir", folder_ / "spirv" / "other");
  Put("other/ps_D258EBE32001470C.spv", "plain");
  EXPECT_EQ(Code(kHash, kPixel), "plain");
  Put("other/ps_D258EBE32001470C_tiles2.spv", "variant");
  // The plain module stays in use until the generation changes, even though the variant is already
  // on disk.
  EXPECT_EQ(Code(kHash, kPixel), "plain");
  ++generation_;
  EXPECT_EQ(Code(kHash, kPixel), "variant");
  EXPECT_TRUE(Get(kHash, kPixel).tiles_variant);
  // The setting is obeyed at the next request, without a new generation.
  const test::ScopedCvar off("sarn_native_tile_penumbra_all", "false");
  EXPECT_EQ(Code(kHash, kPixel), "plain");
}

}  // namespace
}  // namespace sarn::native
