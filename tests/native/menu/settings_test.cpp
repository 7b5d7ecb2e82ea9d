/*
 * Moves menu settings between cvars, the settings file and the menu window, and checks each
 * direction. LoadSettings reads the file into the cvars, TestSet sets one cvar and then saves, and
 * the window tests cause the same saves through mouse clicks. The cvars, the menu's open state and
 * the environment belong to the process, so the fixtures put them back around each test.
 * SettingsWindow builds on Settings and opens the menu first. The canvas and input queue tests
 * need no fixture, because they use objects of their own.
 */
#include <gmock/gmock.h>
#include <imgui.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <bit>
#include <cstdlib>

#include "base/cvar.h"
#include "native/menu/menu.h"
#include "native/menu/menu_canvas.h"
#include "native/menu/menu_input.h"
#include "native/menu/settings_file.h"
#include "native/menu/settings_window.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"

namespace sarn::native::menu {
namespace {

using quor::cvar::GetFlagByName;
using quor::cvar::SetFlagByName;
using testing::ElementsAre;
using testing::HasSubstr;

// The settings of other components; the tests of the real host show that they have these names.
SARN_CVAR(int32_t, sarn_fps_limit, 0, "");
SARN_CVAR(bool, sarn_native_vsync, false, "");
SARN_CVAR(bool, sarn_native_fps, false, "");
SARN_CVAR(bool, sarn_native_tile_penumbra_all, false, "");
SARN_CVAR(bool, sarn_native_async_pipelines, false, "");
SARN_CVAR(int32_t, gpu_skip_rendering_lag_ms, 0, "");
SARN_CVAR(bool, sarn_native_exact_cache, false, "");
SARN_CVAR(int32_t, sarn_native_texture_recheck_frames, 0, "");

constexpr char kFile[] = "sarn_settings.ini";

class Settings : public testing::Test {
 protected:
  // Flags outlive a test, so values left by an earlier one are undone here. The prefix check
  // passes over gpu_skip_rendering_lag_ms, so a test that depends on its starting value has to set
  // it.
  Settings() {
    for (const quor::cvar::FlagEntry& flag : quor::cvar::ListFlags()) {
      if (flag.name.starts_with("sarn_")) SetFlagByName(flag.name, flag.default_text);
    }
  }
  // OnEscape toggles the menu: left open here, it would be closed instead of opened by the next
  // SettingsWindow constructor. This also runs when an ASSERT ends a test early.
  ~Settings() override {
    if (IsOpen()) OnEscape();
    unsetenv("SARN_IGNORE_SETTINGS");
  }

  // kFile is a relative path, so it lands in this folder. Members are destroyed after the
  // destructor's body, so the menu is closed while the folder and the log still exist.
  test::TempWorkingFolder folder_;
  test::LogLines log_;
};

TEST_F(Settings, TheFileAppliesOnlyItsOwnNamesWhateverItsLineEnds) {
  // Three of these lines take effect. The others are a comment, an empty line, a name behind a
  // space, a name without a value, a name that the file does not own and a word where a number
  // belongs. A repeated name is applied again, so 45 gives way to 60, and the last line counts
  // without a line feed.
  WriteFileText(kFile,
                "# sarn_native_exact_cache=true\r\n"
                "sarn_native_fps=true\r\n"
                "\r\n"
                "sarn_fps_limit=45\n"
                " sarn_native_vsync=true\n"
                "sarn_native_vsync\n"
                "sarn_touch_scale=2\n"
                "sarn_native_texture_recheck_frames=often\n"
                "sarn_fps_limit=60");
  LoadSettings();
  EXPECT_TRUE(SARN_GET(sarn_native_fps));
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 60);
  // The list must match exactly, so a fourth applied line would fail here. The " (" straight after
  // "true" shows that the carriage return did not become part of the value.
  EXPECT_THAT(
      log_.Containing("(sarn_settings.ini)"),
      ElementsAre(HasSubstr("sarn_native_fps = true ("), HasSubstr("= 45"), HasSubstr("= 60")));
}

TEST_F(Settings, AOneLineFileWithoutALineFeedIsRead) {
  WriteFileText(kFile, "sarn_fps_limit=45");
  LoadSettings();
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 45);
}

