// Screenshots through the console command, decoded by an independent TGA reader (ImageMagick).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/entry/tests/renderer_guest.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"

namespace recomp::engine::testing {
namespace {

using recomp::testing::TempDir;

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // top row first
  uint8_t at(int32_t x, int32_t y_top, int32_t ch) const { return rgb[3 * (y_top * width + x) + ch]; }
};

// The file as ImageMagick reads it, converted to a binary PPM with its top row first (the reader
// keeps a bottom-up file's rows as they lie unless told to orient them).
Picture decode(const std::vector<uint8_t>& tga) {
  TempDir dir;
  recomp::testing::write_file(dir / "shot.tga", std::vector<uint8_t>(tga));
  recomp::testing::must_run(dir.path(), "convert shot.tga -auto-orient shot.ppm");
  const std::vector<uint8_t> ppm = recomp::testing::read_file(dir / "shot.ppm");
  Picture p;
  size_t at = 0;
  auto number = [&] {
    while (at < ppm.size() && (ppm[at] == ' ' || ppm[at] == '\n')) ++at;
    int32_t v = 0;
    while (at < ppm.size() && ppm[at] >= '0' && ppm[at] <= '9') v = v * 10 + (ppm[at++] - '0');
    return v;
  };
  EXPECT_EQ(ppm[0], 'P');
  EXPECT_EQ(ppm[1], '6');
  at = 2;
  p.width = number();
  p.height = number();
  EXPECT_EQ(number(), 255);
  ++at;
  p.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
  EXPECT_EQ(p.rgb.size(), static_cast<size_t>(3 * p.width * p.height));
  return p;
}

class Screenshots : public ::testing::Test {
 protected:
  Screenshots() {
    g.use_imports();
    g.call_c(kRegisterRendererVariables.address);
    window(64, 48);
  }
  void window(int32_t w, int32_t h) {
    w32(g.c, kRenderConfigRecord + RenderConfig::kWidth, static_cast<uint32_t>(w));
    w32(g.c, kRenderConfigRecord + RenderConfig::kHeight, static_cast<uint32_t>(h));
  }
  void run(const std::string& line) {
    recomp::call_c(g.c, service::kExecuteCommandText, int32_t{0}, g.put_text(line + "\n"));
  }
  // The whole window, as read: pixel (x, y) counted from the bottom.
  void expect_full_window(const std::vector<uint8_t>& file, int32_t w, int32_t h) {
    ASSERT_EQ(file.size(), static_cast<size_t>(3 * w * h + 18));
    const Picture p = decode(file);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t ch = 0; ch < 3; ++ch) ASSERT_EQ(p.at(x, h - 1 - y, ch), g.pixel(x, y, ch)) << x << "," << y;
  }
  RendererGuest g;
};

TEST_F(Screenshots, NumberedShotsSearchOnlyOnce) {
  for (int i = 0; i < 5; ++i) g.existing_files.insert("screenshots/shot000" + std::to_string(i) + ".tga");
  run("screenshot");
  ASSERT_TRUE(g.written.contains("screenshots/shot0005.tga"));
  EXPECT_EQ(g.calls_named("LoadFile").size(), 6u);
  EXPECT_EQ(g.calls_named("ExecuteCommandText"),
            (std::vector<std::string>{"ExecuteCommandText(0) echo wrote screenshots/shot0005.tga\n"}));
  expect_full_window(g.written["screenshots/shot0005.tga"], 64, 48);
  g.existing_files.insert("screenshots/shot0006.tga");
  g.log.clear();
  run("screenshot silent");
  EXPECT_TRUE(g.written.contains("screenshots/shot0006.tga"));  // taken without a look
  EXPECT_TRUE(g.calls_named("LoadFile").empty());
  EXPECT_TRUE(g.calls_named("ExecuteCommandText").empty());
}

TEST_F(Screenshots, NamesAndSizes) {
  window(640, 480);
  run("screenshot a");
  run("screenshot x/b.tga");
  EXPECT_TRUE(g.written.contains("screenshots/a.tga"));
  EXPECT_TRUE(g.written.contains("x/b.tga"));

  run("screenshot small 320 240");
  const std::vector<uint8_t>& small = g.written["screenshots/small.tga"];
  ASSERT_EQ(small.size(), 230418u);
  const Picture p = decode(small);
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 240);
  // Each output pixel is the average of 12 window pixels: steps of 640 / 1280 and 480 / 720.
  for (int32_t y = 0; y < 240; y += 37)
    for (int32_t x = 0; x < 320; x += 23)
      for (int32_t ch = 0; ch < 3; ++ch) {
        int32_t sum = 0;
        for (int32_t k = 0; k < 3; ++k)
          for (int32_t j = 0; j < 4; ++j)
            sum += g.pixel(static_cast<int32_t>(0.5f * (4 * x + j)),
                           static_cast<int32_t>(static_cast<float>(480.0 / 720.0) * (3 * y + k)), ch);
        ASSERT_EQ(p.at(x, 239 - y, ch), sum / 12) << x << "," << y << "," << ch;
      }
  // A zero or negative side: the full window; a huge one: nothing.
  run("screenshot full 0 240");
  EXPECT_EQ(g.written["screenshots/full.tga"].size(), 3u * 640 * 480 + 18);
  run("screenshot minus -5 240");
  EXPECT_EQ(g.written["screenshots/minus.tga"].size(), 3u * 640 * 480 + 18);
  g.prints.clear();
  EXPECT_NE(g.trace_of([&] { run("screenshot huge 40000 240"); }).find("too large"), std::string::npos);
  EXPECT_FALSE(g.written.contains("screenshots/huge.tga"));
  ASSERT_EQ(g.prints.size(), 1u);
  EXPECT_EQ(g.prints[0].second, "screenshot: 40000 x 240 is too large, nothing written\n");
  run("screenshot wide 16000 16000");  // each side allowed, the bytes are not
  EXPECT_FALSE(g.written.contains("screenshots/wide.tga"));
}

// 1,366 pixels are 4,098 bytes a row: with GL's default alignment each row would be padded.
TEST_F(Screenshots, RowsOfAnOddWidthArePacked) {
  window(1366, 6);
  run("screenshot odd");
  const auto reads = g.calls_named("gl");
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[reads.size() - 2], "glPixelStorei(d05,1)");
  EXPECT_TRUE(reads.back().starts_with("glReadPixels(0,0,556,6,"));
  expect_full_window(g.written["screenshots/odd.tga"], 1366, 6);
}

TEST_F(Screenshots, LevelShot) {
  const uint32_t world = g.alloc(128);
  g.text(world + 64, "q1");
  w32(g.c, kWorldPointer, world);
  run("screenshot levelshot");
  ASSERT_EQ(g.written["levelshots/q1.tga"].size(), 49170u);
  EXPECT_EQ(decode(g.written["levelshots/q1.tga"]).width, 128);
  EXPECT_TRUE(g.calls_named("ExecuteCommandText").empty());
  ASSERT_FALSE(g.prints.empty());
  EXPECT_EQ(g.prints.back().second, "wrote levelshots/q1.tga\n");
}

}  // namespace
}  // namespace recomp::engine::testing
