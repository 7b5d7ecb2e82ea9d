/*
 * Runs the shader compiler on real files and tool processes, in a temporary working folder with
 * its own tools folder. Create() hands a shader over and the work goes on in the background, so a
 * test waits for a log line or a file, then usually calls Stop(), and only then checks what was
 * left on disk. A test makes a tool count its runs, fail or hang by putting a shell script in
 * front of it.
 */
#include "native/backend/pipelines/shader_compiler.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "native/backend/pipelines/tool_runner.h"
#include "standin/tools/penumbra_shader.h"
#include "support/files.h"
#include "support/process.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace sarn::native {
namespace {

namespace fs = std::filesystem;
using guest_shader::kPenumbraHash;
using guest_shader::kPenumbraShader;
using guest_shader::Shader;
using test::ScopedCvar;
using test::Stage;
using test::WaitUntil;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

constexpr Shader kPlain = {Stage::kVertex, "oPos = iPosition0;"};
constexpr Shader kFetching = {Stage::kVertex, "oPos = vfetchIndirect(kPosition0, iVertexId);"};

void WriteScript(const fs::path& path, const std::string& commands) {
  // The path may be a link to a shared tool. Without the removal the text would be written through
  // the link, over the tool itself.
  fs::remove(path);
  WriteFileText(path, "#!/bin/sh\n" + commands + "\n");
  // The script is started as a program, so it needs the right to execute.
  fs::permissions(path, fs::perms::owner_all);
}

// Throws if the folder does not exist, so an empty result means a folder that is there and holds
// nothing.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::path& file : fs::directory_iterator(folder)) names.push_back(file.filename());
  return names;
}

class Compiler : public testing::Test {
 protected:
  Compiler() {
    fs::create_directory("tools");
    for (const std::string& file : FilesIn(test::ShaderToolsDir())) {
      fs::create_symlink(test::ShaderToolsDir() / file, "tools/" + file);
    }
  }

  // Runs the commands before the real tool.
  void Wrap(const std::string& tool, const std::string& commands) {
    // The script takes the place of the link. Its exec keeps the process id, and "$@" passes each
    // argument on unsplit; commands that exit by themselves keep the tool from running.
    WriteScript("tools/" + tool,
                commands + "\nexec '" + (test::ShaderToolsDir() / tool).string() + "' \"$@\"");
  }
  // The hash is only a label here and need not match the container. It gives the file names: 3 as
  // a vertex shader becomes vs_0000000000000003.
  void Create(const Shader& shader, uint64_t hash) {
    compiler_.OnShaderCreated(
        test::MakeContainer(shader), hash,
        shader.stage == Stage::kPixel ? ShaderStage::kPixel : ShaderStage::kVertex);
  }
  // Waits until at least that many lines hold the text, as they are logged while the test goes on.
  bool Logged(std::string_view text, size_t times = 1) {
    return WaitUntil([&] { return log_.Containing(text).size() >= times; });
  }

  test::LogLines log_;
  test::TempWorkingFolder folder_;
  // Declared last, so it is destroyed first, while the folder and the log capture still exist. It
  // is also constructed before the fixture's constructor fills the tools folder.
  ShaderCompiler compiler_{folder_ / "tools"};
};

TEST_F(Compiler, SavesAndCompilesEachNewShaderOnceInAFolderThatReadsLikeAnOption) {
  const ScopedCvar folder("sarn_native_spirv_dir", "-it's \"odd\"/spirv");
  // The text is no module, but the file's presence is enough for shader 3 not to be compiled.
  WriteFileText("-it's \"odd\"/spirv/vs_0000000000000003.spv", "there already");
  Wrap("XenosRecomp", "echo run >>runs");
  // Nine calls lead to two compiles: the repeats of 1 and 2 are dropped, and 3 has its file
  // already.
  for (int i = 0; i < 3; ++i) Create(kPlain, 3), Create(kPlain, 1), Create(kFetching, 2);
  ASSERT_TRUE(Logged("compiled 2 new shaders"));
  compiler_.Stop();

  EXPECT_EQ(compiler_.Generation(), 2u);
  EXPECT_EQ(ReadFileText("runs"), "run\nrun\n");
  EXPECT_THAT(FilesIn("-it's \"odd\"/spirv"),
              UnorderedElementsAre("vs_0000000000000001.spv", "vs_0000000000000002.spv",
                                   "vs_0000000000000002.indirect", "vs_0000000000000003.spv"));
  // The cache is a sibling of the SPIR-V folder, not a folder inside it.
  EXPECT_EQ(FilesIn("-it's \"odd\"/shader_cache").size(), 4u);
  EXPECT_EQ(ReadFileBytes("-it's \"odd\"/shader_cache/vs_0000000000000002.bin"),
            test::MakeContainer(kFetching));
  EXPECT_TRUE(compiler_.OnDisk("vs_0000000000000001") && compiler_.OnDisk("vs_0000000000000003"));
  EXPECT_FALSE(compiler_.OnDisk("ps_0000000000000001"));
}

