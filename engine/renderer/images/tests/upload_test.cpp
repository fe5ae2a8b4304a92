// Texture upload: sizes, formats, the mip chain, slots and the pixel routines against host
// references; the name hash; the light tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/renderer/images/tests/images_guest.h"
#include "engine/renderer/interface.h"

namespace recomp::engine::testing {
namespace {

using R = ImageRecord;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

Bytes noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// ResamplePixels as the engine describes it, written on the host with tables of any width.
Bytes reference_resample(const Bytes& in, int in_w, int in_h, int out_w, int out_h) {
  const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(in_w) * 65536u) / out_w;
  const auto s = static_cast<uint32_t>(step);
  Bytes out;
  for (int i = 0; i < out_h; ++i) {
    const int r1 = static_cast<int>((i + 0.25) * in_h / out_h);
    const int r2 = static_cast<int>((i + 0.75) * in_h / out_h);
    for (int j = 0; j < out_w; ++j) {
      const uint32_t a = 4 * (((s >> 2) + j * s) >> 16), b = 4 * ((3 * (s >> 2) + j * s) >> 16);
      for (int k = 0; k < 4; ++k) {
        const size_t row1 = static_cast<size_t>(r1) * in_w * 4, row2 = static_cast<size_t>(r2) * in_w * 4;
        out.push_back(static_cast<uint8_t>((in[row1 + a + k] + in[row1 + b + k] + in[row2 + a + k] + in[row2 + b + k]) >> 2));
      }
    }
  }
  return out;
}

Bytes reference_weighted_halve(const Bytes& in, int w, int h) {
  static const int weight[4] = {1, 2, 2, 1};
  Bytes out;
  for (int i = 0; i < h / 2; ++i)
    for (int j = 0; j < w / 2; ++j)
      for (int k = 0; k < 4; ++k) {
        int sum = 0;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) {
            const int sy = (2 * i - 1 + y + h) % h, sx = (2 * j - 1 + x + w) % w;
            sum += weight[y] * weight[x] * in[(static_cast<size_t>(sy) * w + sx) * 4 + k];
          }
        out.push_back(static_cast<uint8_t>(sum / 36));
      }
  return out;
}

TEST(ImageNameHash, CaseBackslashAndExtensionDoNotCount) {
  ImagesGuest g;
  auto hash = [&](const std::string& name) { return image_name_hash(g.c, g.put_text(name)); };
  EXPECT_EQ(hash("ab"), 775u);
  EXPECT_EQ(hash("AB.tga"), 775u);
  EXPECT_EQ(hash(""), 0u);
  EXPECT_EQ(hash("a\\b.tga"), hash("a/b.jpg"));
  EXPECT_EQ(hash("x.y.z"), hash("x"));
  EXPECT_EQ(hash("\xff"), static_cast<uint32_t>(-119) & 1023u);  // high bytes count negative
}

struct SizeCase {
  const char* what;
  int32_t width, height, mipmap, shrink_allowed, shrink, round_down, most;
  Strings images;  // the glTexImage2D calls: level, size
};

