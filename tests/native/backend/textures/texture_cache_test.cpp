#include <random>

#include "base/guest_memory.h"
#include "native/backend/frame/upload_ring.h"
#include "tests/native/backend/targets/resource_scene.h"

namespace sarn::test {
namespace {

using enum game::TextureFormat;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

constexpr Rect kSmall = {0, 0, 64, 64};

// A texture in guest memory that a test writes as the game would.
class GuestTexture {
 public:
  GuestTexture(BackendHarness& harness, const game::TextureDesc& desc)
      : guest_(harness.guest()), tiler_(desc), fetch_(harness.NewTexture(desc)) {}

  operator const game::FetchConstant&() const { return fetch_; }  // NOLINT
  // The last byte of the mip levels' memory, which is padding.
  uint32_t LastMipByte() const { return (fetch_.words[5] & ~0xFFFu) + tiler_.MipBytes() - 1; }

  template <typename BlockAt>
  void Fill(uint32_t level, BlockAt block_at, uint32_t first_row = 0, uint32_t end = UINT32_MAX) {
    const uint32_t address = fetch_.words[level == 0 ? 1 : 5] & ~0xFFFu;
    tiler_.Fill(guest_.Bytes(address, 1).data(), level, block_at, first_row, end);
  }
  void Paint(uint32_t argb, uint32_t level = 0, uint32_t first_row = 0, uint32_t end = UINT32_MAX) {
    Fill(level, [=](auto...) { return Texel(argb); }, first_row, end);
  }

 private:
  GuestHeap& guest_;
  game::TextureTiler tiler_;
  game::FetchConstant fetch_;
};

class Textures : public ResourceScene {
 protected:
  Textures() {
    UseSmallSurface();
    // The write watch leaves the lowest 16 MiB alone, and starts with the first write that it sees.
    harness_.guest().Allocate(16 << 20);
  }

  void StartTheWatch() {
    GuestTexture first(harness_, {});
    Sample(first);
    first.Paint(kWhite);
  }

  Picture Sample(const game::FetchConstant& texture, Shaders shaders = {}) {
    DrawTexture(texture, kSmall, shaders);
    return Show();
  }

  // Draws the texture in every frame up to the end of a statistics period.
  void RunPeriod(const game::FetchConstant& texture, uint32_t frames_so_far) {
    DrawTexture(texture, {0, 0, 1, 1});
    for (uint32_t frame = frames_so_far; frame < 300; ++frame) harness_.Submit(frame_.packet());
  }

  bool OnWindows() const { return GetParam() == platform::Host::kWindows; }