TEST_F(Compiler, OnlySavesWhenAskedTo) {
  const ScopedCvar off("sarn_native_compile", "false");
  // With compiling off and saving not yet asked for, this shader leaves no file, so the count
  // below is 2 and not 3.
  Create(kPlain, 1);
  const ScopedCvar save("sarn_native_save_missing_shaders", "true");
  WriteFileText("shader_cache/vs_0000000000000002.bin", "kept");
  Create(kPlain, 2), Create(kPlain, 3);
  ASSERT_TRUE(WaitUntil([] { return FileExists("shader_cache/vs_0000000000000003.bin"); }));
  compiler_.Stop();
  EXPECT_EQ(FilesIn("shader_cache").size(), 2u);
  EXPECT_EQ(ReadFileText("shader_cache/vs_0000000000000002.bin"), "kept");
}

TEST_F(Compiler, SavesAContainerWholeOrNotAtAll) {
  const ScopedCvar off("sarn_native_compile", "false");
  const ScopedCvar save("sarn_native_save_missing_shaders", "true");
  // The write goes first to a file of this process's own, which cannot be made here.
  ASSERT_TRUE(CreateFolders(
      fmt::format("shader_cache/vs_0000000000000001.bin.{}.tmp", CurrentProcessId())));
  // Shader 2 shows that one failed save does not prevent another.
  Create(kPlain, 1), Create(kPlain, 2);
  ASSERT_TRUE(WaitUntil([] { return FileExists("shader_cache/vs_0000000000000002.bin"); }));
  compiler_.Stop();
  EXPECT_FALSE(FileExists("shader_cache/vs_0000000000000001.bin"));
}

TEST_F(Compiler, AContainerCutShortIsSavedAgainAndCompiles) {
  const std::vector<uint8_t> container = test::MakeContainer(kPlain);
  // One byte short, a mere 12 bytes, and an empty file.
  const size_t cuts[] = {container.size() - 1, 12, 0};
  for (size_t run = 0; run < std::size(cuts); ++run) {
    // A module left by the previous run would make this compile unnecessary.
    fs::remove_all("spirv");
    WriteFileBytes("shader_cache/vs_0000000000000001.bin", std::span(container).first(cuts[run]));
    // A new compiler for each cut, since one compiler takes the same shader only once.
    ShaderCompiler next_start(folder_ / "tools");
    next_start.OnShaderCreated(container, 1, ShaderStage::kVertex);
    // Failures count too, so a failed compile ends the wait at once and is reported by the next
    // assertion. The log keeps the lines of earlier runs: run 1 waits for the second line.
    ASSERT_TRUE(WaitUntil([&] {
      return log_.Containing("(latest vs_").size() + log_.Containing("failed to").size() > run;
    }));
    ASSERT_EQ(log_.Containing("(latest vs_0000000000000001)").size(), run + 1) << cuts[run];
    EXPECT_EQ(ReadFileBytes("shader_cache/vs_0000000000000001.bin"), container);
    EXPECT_THAT(log_.Containing("vs_0000000000000001.bin: "),
                testing::Contains(HasSubstr(fmt::format(
                    ": {} of its {} bytes were saved; saved again", cuts[run], container.size()))));
  }
  EXPECT_THAT(log_.Containing("failed to compile"), testing::IsEmpty());
}

TEST_F(Compiler, LogsTheFirstFiveCompilesAndThenEveryFiftieth) {
  for (uint64_t hash = 1; hash <= 100; ++hash) Create(kPlain, hash);
  ASSERT_TRUE(Logged("compiled 100 new shaders"));
  compiler_.Stop();
  std::vector<int> counts;
  for (const std::string& line : log_.Containing("[native] compiled ")) {
    // "compiled " has 9 characters, so the rest starts at the number, and stoi stops at the space
    // after it: "compiled 50 new shaders" gives 50.
    counts.push_back(std::stoi(line.substr(line.find("compiled ") + 9)));
  }
  EXPECT_THAT(counts, UnorderedElementsAre(1, 2, 3, 4, 5, 50, 100));
}