TEST(CreateImageTexture, SizesAndMipChain) {
  const std::vector<SizeCase> cases = {
      {"power of two, direct", 256, 256, 0, 0, 0, 0, 2048, {"0 256x256"}},
      {"resampled up", 300, 200, 0, 0, 0, 0, 2048, {"0 512x256"}},
      {"resampled, round down", 300, 200, 0, 0, 0, 1, 2048, {"0 256x128"}},
      {"shrink allowed", 256, 256, 0, 1, 1, 0, 2048, {"0 128x128"}},
      {"shrink not allowed", 256, 256, 0, 0, 1, 0, 2048, {"0 256x256"}},
      {"largest texture", 1024, 512, 0, 0, 0, 0, 256, {"0 256x128"}},
      {"mip chain",
       256,
       64,
       1,
       0,
       0,
       0,
       2048,
       {"0 256x64", "1 128x32", "2 64x16", "3 32x8", "4 16x4", "5 8x2", "6 4x1", "7 2x1", "8 1x1"}},
      {"one texel with mips", 1, 1, 1, 0, 0, 0, 2048, {"0 1x1"}},
      {"strip thinner than the largest", 1, 4096, 0, 0, 0, 0, 256, {"0 1x256"}},
  };
  for (const SizeCase& k : cases) {
    SCOPED_TRACE(k.what);
    ImagesGuest g;
    g.set_int(kTextureShrinkVariable, k.shrink);
    g.set_int(kRoundDownVariable, k.round_down);
    g.config(RenderConfig::kMaxTextureSize, k.most);
    const uint32_t image = g.create("pic", noise(static_cast<size_t>(k.width) * k.height * 4, 1), k.width, k.height,
                                    k.mipmap, k.shrink_allowed);
    Strings images;
    for (const std::string& call : g.gl)
      if (call.rfind("TexImage2D ", 0) == 0) {
        const size_t format_end = call.find(' ', 13);
        images.push_back(call.substr(11, call.find(' ', 11) - 11) + call.substr(format_end));
      }
    EXPECT_EQ(images, k.images);
    EXPECT_EQ(g.field(image, R::kWidth), k.width);
    EXPECT_EQ(std::to_string(g.field(image, R::kTextureWidth)) + "x" + std::to_string(g.field(image, R::kTextureHeight)),
              k.images.front().substr(2));
    EXPECT_EQ(g.file_blocks(), 0) << "scratch buffers given back";
  }
}

TEST(CreateImageTexture, DirectUploadCallsInOrder) {
  ImagesGuest g;
  const uint32_t image = g.create("walls/stone", noise(16 * 16 * 4, 2), 16, 16, 0, 0, 0, 0, 0x2900);
  EXPECT_EQ(g.gl, (Strings{"TexImage2D 0 8051 16x16", "Param 2801 9729", "Param 2800 9729", "Param 2802 10496",
                           "Param 2803 10496", "Bind 0"}));
  EXPECT_EQ(g.state, (Strings{"bind 1024", "check"}));
  EXPECT_EQ(g.name_of(image), "walls/stone");
  EXPECT_EQ(g.field(image, R::kTextureNumber), 1024);
  EXPECT_EQ(g.field(image, R::kWrapMode), 0x2900);
  EXPECT_EQ(g.word(images::kBoundTextureUnit0), -1);
  EXPECT_EQ(g.word(kImageCount), 1);
  EXPECT_EQ(g.word(kImageHashChains + 4 * image_name_hash(g.c, image)), static_cast<int32_t>(image));
}

TEST(CreateImageTexture, MipFiltersFollowTheFilterMode) {
  ImagesGuest g;
  g.words(kMipmapMinFilter, {0x2703, 0x2601});
  g.create("m", noise(4 * 4 * 4, 3), 4, 4, 1);
  EXPECT_EQ(Strings(g.gl.end() - 6, g.gl.end()), (Strings{"TexImage2D 2 8051 1x1", "Param 2801 9987", "Param 2800 9729",
                                                     "Param 2802 10497", "Param 2803 10497", "Bind 0"}));
}

struct FormatCase {
  const char* name;
  int32_t alpha, texture_bits, colour_bits, precision, compression;
  int32_t format;
};

