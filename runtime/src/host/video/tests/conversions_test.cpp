#include "runtime/src/host/video/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

TEST(GammaRamp, IdentityRunsEachColourFromZeroToFull) {
  const std::vector<uint16_t> ramp = identity_gamma_ramp();
  ASSERT_EQ(ramp.size(), 768u);
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[1], 257);
  EXPECT_EQ(ramp[255], 65535);
  EXPECT_EQ(ramp[256], 0);
  EXPECT_EQ(ramp[767], 65535);
}

TEST(GammaRamp, InterleavesTriplesAndIgnoresExtraValues) {
  const std::vector<uint16_t> identity = interleave_gamma_ramp(identity_gamma_ramp());
  for (size_t i = 0; i < 256; ++i)
    for (size_t k = 0; k < 3; ++k) ASSERT_EQ(identity[3 * i + k], i * 257) << i;

  std::vector<uint16_t> long_ramp(1024);
  for (size_t i = 0; i < long_ramp.size(); ++i) long_ramp[i] = static_cast<uint16_t>(i * 7 + 1);
  const std::vector<uint16_t> out = interleave_gamma_ramp(long_ramp);
  ASSERT_EQ(out.size(), 768u);
  EXPECT_EQ(out[0], long_ramp[0]);
  EXPECT_EQ(out[1], long_ramp[256]);
  EXPECT_EQ(out[2], long_ramp[512]);
  EXPECT_EQ(out[767], long_ramp[767]);
}

TEST(Rgb565, EveryValueIsEachChannelScaledDown) {
  std::vector<uint16_t> all(65536);
  for (uint32_t p = 0; p < all.size(); ++p) all[p] = static_cast<uint16_t>(p);
  const std::vector<uint8_t> rgb = rgb565_to_rgb888(all);
  for (uint32_t p = 0; p < all.size(); ++p) {
    ASSERT_EQ(rgb[3 * p], (p >> 11) * 255 / 31) << p;
    ASSERT_EQ(rgb[3 * p + 1], ((p >> 5) & 63) * 255 / 63) << p;
    ASSERT_EQ(rgb[3 * p + 2], (p & 31) * 255 / 31) << p;
  }
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin() + 3 * 0x8410, rgb.begin() + 3 * 0x8410 + 3)),
            (std::vector<uint8_t>{131, 129, 131}));
}

TEST(Xrgb8888, TopByteNeverShows) {
  const std::vector<uint32_t> pixels = {0xFF123456, 0x00123456, 0xAB000000};
  EXPECT_EQ(xrgb8888_to_rgb888(pixels), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0, 0, 0}));
}

TEST(Palette, MapsIndicesAndGivesBlackPastAShortPalette) {
  const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60};  // two entries
  const std::vector<uint8_t> indices = {1, 0, 2, 255};
  EXPECT_EQ(palette_to_rgb24(indices, palette), (std::vector<uint8_t>{40, 50, 60, 10, 20, 30, 0, 0, 0, 0, 0, 0}));
  const std::vector<uint16_t> table = {0xF800, 0x07E0};
  EXPECT_EQ(palette_to_rgb565(indices, table), (std::vector<uint16_t>{0x07E0, 0xF800, 0, 0}));
}

TEST(GlideVertices, RemovesTheSnapBiasAndWrapsAddresses) {
  testing::TestGuest g;
  struct Case {
    float x;
    float expected;
  };
  const Case cases[] = {{786532.5f, 100.5f}, {393216.0f, -393216.0f}, {393215.5f, 393215.5f}, {-10.0f, -10.0f}};
  // The index list straddles the top of memory: position 1 is read at guest address 0.
  const uint32_t list = 0xFFFFFFFC;
  // Index 2 at vertex array 0xFFFFFFC4 wraps to 0xFFFFFFC4 + 120 = 0x3C.
  const uint32_t array = 0xFFFFFFC4;
  g.words(list, {2});
  g.words(0, {2});
  for (const Case& k : cases) {
    const uint32_t v = array + 60 * 2;
    g.f32(v, k.x);
    g.f32(v + 4, k.x);
    for (uint32_t offset = 8; offset < 60; offset += 4) g.f32(v + offset, static_cast<float>(offset));
    const std::vector<GlideHostVertex> out = convert_glide_vertices(g.c, list, array, 0, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].x, k.expected) << k.x;
    EXPECT_EQ(out[1].y, k.expected) << k.x;
    EXPECT_EQ(out[1].r, 12.0f);
    EXPECT_EQ(out[1].g, 16.0f);
    EXPECT_EQ(out[1].b, 20.0f);
    EXPECT_EQ(out[1].a, 28.0f);
    EXPECT_EQ(out[1].oow, 32.0f);
    EXPECT_EQ(out[1].sow, 36.0f);
    EXPECT_EQ(out[1].tow, 40.0f);
  }
  g.f32(array + 120, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(convert_glide_vertices(g.c, list, array, 0, 1)[0].x));
  EXPECT_TRUE(convert_glide_vertices(g.c, list, array, 3, 3).empty());
}