TEST(CompileWorkers, AreAThirdOfTheProcessorsButAtLeastTwo) {
  // A third, rounded down, and no less than 2: 8 gives 2, 9 gives 3, 32 gives 10. The standard
  // library reports 0 processors when it cannot tell.
  const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {1, 2}, {8, 2}, {9, 3}, {15, 5}, {32, 10}};
  for (const auto& [processors, workers] : cases) {
    EXPECT_EQ(CompileWorkerCount(processors), workers) << processors;
  }
}

TEST_F(Compiler, MakesTheMissingVariantOfThePenumbraShader) {
  // The plain module exists and only its _tiles2 variant is missing. Both are compiled
  // nevertheless, so this text must be gone afterwards.
  WriteFileText("spirv/ps_D258EBE32001470C.spv", "old");
  Create(kPenumbraShader, kPenumbraHash);
  ASSERT_TRUE(Logged("compiled 1 new shaders (latest ps_D258EBE32001470C)"));
  EXPECT_THAT(*ReadFileText("shader_cache/ps_D258EBE32001470C_tiles2.hlsl"),
              AllOf(HasSubstr("\nr0.y = c255.x;\n"), HasSubstr("max(r1.x, 0.0625), c255.z);")));
  EXPECT_NE(ReadFileText("spirv/ps_D258EBE32001470C.spv"), "old");
  EXPECT_NE(ReadFileText("spirv/ps_D258EBE32001470C.spv"),
            ReadFileText("spirv/ps_D258EBE32001470C_tiles2.spv"));
}

TEST_F(Compiler, AnAmbiguousVariantLineFailsTheWholeShader) {
  // Repeats a line that the variant replaces, so there are two candidates. Not even the plain
  // module may then remain.
  const std::string source =
      kPenumbraShader.source + std::string("oC0.z = select(r0.w > 0.0, r1.x, c255.z);");
  Create({Stage::kPixel, source.c_str()}, kPenumbraHash);
  ASSERT_TRUE(Logged("shader ps_D258EBE32001470C failed to compile (1 failures)"));
  EXPECT_TRUE(Logged("_tiles2: the second line to replace was not found exactly once"));
  EXPECT_THAT(FilesIn("spirv"), ElementsAre());
}

TEST_F(Compiler, AToolThatFailsOrHangsLosesOnlyItsShader) {
  // Shader 1 hangs after noting its process id, which exec hands on to sleep. Shader 2's tool
  // reports success but writes nothing, which must count as a failure too.
  Wrap("XenosRecomp",
       R"(case "$1" in *1.bin) echo $$ >hung; exec sleep 1000;; *2.bin) exit 0;; esac)");
  Wrap("dxc", R"(case "$*" in *3.hlsl.*) exit 3;; esac)");
  fs::create_directories("spirv/vs_0000000000000004.indirect");  // The marker cannot be written.
  for (uint64_t hash = 1; hash <= 5; ++hash) Create(kFetching, hash);
  // The three skipped shaders are 2, 3 and 4; shader 1 is still hanging, and 5 compiles in spite
  // of them.
  ASSERT_TRUE(Logged("its draws stay skipped", 3) && Logged("(latest vs_0000000000000005)"));
  // The file exists before the id is in it. The newline comes last, so with it the number is
  // complete.
  ASSERT_TRUE(WaitUntil([] { return ReadFileText("hung").value_or("").ends_with('\n'); }));
  compiler_.Stop();

  EXPECT_EQ(compiler_.Generation(), 1u);
  EXPECT_EQ(log_.Containing("failed to compile").size(), 3u);
  // Without its marker this module would pass for one that fetches nothing indirectly, so it must
  // not stay.
  EXPECT_FALSE(FileExists("spirv/vs_0000000000000004.spv"));
  // Stop() has ended the hung process, so the system no longer lists its id.
  EXPECT_FALSE(FileExists("/proc/" + std::to_string(std::stoi(*ReadFileText("hung")))));
}

TEST_F(Compiler, AToolThatOutlastsTheLimitFailsAndIsLeftRunning) {
  // The loop also ends when the script's own file disappears, so the process does not outlive its
  // folder if the test stops early. The file "finished" proves that the tool was still running
  // after RunTool() gave up on it.
  WriteScript("slow", "while [ -e slow -a ! -e go ]; do sleep 0.01; done; touch finished");
  EXPECT_FALSE(RunTool({"./slow"}, {}, std::chrono::milliseconds(30)));
  WriteFileText("go", "");
  EXPECT_TRUE(WaitUntil([] { return FileExists("finished"); }));
  EXPECT_FALSE(RunTool({"./absent"}, {}));
}

}  // namespace
}  // namespace sarn::native