TEST_F(Settings, OnlyARegularFileOfAtMostAMebibyteIsReadAndTheLogSaysWhatWasNot) {
  const std::string setting = "sarn_fps_limit=45\n";
  // The setting takes 18 bytes and the '#' filling the other 1048558, which makes exactly 1 << 20.
  // The filling is a single comment line, so a file of this size still yields 45, and one more '#'
  // puts it over the limit.
  const std::string mebibyte = setting + std::string((1 << 20) - setting.size(), '#');
  const struct {
    void (*make)(const std::string& mebibyte);
    const char* reason;
  } kCases[] = {
      {[](const std::string&) { std::filesystem::create_symlink("/dev/zero", kFile); },
       "not a regular file"},
      // It would hold the reader until someone writes.
      {[](const std::string&) { ASSERT_EQ(mkfifo(kFile, 0600), 0); }, "not a regular file"},
      {[](const std::string& mebibyte) { WriteFileText(kFile, mebibyte + "#"); },
       "larger than its limit"},
  };
  for (const auto& [make, reason] : kCases) {
    // The entry of the case before has to go: mkfifo and create_symlink fail on an existing name,
    // and a write would follow the link or block on the pipe. Removing a link leaves its target
    // alone.
    std::filesystem::remove(kFile);
    make(mebibyte);
    LoadSettings();
    EXPECT_EQ(SARN_GET(sarn_fps_limit), 0) << reason;
    EXPECT_THAT(log_.Containing("settings not read"),
                testing::Contains(testing::EndsWith(
                    fmt::format("settings not read from {}: {}; the defaults stay",
                                PathToUtf8(SettingsPath()), reason))));
  }
  // One line for each case, so a refusal is logged once per load.
  EXPECT_THAT(log_.Containing("settings not read"), testing::SizeIs(3));
  std::filesystem::remove(kFile);
  WriteFileText(kFile, mebibyte);
  LoadSettings();
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 45);
}

TEST_F(Settings, ASaveGoesThroughLinksToTheFileTheyName) {
  WriteFileText("elsewhere/mine.ini", "sarn_fps_limit=45\n");
  std::filesystem::create_symlink("mine.ini", "elsewhere/link");
  // Two links lie between kFile and the text. The inner one holds the relative name "mine.ini",
  // which counts from its own folder, elsewhere, and not from the working folder.
  std::filesystem::create_symlink(std::filesystem::absolute("elsewhere/link"), kFile);
  LoadSettings();
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 45);
  TestSet("sarn_fps_limit", "60");
  // A save that renamed a new file over kFile would leave a regular file here and the old text in
  // mine.ini.
  EXPECT_TRUE(std::filesystem::is_symlink(kFile));
  EXPECT_THAT(*ReadFileText("elsewhere/mine.ini"), HasSubstr("\nsarn_fps_limit=60\n"));
  EXPECT_THAT(log_.Containing("menu test: saved"), testing::SizeIs(1));
}

TEST_F(Settings, AFailedSaveKeepsTheOldFileAndIsNotReportedAsSaved) {
  TestSet("sarn_fps_limit", "45");
  const std::optional<std::string> saved = ReadFileText(kFile);
  EXPECT_THAT(*saved, HasSubstr("\nsarn_fps_limit=45\n"));
  // The save writes to this name first. A folder that is not empty can neither be opened for
  // writing nor be removed by a plain remove.
  CreateFolders("sarn_settings.ini.tmp/in the way");
  TestSet("sarn_fps_limit", "60");
  EXPECT_EQ(ReadFileText(kFile), saved);
  // The new value is still set and logged, but no second "saved" follows it.
  EXPECT_THAT(log_.Containing("menu test"),
              ElementsAre(HasSubstr("= 45"), HasSubstr("saved"), HasSubstr("= 60")));
}

TEST_F(Settings, AFullDiskOrAFolderInTheWayKeepsTheOldFileAndTheLogSaysWhy) {
  TestSet("sarn_fps_limit", "45");
  const std::optional<std::string> saved = ReadFileText(kFile);
  const struct {
    void (*block)();
    const char* reason;
  } kCases[] = {
      // Writes to it fail as on a full disk.
      {[] { std::filesystem::create_symlink("/dev/full", "sarn_settings.ini.tmp"); },
       "No space left on device"},
      {[] { CreateFolders("sarn_settings.ini.tmp/in the way"); }, "Is a directory"},
  };
  // The cases build on each other: the folder of the second can only be made if the failed save of
  // the first has removed its link to /dev/full.
  for (const auto& [block, reason] : kCases) {
    block();
    TestSet("sarn_fps_limit", "60");
    EXPECT_EQ(ReadFileText(kFile), saved) << reason;
    EXPECT_THAT(log_.Containing("settings not saved"),
                testing::Contains(testing::EndsWith(
                    fmt::format("to {}: {}", PathToUtf8(SettingsPath()), reason))));
  }
  EXPECT_THAT(log_.Containing("settings not saved"), testing::SizeIs(2));
  // The one saved line belongs to the first TestSet, before anything was blocked.
  EXPECT_THAT(log_.Containing("menu test: saved"), testing::SizeIs(1));
}

