/*
 * Tests the small base pieces: flags set from text, status codes, reads of guest memory, the
 * picture writer and the worker thread. The flags are globals of this program that keep their
 * value from one step or test to the next, so a test which depends on a value sets it first or
 * starts from the default given here.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/cvar.h"
#include "base/guest_memory.h"
#include "base/ppm.h"
#include "base/status.h"
#include "base/worker.h"
#include "platform/threads.h"
#include "support/files.h"
#include "tests/support/guest_machine.h"
#include "tests/support/temp_folder.h"

namespace sarn {
namespace {

using namespace std::string_view_literals;
using quor::cvar::GetFlagByName;
using quor::cvar::SetFlagByName;

SARN_CVAR(bool, test_switch, true, "");
SARN_CVAR(int32_t, test_count, 30, "");
SARN_CVAR(double, test_scale, 1.0, "");
SARN_CVAR(std::string, test_text, "off", "");

// The steps build on each other: a refused text must leave the value of the step before, so "2\0x"
// still shows 1.500000. "TRUE" is accepted but reads as false, since case counts. An integer may
// have a tail, "-60fps" giving -60, but no leading blank or plus sign; a double may have the blank
// but not the tail.
TEST(Cvar, ReadsTextByTheRulesOfItsType) {
  const struct {
    const char* name;
    std::string_view text;
    bool accepted;
    const char* value;
  } kSteps[] = {
      {"test_switch", "TRUE", true, "false"},
      {"test_switch", "yes", true, "true"},
      {"test_switch", "", true, "false"},
      {"test_switch", "1", true, "true"},
      {"test_count", "+60", false, "30"},
      {"test_count", " 60", false, "30"},
      {"test_count", "", false, "30"},
      {"test_count", "3000000000", false, "30"},
      {"test_count", "-60fps", true, "-60"},
      {"test_scale", "1.5x", false, "1.000000"},
      {"test_scale", "", false, "1.000000"},
      {"test_scale", " 1.5", true, "1.500000"},
      {"test_scale", "2\0x"sv, false, "1.500000"},
      {"test_text", "shadow ", true, "shadow "},
  };
  for (const auto& [name, text, accepted, value] : kSteps) {
    EXPECT_EQ(SetFlagByName(name, text), accepted) << name << "=" << text;
    EXPECT_EQ(GetFlagByName(name), value) << name << "=" << text;
  }
}

TEST(Cvar, RegistrarAmendsItsEntryAndWithdrawsOnlyWhatItRegistered) {
  using quor::cvar::FlagRegistrar;
  using quor::cvar::Lifecycle;
  // Gives nullopt when no flag of that name is listed, which is how the test sees that the entry
  // has gone.
  const auto lifecycle_of = [](std::string_view name) {
    for (const quor::cvar::FlagEntry& entry : quor::cvar::ListFlags()) {
      if (entry.name == name) return std::optional(entry.lifecycle);
    }
    return std::optional<Lifecycle>();
  };
  Cvar<int32_t> first(1), second(2);
  {
    const FlagRegistrar kept = FlagRegistrar(DescribeCvar(first, "test_twice", "SARN", ""))
                                   .lifecycle(Lifecycle::kInitOnly);
    {
      // The name is taken, so this registrar owns nothing: its lifecycle must not reach the entry
      // of `kept`, nor may its end at the brace remove that entry.
      const FlagRegistrar refused = FlagRegistrar(DescribeCvar(second, "test_twice", "SARN", ""))
                                        .lifecycle(Lifecycle::kHotReload);
    }
    EXPECT_EQ(GetFlagByName("test_twice"), "1");
    EXPECT_EQ(lifecycle_of("test_twice"), Lifecycle::kInitOnly);
  }
  EXPECT_EQ(lifecycle_of("test_twice"), std::nullopt);
}

// The limits on both sides: 0x3FFFFFFF has every bit but the top two, 0x40000000 has just the
// lower one of them.
TEST(Status, EitherOfTheTopTwoBitsIsAFailure) {
  EXPECT_FALSE(IsFailure(0));
  EXPECT_FALSE(IsFailure(0x3FFFFFFF));
  EXPECT_TRUE(IsFailure(0x40000000));
  EXPECT_TRUE(IsFailure(0xC000000F));
}

// Each text is one letter repeated 100 times, so a read that caught a half-written string would
// show a mix. `held` was taken before the writer began and must still show its 'a's at the end: a
// reference once handed out outlives later writes.
TEST(Cvar, AStringCanBeReadWhileItIsRewritten) {
  SetFlagByName("test_text", std::string(100, 'a'));
  const std::string& held = SARN_GET(test_text);
  Worker writer("writer", [](const std::stop_token&) {
    for (int i = 0; i < 500; ++i) SetFlagByName("test_text", std::string(100, i % 2 ? 'b' : 'c'));
  });
  for (int i = 0; i < 5000; ++i) {
    const std::string& text = SARN_GET(test_text);
    ASSERT_EQ(text, std::string(100, text.front()));
  }
  writer.Stop();
  EXPECT_EQ(held, std::string(100, 'a'));
}

TEST(GuestMemory, ARangeThatLeavesTheBlockIsEmpty) {
  const test::GuestMachine guest;
  const PhysicalMemory memory(guest.memory->physical_membase());
  // The top three address bits fall away, 0xBFFFFFF0 becoming 0x1FFFFFF0, and 16 bytes from there
  // end exactly at the 512 MiB limit. One byte more is refused.
  EXPECT_EQ(memory.Range(0xBFFFFFF0, 16).data(), guest.memory->physical_membase() + 0x1FFFFFF0);
  EXPECT_TRUE(memory.Range(0x1FFFFFF0, 17).empty());
  // Cut to 32 bits this size would be 4 and pass. The next one would wrap around even in 64 bits.
  EXPECT_TRUE(memory.Range(0x1000, 0x100000004).empty());
  EXPECT_TRUE(memory.Range(0x1000, ~uint64_t{0}, 2).empty());
  EXPECT_TRUE(PhysicalMemory().Range(0, 4).empty());
}

TEST(GuestMemory, AWildPointerReadsAsAbsent) {
  const test::GuestMachine guest;
  const uint32_t end = guest.memory->AllocateVirtual(0x2000) + 0x2000;
  guest.Store(end - 4, 0x12345678);
  EXPECT_EQ(TryLoadGuest(guest.base, end - 4), 0x12345678u);
  // The first two of the four bytes are still mapped, the last two are not. The read at 0xFFFFFFFE
  // would run past the end of the 32-bit address space.
  EXPECT_EQ(TryLoadGuest(guest.base, end - 2), std::nullopt);
  EXPECT_EQ(TryLoadGuest(guest.base, guest.kUnmapped), std::nullopt);
  EXPECT_EQ(TryLoadGuest(guest.base, 0xFFFFFFFE), std::nullopt);

  std::vector<uint8_t> whole(0x2000);
  EXPECT_TRUE(TryReadGuest(guest.base, end - 0x2000, whole));
  // Guest words are big-endian, so the lowest byte of 0x12345678 stands last.
  EXPECT_EQ(whole.back(), 0x78);
}

TEST(Ppm, TakesThreeBytesOfEachPixelRowsTopDownAcrossTheStride) {
  // Two rows of three pixels, 16 bytes apart; pixel (x, y) holds the bytes 10y+x, +100, +200, 7.
  constexpr uint32_t kStride = 16;
  // The filler 0xEE lies between the rows and would show up in the output if the stride were
  // ignored.
  std::vector<uint8_t> pixels(kStride * 2, 0xEE);
  std::string expected = "P6\n3 2\n255\n";
  for (uint8_t y = 0; y < 2; ++y) {
    for (uint8_t x = 0; x < 3; ++x) {
      const uint8_t color[] = {uint8_t(10 * y + x), uint8_t(10 * y + x + 100),
                               uint8_t(10 * y + x + 200), 7};
      std::copy(std::begin(color), std::end(color), &pixels[y * kStride + x * 4]);
      expected.append(reinterpret_cast<const char*>(color), 3);
    }
  }
  const test::TempFolder folder;
  ASSERT_TRUE(WritePpm(folder / "new" / "shot.ppm", 3, 2, kStride, pixels));
  EXPECT_EQ(ReadFileText(folder / "new" / "shot.ppm"), expected);
  // The last row needs no padding after it: 16 + 3 * 4 = 28 bytes are enough, and 27 are one too
  // few.
  EXPECT_FALSE(WritePpm(folder / "short.ppm", 3, 2, kStride, std::span(pixels).first(27)));
}

// `slept` starts as true, so the test also fails if the body never gets to its sleep. Both locals
// are read without a lock, which is right only after Stop has waited for the thread to end.
TEST(Worker, IsNamedAndStopsInTheMiddleOfASleep) {
  std::string name;
  bool slept = true;
  Worker worker("sleeper", [&](const std::stop_token& stop) {
    name = platform::CurrentThreadName();
    slept = SleepFor(stop, std::chrono::hours(1));
  });
  worker.Stop();
  EXPECT_EQ(name, "sleeper");
  EXPECT_FALSE(slept);
}

}  // namespace
}  // namespace sarn