  const Shaders level_shader_ = harness_.Install("oC0 = tfetch2DLod(0, iTexCoord0.xy, c1.x);");
  const Shaders volume_shader_ =
      harness_.Install("oC0 = tfetch3D(0, float3(iTexCoord0.xy, c1.x));");
};
SARN_FOR_BOTH_HOSTS(Textures);

TEST_P(Textures, TiledDxt1AndPackedColoursSampleToKnownPixels) {
  GuestTexture dxt(harness_, {kDxt1, 64, 64, 1, 1, game::Endian::k8In16});
  dxt.Fill(0, [](uint32_t x, uint32_t y, uint32_t) {
    // The top two rows of a block take its first colour.
    const uint16_t first = x == 5 && y == 9 ? game::DxtColor(255, 0, 0) : game::DxtColor(0, 255, 0);
    return game::Dxt1Block(first, game::DxtColor(0, 0, 255), 0x55550000);
  });
  Picture picture = Sample(dxt);
  EXPECT_EQ(picture.RectOf(kRed), (Rect{20, 36, 24, 38}));
  EXPECT_EQ(picture.Count(kBlue), 64u * 32);

  // Red from z, blue from x, and alpha one.
  GuestTexture packed(harness_, {.format = k565,
                                 .width = 64,
                                 .height = 64,
                                 .endian = game::Endian::k8In16,
                                 .swizzle = 05012});
  packed.Fill(0,
              [](uint32_t x, uint32_t y, uint32_t) { return uint16_t(x / 2 << 11 | y << 5 | 31); });
  picture = Sample(packed);
  for (const uint32_t at : {0, 17, 40, 63}) {
    EXPECT_EQ(picture.At(at, 63 - at), kBlue | at / 2 * 255 / 31 << 16 | (63 - at) * 255 / 63 << 8);
  }
}

TEST_P(Textures, PackedMipsAndVolumesSampleToKnownPixels) {
  GuestTexture chain(harness_, {.width = 64, .height = 64, .levels = 7, .packed_mips = true});
  for (uint32_t level = 0; level < 7; ++level) {
    chain.Fill(level,
               [=](uint32_t x, uint32_t y, uint32_t) { return game::Texel8888(x, y, level); });
  }
  for (uint32_t level = 0; level < 7; ++level) {
    frame_.SetPixelConstant(1, {float(level)});
    EXPECT_EQ(Sample(chain, level_shader_).At(63, 21),
              kBlack | 63 >> level << 16 | 21 >> level << 8 | level);
  }

  GuestTexture volume(harness_, {k8888, 16, 16, 16});
  volume.Fill(0, [](uint32_t x, uint32_t y, uint32_t z) { return game::Texel8888(x, y, z); });
  for (uint32_t z = 0; z < 16; ++z) {
    frame_.SetPixelConstant(1, {(z + 0.5f) / 16});
    const Picture picture = Sample(volume, volume_shader_);
    EXPECT_EQ(picture.At(63, 63), 0xFF0F0F00 | z);
    EXPECT_EQ(picture.At(9, 37), 0xFF020900 | z);
  }
}

TEST_P(Textures, RewrittenLastRowsShowWithinTheRecheckIntervalAndNothingElseUploads) {
  const uint32_t interval = OnWindows() ? 30 : 4;
  StartTheWatch();
  GuestTexture texture(harness_, {k8888, 1280, 720});
  texture.Paint(kBlue);
  EXPECT_EQ(Sample(texture).At(0, 63), kBlue);

  // One tile's worth near the end of the padded memory, which no spot check reads.
  for (const uint32_t argb : {kYellow, kGreen}) {
    for (uint32_t frame = 0; frame < interval + 2; ++frame) {
      Sample(texture);
      ASSERT_EQ(harness_.stats().texture_uploads, 0u);
    }
    texture.Fill(0, [&](uint32_t x, auto...) { return Texel(x / 32 == 38 ? argb : kBlue); }, 704);
    uint32_t frames = 1;
    while (Sample(texture).At(61, 63) != argb && frames <= interval) ++frames;
    EXPECT_LE(frames, interval);
  }
}

TEST_P(Textures, SmallTexturesAndExactCachingShowAChangeInTheNextFrame) {
  StartTheWatch();
  GuestTexture small(harness_, {.width = 32, .height = 32, .levels = 6, .packed_mips = true});
  GuestTexture large(harness_, {k8888, 512, 512});
  // With workers, a frame's hashes are still being made while the test writes.
  harness_.SetCvar("sarn_native_hash_threads", "0");
  frame_.SetPixelConstant(1, {4});
  for (const uint32_t argb : {kRed, kGreen, kBlue}) {
    small.Paint(argb, 4);
    EXPECT_EQ(Sample(small, level_shader_).At(0, 0), argb);
  }
  harness_.SetCvar("sarn_native_exact_cache", "true");
  for (const uint32_t argb : {kRed, kGreen, kBlue}) {
    large.Paint(argb, 0, 100, 101);
    EXPECT_EQ(Sample(large).At(0, 12), argb);
  }
}

TEST_P(Textures, AWriteThatTheWatchMissesShowsWithin64Frames) {
  harness_.SetCvar("sarn_native_write_watch", "true");
  StartTheWatch();
  ASSERT_TRUE(native::write_watch::Enabled());
  GuestTexture texture(harness_, {k8888, 64, 64});
  texture.Paint(kRed);
  EXPECT_EQ(Sample(texture).At(0, 0), kRed);
  // Past the watch, as a device would write.
  game::TextureTiler({k8888, 64, 64})
      .Fill(PhysicalMemory::OfRuntime().From(AddressOf(texture)).data(), 0,
            [](auto...) { return Texel(kGreen); });
  for (int frame = 0; frame < 62; ++frame) {
    native::FramePacket empty;
    harness_.Submit(empty);
  }
  EXPECT_EQ(Sample(texture).At(0, 0), kRed) << "a watched texture is not read";
  EXPECT_EQ(Sample(texture).At(0, 0), kGreen);
}

TEST_P(Textures, AChangeOfPaddingAloneUploadsNothing) {
  harness_.SetCvar("sarn_native_hash_threads", "0");
  GuestTexture texture(harness_, {k8888, 20, 20});
  Sample(texture);
  EXPECT_THAT(log_.Containing("(20x20, format 6) is all zero at frame 1"), SizeIs(1));
  harness_.guest().Bytes(AddressOf(texture), 4096).back() = 1;
  Sample(texture);
  EXPECT_EQ(harness_.stats().texture_uploads, 0u);
}

TEST_P(Textures, AnUnchangedTextureIsProvenByTheWatchOrByTheWorkers) {
  harness_.SetCvar("sarn_native_write_watch_verify", "true");
  StartTheWatch();
  GuestTexture texture(harness_, {k8888, 64, 64});
  texture.Paint(kRed);
  RunPeriod(texture, 1);
  if (OnWindows()) {
    EXPECT_THAT(log_.Containing("write watch per frame: 1 textures"),
                ElementsAre(HasSubstr("0 changes missed, 0 written after")));
    EXPECT_THAT(log_.Containing(" 0 full hashes"), SizeIs(1));
  } else {
    EXPECT_THAT(log_.Containing("hashed ahead per frame"), ElementsAre(HasSubstr(" 0 not listed")));
    // The workers' hash is of this frame's memory, not the last one's.
    harness_.Finish();
    frame_.Restart();
    harness_.SetCvar("sarn_native_hash_threads", "0");
    Sample(texture);
    harness_.SetCvar("sarn_native_hash_threads", "3");
    Sample(texture);
    texture.Paint(kGreen);
    EXPECT_EQ(Sample(texture).At(0, 0), kGreen);
  }
}

TEST_P(Textures, ALargeTextureIsHashedWholeOnlyOncePerInterval) {
  harness_.SetCvar("sarn_native_write_watch", "false");
  harness_.SetCvar("sarn_native_texture_recheck_frames", "4");
  RunPeriod(GuestTexture(harness_, {k8888, 1024, 1024}), 0);
  EXPECT_THAT(log_.Containing("textures per frame"),
              ElementsAre(testing::AllOf(HasSubstr(" 1 sampled"), HasSubstr("hashes of 1.0 MB"))));
}

TEST_P(Textures, ATextureThatTheDeviceRefusedIsBlankAndTriedAgainLater) {
  GuestTexture texture(harness_, {k8888, 4, 4});
  texture.Paint(kRed);
  frame_.Clear(kClearColor, kWhite);
  Show();
  harness_.device().refuse_textures = true;
  EXPECT_EQ(Sample(texture).At(0, 0), kBlack);
  harness_.device().refuse_textures = false;
  EXPECT_EQ(Sample(texture).At(0, 0), kBlack);
  RunEmptyFrames(60);
  EXPECT_EQ(Sample(texture).At(0, 0), kRed);
}

TEST_P(Textures, ATextureLargerThanTheUploadRingArrivesWhole) {
  GuestTexture texture(harness_, {k8888, 4096, 4096, 1, 13});
  texture.Paint(kRed, 0, 4032);
  texture.Paint(kGreen, 12);
  EXPECT_EQ(Sample(texture, level_shader_).RectOf(kRed), (Rect{0, 63, 64, 64}));
  frame_.SetPixelConstant(1, {12});
  EXPECT_EQ(Sample(texture, level_shader_).At(0, 0), kGreen);
}

// Such a texture is staged in a buffer of its own. Whether or not the device can make one, a change
// of padding alone leaves the texture as it was, takes no room from the upload ring and reports no
// zeros, and a change of its texels that follows shows in the next frame.
TEST_P(Textures, ALargeTextureWhosePaddingChangesStaysWithOrWithoutRoomToUpload) {
  harness_.SetCvar("sarn_native_hash_threads", "0");
  harness_.SetCvar("sarn_native_exact_cache", "true");
  GuestTexture texture(harness_, {k8888, 4096, 4096, 1, 13});
  texture.Paint(kRed, 0, 4032);
  // Both frames in flight have a chunk of the upload ring.
  Sample(texture, level_shader_);
  EXPECT_EQ(Sample(texture, level_shader_).At(0, 63), kRed);
  for (const bool room : {true, false}) {
    SCOPED_TRACE(room ? "a buffer of its own" : "no buffer");
    // The draw after the texture's has no second chunk to fall back on.
    harness_.device().refuses_buffer = [room](const rhi::RenderBufferDesc& desc) {
      return !room || desc.size == native::UploadRing::kChunkBytes;
    };
    harness_.guest().Bytes(texture.LastMipByte(), 1)[0] ^= 1;
    DrawTexture(texture, kSmall, level_shader_);
    frame_.FillRect({0, 0, 8, 8}, kGreen);
    const Picture picture = Show();
    EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(picture.At(0, 63), kRed);
    EXPECT_EQ(harness_.stats().texture_uploads, 0u);

    harness_.device().refuses_buffer = nullptr;
    texture.Paint(kBlue, 0, 4032);
    EXPECT_EQ(Sample(texture, level_shader_).At(0, 63), kBlue);
    texture.Paint(kRed, 0, 4032);
    EXPECT_EQ(Sample(texture, level_shader_).At(0, 63), kRed);
  }
  EXPECT_THAT(log_.Containing("is all zero"), IsEmpty());
}

// The decoder hands its texels over in pieces: one that holds anything but zeros is enough.
TEST_P(Textures, OnlyATextureOfZerosIsReportedAsOne) {
  harness_.SetCvar("sarn_native_hash_threads", "0");
  for (const uint32_t row : {0, 500, 1023}) {
    GuestTexture texture(harness_, {k8888, 1024, 1024});
    texture.Paint(kRed, 0, row, row + 1);
    Sample(texture);
  }
  EXPECT_THAT(log_.Containing("is all zero"), IsEmpty());
  Sample(GuestTexture(harness_, {k8888, 1024, 1024}));
  EXPECT_THAT(log_.Containing("(1024x1024, format 6) is all zero"), SizeIs(1));
}

// The staging buffer of a texture larger than the upload ring is the one that is refused.
TEST_P(Textures, ACheckWhoseUploadFailedProvesNothingAfterTheDelay) {
  frame_.SetPixelConstant(1, {0});
  for (const char* watch : {"false", "true"}) {
    harness_.SetCvar("sarn_native_write_watch", watch);
    harness_.SetCvar("sarn_native_texture_recheck_frames", "1000");
    if (native::write_watch::Enabled()) native::write_watch::Touch(0, 1);
    GuestTexture texture(harness_, {k8888, 4096, 4096, 1, 13});
    texture.Paint(kRed);
    EXPECT_EQ(Sample(texture, level_shader_).At(0, 0), kRed);
    EXPECT_EQ(Sample(texture, level_shader_).At(0, 0), kRed);

    texture.Paint(kGreen);
    harness_.device().refuse_buffers = true;
    DrawTexture(texture, kSmall, level_shader_);
    Finish();
    harness_.device().refuse_buffers = false;
    RunEmptyFrames(60);
    EXPECT_EQ(Sample(texture, level_shader_).At(0, 0), kGreen) << "watch " << watch;
  }
}

TEST_P(Textures, AfterStreamingTenBudgetsTheCacheIsBackWithinOne) {
  harness_.SetCvar("sarn_native_texture_budget_mb", "64");
  GuestTexture kept(harness_, {k8888, 1024, 1024});
  GuestTexture streamed(harness_, {k8888, 1024, 1024});
  kept.Paint(kBlue);
  // The same 4 MiB of memory, as 160 textures that differ in a bit that means nothing here.
  const auto variant = [&](uint32_t index) {
    game::FetchConstant fetch = streamed;
    fetch.words[4] |= index << 22;
    return fetch;
  };
  for (uint32_t frame = 0; frame < 160 + 180; ++frame) {
    if (frame < 160) {
      streamed.Paint(kRed + frame, 0, 0, 32);
      DrawTexture(variant(frame), kSmall);
    }
    DrawTexture(kept, kSquare);
    const Picture picture = Show();
    ASSERT_EQ(picture.RectOf(kBlue), kSquare);
    ASSERT_EQ(picture.At(0, 0), kRed + std::min(frame, 159u));
    ASSERT_EQ(harness_.stats().texture_uploads, (frame < 160) + (frame == 0));
  }
  // Four fifths of the budget hold twelve of them.
  const std::vector<std::string> reports = log_.Containing("texture budget: released");
  ASSERT_THAT(reports, SizeIs(5));
  EXPECT_THAT(reports[1], HasSubstr("released 0 textures"));
  EXPECT_THAT(reports[4], HasSubstr(" 12 cached (48 MB)"));

  EXPECT_EQ(Sample(variant(159)).At(0, 0), kRed + 159);
  EXPECT_EQ(harness_.stats().texture_uploads, 0u);
  EXPECT_EQ(Sample(variant(0)).At(0, 0), kRed + 159);
  EXPECT_EQ(harness_.stats().texture_uploads, 1u);
}

TEST_P(Textures, RandomFetchConstantsLeaveTheBackendWorking) {
  std::mt19937 random(OnWindows());
  const uint32_t memory = harness_.guest().Allocate(1 << 20);
  for (int round = 0; round < 160; ++round) {
    game::FetchConstant fetch;
    for (uint32_t& word : fetch.words) word = random();
    fetch.words[0] = (fetch.words[0] & (round % 8 ? 0x81FFFFFC : ~3u)) | 2;
    fetch.words[1] = (fetch.words[1] & 0xFFF) | (round % 5 ? memory : 0x1FFFF000);
    if (round % 64) fetch.words[2] &= 0x00C7E07F;
    DrawTexture(fetch, {0, 0, 4, 4}, round % 2 ? volume_shader_ : textured_);
    if (round % 50 == 0) Finish();
  }
  GuestTexture texture(harness_, {k8888, 4, 4});
  texture.Paint(kRed);
  EXPECT_EQ(Sample(texture).Count(kRed), 64u * 64);
}

}  // namespace
}  // namespace sarn::test