TEST(CreateImageTexture, InternalFormats) {
  const std::vector<FormatCase> cases = {
      {"opaque", 0, 16, 0, 0, 0, 0x8050},        {"opaque", 0, 16, 0, 1, 0, 3},
      {"opaque", 0, 32, 0, 0, 0, 0x8051},        {"opaque", 0, 0, 32, 0, 0, 0x8051},
      {"opaque", 0, 0, 24, 0, 0, 3},             {"opaque", 0, 16, 0, 0, 1, 0x83a1},
      {"plain_rgb/x", 0, 16, 0, 0, 1, 0x8050},   {"alpha", 1, 16, 0, 0, 1, 0x8056},
      {"alpha", 1, 16, 0, 1, 0, 0x8058},         {"alpha", 1, 32, 0, 0, 0, 0x8058},
      {"alpha", 1, 0, 16, 0, 0, 0x8056},         {"alpha", 1, 8, 8, 0, 0, 4},
  };
  for (const FormatCase& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " bits " + std::to_string(k.texture_bits) + "/" +
                 std::to_string(k.colour_bits) + " precision " + std::to_string(k.precision) + " compression " +
                 std::to_string(k.compression));
    ImagesGuest g;
    g.set_int(kTextureBitsVariable, k.texture_bits);
    g.set_int(kColourBitsVariable, k.colour_bits);
    g.config(RenderConfig::kCompressedTextures, k.compression);
    const uint32_t image = g.create(k.name, noise(64, 4), 4, 4, 0, 0, k.precision, k.alpha);
    EXPECT_EQ(g.field(image, R::kInternalFormat), k.format);
    EXPECT_EQ(g.field(image, R::kNoCompression), std::string(k.name) == "plain_rgb/x" ? 1 : 0);
  }
}

TEST(CreateImageTexture, SecondUnitOnlyWithMultitexture) {
  {
    ImagesGuest g;
    w32(g.c, kGlActiveTextureARBCell, 0x1234);
    const uint32_t image = g.create("detailsx/a", noise(64, 5), 4, 4);
    EXPECT_EQ(g.field(image, R::kTextureUnit), 1);
    EXPECT_EQ(g.state, (Strings{"unit 1", "bind 1024", "check", "unit 0"}));
    EXPECT_EQ(g.word(images::kBoundTextureUnit0 + 4), -1);
    g.state.clear();
    g.create("other", noise(64, 5), 4, 4);
    EXPECT_EQ(g.state, (Strings{"unit 0", "bind 1025", "check"}));
  }
  {
    ImagesGuest g;
    const uint32_t image = g.create("detailsx/a", noise(64, 5), 4, 4);
    EXPECT_EQ(g.field(image, R::kTextureUnit), 0);
    EXPECT_EQ(g.state, (Strings{"bind 1024", "check"}));
  }
}

TEST(CreateImageTexture, FreedSlotIsTakenFirst) {
  ImagesGuest g;
  for (int i = 0; i < 8; ++i) g.create("n" + std::to_string(i), noise(64, 6), 4, 4);
  const uint32_t fifth = image_record(5);
  images::free_image_record(g.c, fifth);
  const uint32_t image = g.create("again", noise(64, 6), 4, 4);
  EXPECT_EQ(image, fifth);
  EXPECT_EQ(g.field(image, R::kTextureNumber), 1029);
  EXPECT_EQ(g.word(kImageCount), 8);
}

TEST(CreateImageTexture, Refusals) {
  ImagesGuest g;
  EXPECT_EQ(g.report_of([&] { g.create(std::string(64, 'n'), noise(64, 7), 4, 4); }).text,
            "name too long: " + std::string(64, 'n'));
  EXPECT_EQ(g.word(kImageCount), 0);
  g.words(kImageCount, {1536});
  EXPECT_EQ(g.report_of([&] { g.create("x", noise(64, 7), 4, 4); }).text, "too many images");
}

TEST(ResamplePixels, MatchesTheReference) {
  struct Case {
    int in_w, in_h, out_w, out_h;
  };
  for (const Case& k : {Case{300, 200, 512, 256}, Case{300, 200, 256, 128}, Case{5, 3, 8, 4}, Case{1, 1, 4, 2},
                        Case{1500, 3, 2048, 4}}) {
    SCOPED_TRACE(std::to_string(k.in_w) + "x" + std::to_string(k.in_h) + " to " + std::to_string(k.out_w));
    ImagesGuest g;
    const Bytes in = noise(static_cast<size_t>(k.in_w) * k.in_h * 4, 8);
    const uint32_t from = g.alloc(static_cast<uint32_t>(in.size())), to = g.alloc(k.out_w * k.out_h * 4u);
    g.put(from, in);
    g.call_c(static_cast<uint32_t>(kResamplePixels.address), from, k.in_w, k.in_h, to, k.out_w, k.out_h);
    EXPECT_EQ(g.bytes(to, k.out_w * k.out_h * 4u), reference_resample(in, k.in_w, k.in_h, k.out_w, k.out_h));
  }
}