TEST_F(Settings, AFileSavedAsUtf16IsReadAsSuchAndSavedAgainAsUtf8) {
  const std::string text = "sarn_native_fps=true\r\nsarn_fps_limit=45\r\n";
  std::string little, big = "\xFE\xFF";
  // Each ASCII character becomes two bytes: 's' is 73 00 in little and 00 73 in big. Only big
  // starts with its byte order mark; little gets one in the list below and is also tried without.
  for (const char c : text) {
    little += {c, '\0'};
    big += {'\0', c};
  }
  for (const std::string& stored : {"\xFF\xFE" + little, little, big, "\xEF\xBB\xBF" + text}) {
    // Without this reset the values from the encoding before would let a failed read pass.
    SetFlagByName("sarn_native_fps", "false");
    SetFlagByName("sarn_fps_limit", "0");
    WriteFileText(kFile, stored);
    LoadSettings();
    EXPECT_TRUE(SARN_GET(sarn_native_fps)) << stored.size();
    EXPECT_EQ(SARN_GET(sarn_fps_limit), 45) << stored.size();
  }
  // Any change saves the whole set, so the values loaded last are written along with the new one,
  // now with one byte per character and plain line feeds.
  TestSet("sarn_native_vsync", "true");
  EXPECT_THAT(*ReadFileText(kFile),
              HasSubstr("\nsarn_fps_limit=45\nsarn_native_vsync=true\nsarn_native_fps=true\n"));
}

TEST_F(Settings, TheEnvironmentSwitchesReadingAndCommandFileSavesOff) {
  setenv("SARN_IGNORE_SETTINGS", "", 1);
  WriteFileText(kFile, "sarn_native_fps=true");
  LoadSettings();
  // The cvar takes 45 although nothing is saved: the variable stops the file traffic, not the
  // setting itself.
  TestSet("sarn_fps_limit", "45");
  EXPECT_FALSE(SARN_GET(sarn_native_fps));
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 45);
  EXPECT_EQ(ReadFileText(kFile), "sarn_native_fps=true");
}

// Positions are those of a 1280 x 720 screen.
class SettingsWindow : public Settings {
 protected:
  // The base fixture leaves the menu closed, so this toggle opens it. The frames that follow let
  // the window take its final layout before a test clicks at fixed positions.
  SettingsWindow() {
    OnEscape();
    Settle();
  }

  // Click queues press and release before any frame runs, and Dear ImGui by default handles them
  // in separate frames. Popups also need a frame or more to appear, so a single frame would not be
  // enough.
  static void Settle() {
    for (int frame = 0; frame < 8; ++frame) Frame(1280, 720, 60, 16.7);
  }
  static void Click(float x, float y) {
    OnMouseMove(x, y);
    OnMouseButton(0, true);
    OnMouseButton(0, false);
    Settle();
  }
};

TEST_F(SettingsWindow, PresetsSetFiveSettingsAndSaveAllNine) {
  Click(200, 119);
  // Comparing the whole text also fixes the header, the names and their order. The second preset
  // below changes the limit, vsync, async pipelines and lag; the penumbra setting is true in both.
  EXPECT_EQ(
      ReadFileText(kFile),
      "# Sarn native renderer settings (Esc menu). name=value, applied over the command line.\n"
      "sarn_fps_limit=0\nsarn_native_vsync=false\nsarn_native_fps=false\n"
      "sarn_native_tile_penumbra_all=true\nsarn_native_async_pipelines=true\n"
      "gpu_skip_rendering_lag_ms=4\nsarn_native_exact_cache=false\n"
      "sarn_native_texture_recheck_frames=0\nsarn_touch_controls=true\n");
  Click(80, 119);
  EXPECT_THAT(*ReadFileText(kFile),
              HasSubstr("limit=30\nsarn_native_vsync=true\nsarn_native_fps=false\n"
                        "sarn_native_tile_penumbra_all=true\nsarn_native_async_pipelines=false\n"
                        "gpu_skip_rendering_lag_ms=6\n"));
}

TEST_F(SettingsWindow, EachWidgetChangesItsOwnSetting) {
  // 5 is neither of the two values the widget gives, and the fixture does not reset this flag. The
  // first click at y 315 then gives 6 and the second 4, so those two rows must stay in this order.
  SetFlagByName("gpu_skip_rendering_lag_ms", "5");
  const struct {
    float x, y;
    const char *name, *value;
  } widgets[] = {
      {58, 192, "sarn_native_vsync", "true"},
      {58, 217, "sarn_native_fps", "true"},
      {58, 265, "sarn_native_tile_penumbra_all", "true"},
      {58, 290, "sarn_native_async_pipelines", "true"},
      {58, 315, "gpu_skip_rendering_lag_ms", "6"},
      {58, 315, "gpu_skip_rendering_lag_ms", "4"},
      {58, 363, "sarn_native_exact_cache", "true"},
      {246, 388, "sarn_native_texture_recheck_frames", "30"},
      {58, 417, "sarn_touch_controls", "false"},
  };
  for (const auto& [x, y, name, value] : widgets) {
    Click(x, y);
    EXPECT_EQ(GetFlagByName(name), value) << name;
  }
}