TEST(FrameBands, LastBandTakesTheRemainingRow) {
  std::vector<uint32_t> colour(640 * 481);
  std::vector<float> depth(640 * 481);
  const std::vector<RasterBand> bands = cut_frame_bands(colour, depth, 640, 120, 481, 2, 5);
  ASSERT_EQ(bands.size(), 5u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(bands[k].first_row, k * 120);
    EXPECT_EQ(bands[k].rows, 120u);
    EXPECT_EQ(bands[k].colour.data(), colour.data() + k * 640 * 120);
    EXPECT_EQ(bands[k].colour.size(), 640u * 120);
  }
  EXPECT_EQ(bands[4].first_row, 480u);
  EXPECT_EQ(bands[4].rows, 1u);
  EXPECT_EQ(bands[4].colour.size(), 640u);
  EXPECT_EQ(bands[4].depth.size(), 640u);
  EXPECT_EQ(bands[4].width, 640u);
  EXPECT_EQ(bands[4].scale, 2.0f);
}

TEST(FrameBands, EachBufferIsCutAtItsOwnEnd) {
  std::vector<uint32_t> colour(640 * 200);
  std::vector<float> depth(640 * 130);
  const std::vector<RasterBand> bands = cut_frame_bands(colour, depth, 640, 120, 480, 1, 2);
  EXPECT_EQ(bands[1].colour.size(), 640u * 80);
  EXPECT_EQ(bands[1].depth.size(), 640u * 10);
  EXPECT_EQ(bands[1].depth.data(), depth.data() + 640 * 120);
}

TEST(LfbPixels, ListsOnlyPixelsThatAreNotMagenta) {
  std::vector<uint16_t> picture(640 * 480, 0xF81F);
  EXPECT_TRUE(written_lfb_pixels(picture, 0, picture.size()).empty());
  picture[5] = 0;
  picture[641] = 0xF81E;
  EXPECT_EQ(written_lfb_pixels(picture, 0, picture.size()), (std::vector<uint64_t>{5, 641}));
  EXPECT_EQ(written_lfb_pixels(picture, 6, 700), (std::vector<uint64_t>{641}));
}

TEST(Pcm16, SamplesAreScaledAndATrailingByteDropped) {
  const std::vector<uint8_t> bytes = {0x00, 0x80, 0xFF, 0x7F, 0x01};
  const std::vector<float> samples = pcm16_to_float(bytes);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0], -1.0f);
  EXPECT_EQ(samples[1], 32767.0f / 32768.0f);
  const std::vector<uint8_t> stereo_step = {0x00, 0x40, 0xAA, 0xBB, 0x00, 0xC0, 0xCC, 0xDD};
  EXPECT_EQ(pcm16_to_float(stereo_step, 4), (std::vector<float>{0.5f, -0.5f}));
}

// The bounds stops end the run; each runs in a child process with the real report.
TEST(ConversionStops, OutOfBoundsInputsStopTheRun) {
  const std::vector<uint16_t> short_ramp(767);
  EXPECT_EXIT(interleave_gamma_ramp(short_ramp), ::testing::ExitedWithCode(1), "gamma ramp of 767 values");
  const std::vector<uint16_t> picture(10, 0xF81F);
  EXPECT_EXIT(written_lfb_pixels(picture, 0, 11), ::testing::ExitedWithCode(1), "runs past a picture of 10 pixels");
  const std::vector<uint8_t> bytes(4);
  EXPECT_EXIT(pcm16_to_float(bytes, 1), ::testing::ExitedWithCode(1), "step of at least 2 bytes");
}

}  // namespace
}  // namespace recomp