TEST(HalvePixels, WeightedBoxAndStrips) {
  ImagesGuest g;
  auto halve = [&](const Bytes& in, int w, int h, int simple) {
    g.set_int(kSimpleMipReductionVariable, simple);
    const uint32_t at = g.alloc(static_cast<uint32_t>(in.size()));
    g.put(at, in);
    g.call_c(static_cast<uint32_t>(kHalvePixels.address), at, w, h);
    return g.bytes(at, static_cast<uint32_t>(in.size()));
  };
  const Bytes in = noise(8 * 4 * 4, 9);
  const Bytes weighted = reference_weighted_halve(in, 8, 4);
  Bytes got = halve(in, 8, 4, 0);
  got.resize(weighted.size());
  EXPECT_EQ(got, weighted);
  EXPECT_EQ(g.file_blocks(), 0);

  const Bytes box_in = {0, 4, 8, 12, 4, 8, 12, 16, 8, 12, 16, 20, 12, 16, 20, 24, 1, 1, 1, 1, 3, 3, 3, 3};
  // 2 x 2 of pixels 0-3 read as a 2-wide picture of rows {0,1} {2,3}: the first output pixel.
  Bytes box = halve(Bytes(box_in.begin(), box_in.begin() + 16), 2, 2, 1);
  EXPECT_EQ(Bytes(box.begin(), box.begin() + 4), (Bytes{6, 10, 14, 18}));
  // A strip one texel thick: pairs along the buffer, in either mode.
  for (int simple : {0, 1}) {
    Bytes strip = halve({10, 20, 30, 40, 20, 30, 40, 51, 0, 0, 0, 0, 2, 2, 2, 2}, 1, 4, simple);
    EXPECT_EQ(Bytes(strip.begin(), strip.begin() + 8), (Bytes{15, 25, 35, 45, 1, 1, 1, 1}));
  }
  Bytes one = halve({9, 8, 7, 6}, 1, 1, 1);
  EXPECT_EQ(one, (Bytes{9, 8, 7, 6}));
}

TEST(TintPixels, BlendsAndDarkensLeavingAlpha) {
  ImagesGuest g;
  const uint32_t at = g.alloc(8), colour = g.alloc(4);
  g.put(at, {200, 200, 200, 77, 0, 100, 255, 1});
  g.put(colour, {0, 0, 255, 128});
  g.call_c(static_cast<uint32_t>(kTintPixels.address), at, 2, colour);
  EXPECT_EQ(g.bytes(at, 8), (Bytes{49, 49, 113, 77, 0, 24, 127, 1}));
}

struct LightCase {
  const char* what;
  int32_t asked, device, fullscreen, colour_bits;
  int32_t bits;
};

TEST(BuildLightTables, OverbrightBits) {
  for (const LightCase& k : std::vector<LightCase>{{"windowed", 1, 1, 0, 32, 0},
                                                   {"no device gamma", 1, 0, 1, 32, 0},
                                                   {"32-bit", 3, 1, 1, 32, 2},
                                                   {"16-bit", 3, 1, 1, 16, 1},
                                                   {"negative", -1, 1, 1, 32, 0}}) {
    SCOPED_TRACE(k.what);
    ImagesGuest g;
    g.set_int(kOverbrightBitsVariable, k.asked);
    g.config(RenderConfig::kGammaRamp, k.device);
    g.config(RenderConfig::kFullscreen, k.fullscreen);
    g.config(RenderConfig::kColorBits, k.colour_bits);
    g.call_c(static_cast<uint32_t>(kBuildLightTables.address));
    EXPECT_EQ(g.word(kOverbrightBits), k.bits);
    EXPECT_EQ(ldf(g.c, kOverbrightScale), 1.0 / (1 << k.bits));
    EXPECT_EQ(g.word(kOverbrightScaleByte), 255 >> k.bits);
    EXPECT_EQ(std::find(g.state.begin(), g.state.end(), "ramp") != g.state.end(), k.device != 0);
  }
}

