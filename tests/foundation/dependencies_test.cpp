// Each toolchain's build of the dependencies links and runs.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <xxhash.h>

#include <toml++/toml.h>
#include <sstream>

TEST(Dependencies, LinkAndRun) {
  // The dummy driver opens windows without a display, so this runs on a build machine too. The
  // hint has to come before SDL_Init, which picks the driver.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  EXPECT_NE(SDL_CreateWindow("Sarn", 64, 64, 0), nullptr) << SDL_GetError();
  SDL_Quit();

  std::ostringstream text;
  spdlog::logger logger("test", std::make_shared<spdlog::sinks::ostream_sink_st>(text));
  logger.info("{:08X}", 0xABC);
  EXPECT_NE(text.str().find("00000ABC"), std::string::npos);

  EXPECT_EQ(XXH3_64bits("", 0), 0x2D06800538D394C2u);
  EXPECT_EQ(toml::parse("limit = 60")["limit"].value_or(0), 60);
  // Compares the version and structure sizes in this file's header with those the library was
  // built with.
  EXPECT_TRUE(IMGUI_CHECKVERSION());
}