TEST_F(SettingsWindow, ACustomLimitStaysUntilAnotherIsChosen) {
  SetFlagByName("sarn_fps_limit", "45");
  Click(100, 167);
  Click(100, 250);
  // A missing file shows that the first pair of clicks saved nothing. The second pair opens the
  // list again and ends at y 212 instead of 250, which sets 60.
  EXPECT_FALSE(FileExists(kFile));
  Click(100, 167);
  Click(100, 212);
  EXPECT_EQ(SARN_GET(sarn_fps_limit), 60);
}

TEST(MenuCanvas, GrowsWithATallScreen) {
  MenuCanvas canvas(1440);
  EXPECT_EQ(canvas.scale(), 2);
  float font = 0;
  ImVec2 position, size;
  canvas.Frame(2560, 1440, {}, [&] {
    BuildSettingsWindow(canvas.scale(), 60, 16.7);
    // Begin with a title already used in this frame continues that window, so the getters report
    // what BuildSettingsWindow made. The title must match exactly, or a new window would be
    // measured. The getters work only between Begin and End.
    ImGui::Begin("Settings (Esc / B to close)");
    position = ImGui::GetWindowPos();
    size = ImGui::GetWindowSize();
    font = ImGui::GetFontSize();
    ImGui::End();
  });
  EXPECT_EQ(font, 30);
  // At scale 2 the window spans 80 to 1120. Halved, that is 40 to 560, which agrees with the click
  // at x 548 that closes it on a 720 line screen.
  EXPECT_EQ(position.x, 80);
  EXPECT_EQ(position.y, 80);
  EXPECT_EQ(size.x, 1040);
}

TEST(MenuInput, KeepsTheFirst1024OfAFrameAndNothingWhileClosed) {
  MenuInput input;
  input.Toggle();
  // The loop pushes 1025 moves, 0 to 1024. The queue keeps the earliest, so the one dropped is
  // 1024 and the last one kept is 1023.
  for (int i = 0; i <= 1024; ++i) input.Push(MouseMove{static_cast<float>(i), 0});
  const std::vector<Input> taken = input.Take().inputs;
  ASSERT_EQ(taken.size(), 1024u);
  EXPECT_EQ(std::get<MouseMove>(taken.front()).x, 0);
  EXPECT_EQ(std::get<MouseMove>(taken.back()).x, 1023);
  input.Push(MouseWheel{1});
  EXPECT_EQ(input.Take().inputs.size(), 1u) << "a new frame has room again";
  input.Close();
  input.Push(KeyChange{Key::kDown, true});
  EXPECT_THAT(input.Take().inputs, testing::IsEmpty());
}

TEST_F(SettingsWindow, NeitherHeldNorMissedInputActsWhenItOpensAgain) {
  // The button goes down on the fps checkbox and comes up only after the menu has closed; then a
  // whole click falls on the vsync checkbox while it is closed. Either one taking effect after
  // reopening would save and so create the file.
  OnMouseMove(58, 217);
  OnMouseButton(0, true);
  Settle();
  OnEscape();
  OnMouseButton(0, false);
  Click(58, 192);
  OnEscape();
  Settle();
  EXPECT_FALSE(FileExists(kFile));
  Click(548, 50);
  EXPECT_FALSE(IsOpen());

  // With the menu closed and the touch controls off there is nothing to draw, and Frame returns
  // null instead of empty draw data.
  const test::ScopedCvar touch("sarn_touch_controls", "false");
  EXPECT_EQ(Frame(1280, 720, 60, 16.7), nullptr);
}

TEST_F(SettingsWindow, TheFontIsHandedOverOnceAndAnotherContextIsLeftCurrent) {
  ImGuiContext* other = ImGui::CreateContext();
  // The menu has a context of its own and must switch to it for its calls. Leaving it current
  // would make the owner of this one draw into the menu.
  ImGui::SetCurrentContext(other);
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(TakeFontAtlas(&pixels, &width, &height));
  // The atlas has four bytes per pixel, so the span covers all of it.
  EXPECT_THAT(std::span(pixels, 4 * width * height), testing::Contains(0));
  SetFontTexture(77);
  EXPECT_FALSE(TakeFontAtlas(&pixels, &width, &height));
  const ImDrawData* data = Frame(1280, 720, 60, 16.7);
  // The id set above has to arrive in the draw commands, since the renderer finds the font texture
  // by it.
  EXPECT_EQ(std::bit_cast<uint64_t>(data->CmdLists[0]->CmdBuffer[0].GetTexID()), 77u);
  EXPECT_EQ(ImGui::GetCurrentContext(), other);
  ImGui::DestroyContext(other);
}

}  // namespace
}  // namespace sarn::native::menu