TEST(BuildLightTables, Tables) {
  ImagesGuest g;
  g.set_int(kOverbrightBitsVariable, 1);
  g.config(RenderConfig::kGammaRamp, 1);
  g.config(RenderConfig::kFullscreen, 1);
  g.config(RenderConfig::kColorBits, 32);
  g.set_float(kIntensityVariable, 2.0f);
  g.call_c(static_cast<uint32_t>(kBuildLightTables.address));
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(r8(g.c, kGammaTable + i), std::min(2 * i, 255)) << i;
    EXPECT_EQ(r8(g.c, kIntensityTable + i), std::min(2 * i, 255)) << i;
  }
  EXPECT_EQ(g.word(kLightTablesActive), 1);

  // A gamma of 2 without device gamma: the table curves (pow of the fraction to 1/2).
  g.config(RenderConfig::kGammaRamp, 0);
  g.set_float(kGammaVariable, 2.0f);
  g.set_float(kIntensityVariable, 1.0f);
  g.state.clear();
  g.call_c(static_cast<uint32_t>(kBuildLightTables.address));
  EXPECT_EQ(r8(g.c, kGammaTable + 64), static_cast<int>(std::pow(64 / 255.0, 0.5) * 255 + 0.5));
  EXPECT_EQ(g.word(kLightTablesActive), 1);
  EXPECT_EQ(g.state, (Strings{"set intensity 1"}));  // at or below 1 is set to 1 again

  // Neutral gamma and intensity exactly 1: the tables change nothing.
  g.set_float(kGammaVariable, 1.0f);
  g.call_c(static_cast<uint32_t>(kBuildLightTables.address));
  EXPECT_EQ(g.word(kLightTablesActive), 0);
  const uint32_t at = g.alloc(4);
  g.put(at, {1, 2, 3, 4});
  g.call_c(static_cast<uint32_t>(kApplyLightTables.address), at, 1, 1, 0);
  EXPECT_EQ(g.bytes(at, 4), (Bytes{1, 2, 3, 4}));

  // Out-of-range gamma is set back before the table is made.
  g.set_float(kGammaVariable, 0.1f);
  g.state.clear();
  g.call_c(static_cast<uint32_t>(kBuildLightTables.address));
  EXPECT_EQ(g.state, (Strings{"set intensity 1", "set gamma 0.5"}));
}

TEST(ApplyLightTables, IntensityThenGamma) {
  ImagesGuest g;
  g.words(kLightTablesActive, {1});
  for (int i = 0; i < 256; ++i) {
    w8(g.c, kIntensityTable + i, static_cast<uint8_t>(i / 2));
    w8(g.c, kGammaTable + i, static_cast<uint8_t>(255 - i));
  }
  const uint32_t at = g.alloc(8);
  struct Case {
    int32_t device, gamma_only;
    Bytes out;
  };
  for (const Case& k : {Case{0, 0, {205, 155, 255, 100}}, Case{1, 0, {50, 100, 0, 100}},
                        Case{0, 1, {155, 55, 255, 100}}, Case{1, 1, {100, 200, 0, 100}}}) {
    g.config(RenderConfig::kGammaRamp, k.device);
    g.put(at, {100, 200, 0, 100});
    g.call_c(static_cast<uint32_t>(kApplyLightTables.address), at, 1, 1, k.gamma_only);
    EXPECT_EQ(g.bytes(at, 4), k.out) << k.device << k.gamma_only;
  }
  g.put(at, {0, 1, 2, 3});
  g.call_c(static_cast<uint32_t>(kApplyGammaTable.address), at, 4);
  EXPECT_EQ(g.bytes(at, 4), (Bytes{255, 254, 253, 252}));
}

}  // namespace
}  // namespace recomp::engine::testing
