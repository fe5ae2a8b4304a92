// The image registry: look-up and its flag messages, registration stamps, purge, reload,
// deletion, the list and texel count, the filter mode, and the built-in images.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/internal.h"
#include "engine/renderer/images/tests/images_guest.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

using R = ImageRecord;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
using Print = ImagesGuest::Print;

// A 2 x 2 24-bit TGA.
std::string small_tga() {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 2;
  tga[14] = 2;
  tga[16] = 24;
  return tga + std::string(12, '\x40');
}

int count_of(const Strings& calls, const std::string& prefix) {
  int n = 0;
  for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(FindImage, KnownNamesAndFlagMessages) {
  ImagesGuest g;
  EXPECT_EQ(g.call_c<uint32_t>(static_cast<uint32_t>(kFindImage.address), 0u, 0, 0, 0, 0x2901), 0u);
  g.files["a.tga"] = small_tga();
  const uint32_t first = g.find("a.tga");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(g.find("a.tga"), first);
  EXPECT_EQ(count_of(g.gl, "TexImage2D"), 1);
  EXPECT_EQ(g.prints, (std::vector<Print>{}));

  const uint32_t name = g.put_text("a.tga");
  g.call_c<uint32_t>(static_cast<uint32_t>(kFindImage.address), name, 1, 1, 1, 0x2900);
  EXPECT_EQ(g.prints, (std::vector<Print>{{1, kImageMipmapMismatchMessage, name},
                                          {1, kImageShrinkMismatchMessage, name},
                                          {0, kImageWrapMismatchMessage, name}}));
  EXPECT_EQ(g.field(first, R::kMipmap), 0);
  g.prints.clear();
  g.call_c<uint32_t>(static_cast<uint32_t>(kFindImage.address), name, 0, 0, 1, 0x2901);  // precision: never compared
  EXPECT_EQ(g.prints, (std::vector<Print>{}));

  g.files["*white"] = small_tga();
  g.words(kTgaExtension, {0});
  g.text(kTgaExtension, "hite");
  g.find("*white");
  g.find("*white", 1, 1, 0x2900);
  EXPECT_EQ(g.prints, (std::vector<Print>{}));
}

TEST(FindImage, SameChainDifferentNames) {
  ImagesGuest g;
  g.files["a\\b.tga"] = small_tga();
  g.files["a/b.tga"] = small_tga();
  const uint32_t back = g.find("a\\b.tga"), slash = g.find("a/b.tga");
  EXPECT_NE(back, slash);
  EXPECT_EQ(g.find("a\\b.tga"), back);
  EXPECT_EQ(r32(g.c, slash + R::kNextInChain), back);  // the newest first in the shared chain
}

TEST(FindImage, MissingFilesAndBuffersGiveBack) {
  ImagesGuest g;
  EXPECT_EQ(g.find("gone.tga"), 0u);
  EXPECT_EQ(g.word(kImageCount), 0);
  g.files["a.tga"] = small_tga();
  g.find("a.tga");
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kRenderer;
  EXPECT_EQ(r32(g.c, head + MemoryBlockHeader::kNext), head) << "the loaded pixels are freed";
  EXPECT_EQ(g.files_held, 0);
}

TEST(FindImage, EffectTexturesAreAttached) {
  ImagesGuest g;
  g.stub_at(service::kLoadEffectTextureFile, [](CpuContext& c) {
    w32(c, arg(c, 2), call_c<uint32_t, kAllocateMemory>(c, 16u, memory_tag::kRenderer));
    w32(c, arg(c, 3), 2);
    w32(c, arg(c, 4), 2);
    ret(c);
  });
  const uint32_t image = g.find("movie.cin");
  ASSERT_NE(image, 0u);
  EXPECT_EQ(g.state.back(), "attach movie.cin");
}

TEST(FindImage, RegistrationStamps) {
  ImagesGuest g;
  g.files["a.tga"] = g.files["b.tga"] = small_tga();
  g.words(kRegistrationSequence, {4});
  const uint32_t a = g.find("a.tga"), b = g.find("b.tga");
  EXPECT_EQ(g.field(a, R::kSequence), 4);
  w32(g.c, b + R::kSequence, 0xffffffffu);
  g.words(kRegistrationSequence, {5});
  g.find("a.tga");
  EXPECT_EQ(g.field(a, R::kSequence), 4) << "no pass open";
  g.words(kRegistrationActive, {1});
  g.find("a.tga");
  g.find("b.tga");
  EXPECT_EQ(g.field(a, R::kSequence), 5);
  EXPECT_EQ(g.field(b, R::kSequence), -1);
}

TEST(FindImage, FullTableEvenAfterPurges) {
  ImagesGuest g;
  g.files["a.tga"] = small_tga();
  g.words(kImageCount, {1536});
  EXPECT_EQ(g.report_of([&] { g.find("a.tga"); }).text, "too many images");
}

TEST(PurgeImages, FreesWhatThePassDidNotAskFor) {
  ImagesGuest g;
  for (const char* name : {"keep.tga", "old.tga", "new.tga", "font.tga"}) g.files[name] = small_tga();
  g.words(kRegistrationSequence, {1});
  const uint32_t keep = g.find("keep.tga"), old = g.find("old.tga");
  const uint32_t font = g.find("font.tga");
  w32(g.c, font + R::kSequence, 0xffffffffu);
  g.words(kRegistrationSequence, {2});
  g.words(kRegistrationActive, {1});
  g.find("keep.tga");
  g.find("new.tga");
  g.gl.clear();
  g.words(images::kBoundTextureUnit0, {1025});
  g.call_c(static_cast<uint32_t>(kPurgeImages.address));
  EXPECT_EQ(g.gl, (Strings{"Delete 1025"}));
  EXPECT_EQ(g.name_of(old), "");
  EXPECT_EQ(g.name_of(keep), "keep.tga");
  EXPECT_EQ(g.name_of(font), "font.tga");
  EXPECT_EQ(g.word(kImageCount), 4);
  EXPECT_EQ(g.word(images::kBoundTextureUnit0), 1025) << "the cache is left alone";
  EXPECT_EQ(images::find_registered(g.c, g.put_text("old.tga")), 0u);
  EXPECT_EQ(g.find("other.tga"), 0u);
  g.files["other.tga"] = small_tga();
  EXPECT_EQ(g.find("other.tga"), old) << "the freed record is taken again";
}

TEST(ReloadImage, FreesAndLoadsAgain) {
  ImagesGuest g;
  g.files["a.tga"] = small_tga();
  const uint32_t a = g.find("a.tga");
  g.gl.clear();
  // The name handed over lies in the record that is freed.
  const uint32_t again =
      g.call_c<uint32_t>(static_cast<uint32_t>(kReloadImage.address), a + R::kName, 1, 0, 0, 0x2901);
  EXPECT_EQ(again, a);
  EXPECT_EQ(g.name_of(again), "a.tga");
  EXPECT_EQ(g.field(again, R::kMipmap), 1);
  EXPECT_EQ(g.gl.front(), "Delete 1024");

  g.files.erase("a.tga");
  EXPECT_EQ(g.call_c<uint32_t>(static_cast<uint32_t>(kReloadImage.address), g.put_text("a.tga"), 0, 0, 0, 0x2901),
            0u);
  EXPECT_EQ(g.name_of(a), "");
  EXPECT_EQ(g.call_c<uint32_t>(static_cast<uint32_t>(kReloadImage.address), 0u, 0, 0, 0, 0x2901), 0u);

  const std::string long_name = std::string(70, 'n') + ".tga";
  g.files[long_name] = small_tga();
  EXPECT_EQ(g.report_of([&] {
                 g.call_c<uint32_t>(static_cast<uint32_t>(kReloadImage.address), g.put_text(long_name), 0, 0, 0,
                                    0x2901);
               }).text,
            "name too long: " + long_name);
}

TEST(DeleteAllImages, ClearsEverythingAndBindsNothing) {
  struct Case {
    bool bound, multitexture;
    Strings gl, state;
  };
  for (const Case& k : {Case{true, true, {"Delete 1024", "Delete 1025", "Bind 0", "Bind 0"}, {"unit 1", "unit 0"}},
                        Case{true, false, {"Delete 1024", "Delete 1025", "Bind 0"}, {}},
                        Case{false, false, {"Delete 1024", "Delete 1025"}, {}}}) {
    SCOPED_TRACE(std::to_string(k.bound) + std::to_string(k.multitexture));
    ImagesGuest g;
    g.files["a.tga"] = g.files["b.tga"] = small_tga();
    g.find("a.tga");
    g.find("b.tga");
    g.gl.clear();
    g.state.clear();
    if (!k.bound) w32(g.c, kGlBindTextureCell, 0);
    if (k.multitexture) w32(g.c, kGlActiveTextureARBCell, 1);
    g.words(images::kBoundTextureUnit0, {7, 8});
    g.call_c(static_cast<uint32_t>(kDeleteAllImages.address));
    EXPECT_EQ(g.gl, k.gl);
    EXPECT_EQ(g.state, k.state);
    EXPECT_EQ(g.word(kImageCount), 0);
    EXPECT_EQ(g.word(images::kBoundTextureUnit0), 0);
    EXPECT_EQ(g.word(images::kBoundTextureUnit0 + 4), 0);
    for (uint32_t i = 0; i < kImageHashChainCount; ++i) ASSERT_EQ(g.word(kImageHashChains + 4 * i), 0);
  }
}

TEST(ImageTexelsInFrame, CountsImagesBoundThisFrame) {
  ImagesGuest g;
  g.files["a.tga"] = g.files["b.tga"] = small_tga();
  const uint32_t a = g.find("a.tga"), b = g.find("b.tga");
  g.words(kRenderFrameCount, {9});
  w32(g.c, a + R::kLastBoundFrame, 9);
  w32(g.c, b + R::kLastBoundFrame, 8);
  EXPECT_EQ(g.call_c<uint32_t>(static_cast<uint32_t>(kImageTexelsInFrame.address)), 4u);
}

TEST(ListImages, EveryRecordWithItsLabels) {
  ImagesGuest g;
  g.words(kFormatLabelJumpTable, {0x46e227});
  g.files["a.tga"] = g.files["b.tga"] = small_tga();
  g.find("a.tga");
  const uint32_t b = g.find("b.tga", 1, 0, 0x2900);
  images::free_image_record(g.c, image_record(0));
  w32(g.c, b + R::kInternalFormat, 1);
  g.prints.clear();
  g.call_c(static_cast<uint32_t>(kListImages.address));
  // Prints without arguments leave the argument word unread.
  std::vector<uint32_t> formats;
  for (const Print& p : g.prints) formats.push_back(p.format);
  EXPECT_EQ(formats, (std::vector<uint32_t>{kImageListHeader, kImageListLineFormat, kUnknownFormatLabel,
                                            kNumberLabelFormat, kImageNameFormat, kImageListLineFormat,
                                            kComponentLabelB, kClampLabel, kImageNameFormat, kImageListEnd,
                                            kTexelTotalFormat, kImageCountFormat}));
  EXPECT_EQ(g.prints[1].argument, 0u);  // the free record's index
  EXPECT_EQ(g.prints[3].argument, 0u);  // its wrap mode as a number
  EXPECT_EQ(g.prints[4].argument, image_record(0));
  EXPECT_EQ(g.prints[5].argument, 1u);
  EXPECT_EQ(g.prints[8].argument, b);
  EXPECT_EQ(g.prints[10].argument, 4u);
  EXPECT_EQ(g.prints[11].argument, 2u);
  for (const Print& p : g.prints) EXPECT_EQ(p.level, 0);
}

TEST(SetTextureFilterMode, RowsCaseAndRefusal) {
  ImagesGuest g;
  const char* names[] = {"m0", "m1", "m2", "m3", "m4", "m5"};
  for (uint32_t i = 0; i < 6; ++i)
    g.words(kFilterModeTable + FilterMode::kSize * i, {g.put_text(names[i]), 0x2700 + i, 0x2600 + i});
  g.words(kMipmapMinFilter, {1, 2});
  g.files["a.tga"] = g.files["b.tga"] = small_tga();
  const uint32_t a = g.find("a.tga", 1);
  g.find("b.tga");
  g.gl.clear();
  g.state.clear();
  auto set = [&](const std::string& name) {
    g.call_c(static_cast<uint32_t>(kSetTextureFilterMode.address), g.put_text(name));
  };
  set("M2");
  EXPECT_EQ((std::vector<int32_t>{g.word(kMipmapMinFilter), g.word(kMipmapMagFilter)}),
            (std::vector<int32_t>{0x2702, 0x2602}));
  EXPECT_EQ(g.state, (Strings{"bind 1024"}));
  EXPECT_EQ(g.gl, (Strings{"Param 2801 9986", "Param 2800 9730"}));

  g.gl.clear();
  set("nothing");
  EXPECT_EQ(g.prints.back().format, kUnknownFilterModeMessage);
  EXPECT_EQ(g.word(kMipmapMinFilter), 0x2702);
  EXPECT_EQ(g.gl, Strings{});

  g.config(RenderConfig::kHardwareKind, 1);
  set("m5");
  EXPECT_EQ(g.prints.back().format, kFilterModeRefusedMessage);
  EXPECT_EQ(g.word(kMipmapMinFilter), 0x2703);
  g.config(RenderConfig::kHardwareKind, 0);
  set("m5");
  EXPECT_EQ(g.word(kMipmapMinFilter), 0x2705);
  EXPECT_EQ(g.field(a, R::kMipmap), 1);
}

class BuiltinImages : public ::testing::Test {
 protected:
  BuiltinImages() {
    g.f64(kFalloffCentre, 15.5);
    g.f32(kFalloffScale, 4000.0f);
    g.f64(kRampColumnScale, 1.0 / 256);
    g.f64(kRampColumnOffset, 0.0);
    g.f64(kRampRowScale, 1.0 / 32);
    g.f32(kRampFadeRows, 0.25f);
    g.f64(kRampFadeScale, 4.0);
    g.f32(kRampScale, 1.0f);
    g.f32(kRampIndexScale, -255.0f);
    g.f32(kRampColumns, 256.0f);
    g.f32(kRampByteScale, 4.0f);
    g.f32(kRampRows, 32.0f);
    g.call_c(static_cast<uint32_t>(kBuildRampCurve.address));
    g.call_c(static_cast<uint32_t>(kInitImages.address));
  }
  ImagesGuest g;
};

TEST_F(BuiltinImages, SixPermanentRecords) {
  EXPECT_EQ(g.word(kImageCount), 6);
  const uint32_t globals[] = {kDefaultImage, kWhiteImage, kOverbrightScaleImage, kScratchImage, kLightFalloffImage,
                              kRampImage};
  const char* names[] = {"*default", "*white", "*overbright", "*scratch", "*light", "*ramp"};
  for (int i = 0; i < 6; ++i) {
    const uint32_t image = r32(g.c, globals[i]);
    EXPECT_EQ(image, image_record(i));
    EXPECT_EQ(g.name_of(image), names[i]);
    EXPECT_EQ(g.field(image, R::kTextureNumber), 1024 + i);
    EXPECT_EQ(g.field(image, R::kSequence), -1);
  }
  EXPECT_EQ(g.gl.back(), "Paramv 1004");
  g.words(kRegistrationSequence, {3});
  g.call_c(static_cast<uint32_t>(kPurgeImages.address));
  EXPECT_EQ(g.name_of(image_record(5)), "*ramp");
  EXPECT_EQ(g.file_blocks(), 0);
}

TEST_F(BuiltinImages, Pixels) {
  // Uploads: the default image's 5 levels, then white, overbright, scratch, falloff, ramp.
  ASSERT_EQ(g.uploads.size(), 10u);
  const Bytes& def = g.uploads[0];
  auto pixel = [](const Bytes& p, int w, int x, int y) { return Bytes(p.begin() + 4 * (y * w + x), p.begin() + 4 * (y * w + x) + 4); };
  EXPECT_EQ(pixel(def, 16, 0, 0), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(pixel(def, 16, 15, 7), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(pixel(def, 16, 1, 1), (Bytes{32, 32, 32, 32}));
  EXPECT_EQ(g.uploads[5], Bytes(8 * 8 * 4, 255));
  EXPECT_EQ(pixel(g.uploads[6], 8, 3, 3), (Bytes{255, 255, 255, 255}));  // the scale byte of 1.0
  const Bytes& falloff = g.uploads[8];
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) {
      ASSERT_EQ(pixel(falloff, 32, x, y), pixel(falloff, 32, y, x));
      const int v = falloff[4 * (y * 32 + x)];
      ASSERT_TRUE(v == 0 || v >= 75) << v;
    }
  EXPECT_EQ(pixel(falloff, 32, 15, 15)[0], 255);
  EXPECT_EQ(pixel(falloff, 32, 0, 0)[0], 0);
  const Bytes& ramp = g.uploads[9];
  ASSERT_EQ(ramp.size(), 256u * 32 * 4);
  for (size_t i = 0; i < ramp.size(); i += 4) ASSERT_EQ(Bytes(ramp.begin() + i, ramp.begin() + i + 3), Bytes(3, 255));
}

TEST(BuiltinImagesBounds, RampStaysInsideWhateverTheConstants) {
  ImagesGuest g;
  g.f32(kRampColumns, 1000.0f);
  g.f32(kRampRows, 100.0f);
  g.f32(kRampByteScale, 4.0f);
  g.f32(kRampIndexScale, 1000.0f);
  g.f64(kRampRowScale, 1.0);
  g.f32(kRampScale, 1.0f);
  g.f64(kRampColumnScale, 1.0);
  const std::string trace = g.trace_of([&] { g.call_c(static_cast<uint32_t>(kInitImages.address)); });
  EXPECT_NE(trace.find("alpha ramp kept inside"), std::string::npos);
  EXPECT_EQ(g.word(kImageCount), 6);
}

}  // namespace
}  // namespace recomp::engine::testing
