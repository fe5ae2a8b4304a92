// Image files: TGA files written by ImageMagick's convert, decoded and compared pixel by pixel
// with convert's own RGBA reading of the same file; raw companions built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/assigned_addresses.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/tests/images_guest.h"
#include "engine/utilities/memory/memory.h"
#include "modules/framework/byteorder.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

struct Made {
  std::string tga;
  Bytes rgba;  // convert's reading: row 0 the top
};

// The pictures, made once: a plasma of 7 x 5 (odd widths make row ends fall inside RLE packets),
// the same with a gradient alpha, a 2 x 2 and a 50 x 6 of one colour whose runs cross rows.
const std::map<std::string, Made>& made() {
  static const std::map<std::string, Made> files = [] {
    static rt::TempDir dir;
    const auto& at = dir.path();
    rt::must_run(at, "convert -seed 7 -size 7x5 plasma: src.png");
    rt::must_run(at,
                 "convert -seed 7 -size 7x5 plasma: \\( -size 7x5 gradient: \\) -alpha off -compose CopyOpacity "
                 "-composite srca.png");
    const std::map<std::string, std::string> commands = {
        {"t24", "convert src.png -alpha off -depth 8 -compress None t24.tga"},
        {"t32", "convert srca.png -depth 8 -compress None t32.tga"},
        {"r24", "convert src.png -alpha off -depth 8 -compress RLE r24.tga"},
        {"r32", "convert srca.png -depth 8 -compress RLE r32.tga"},
        {"g8", "convert src.png -colorspace Gray -type Grayscale -depth 8 -compress None g8.tga"},
        {"two", "convert -seed 3 -size 2x2 plasma: -alpha off -depth 8 -compress None two.tga"},
        {"run", "convert -size 50x6 'xc:#336699' -fill '#ff0000' -draw 'point 3,2' -alpha off -depth 8 -compress RLE "
                "run.tga"},
        {"pal", "convert src.png -type Palette -compress None pal.tga"},
    };
    std::map<std::string, Made> out;
    for (const auto& [name, command] : commands) {
      rt::must_run(at, command);
      // convert keeps the stored row order and only records the origin; -auto-orient applies it.
      rt::must_run(at, "convert " + name + ".tga -auto-orient -depth 8 RGBA:" + name + ".rgba");
      const Bytes tga = rt::read_file(at / (name + ".tga"));
      out[name] = Made{std::string(tga.begin(), tga.end()), rt::read_file(at / (name + ".rgba"))};
    }
    return out;
  }();
  return files;
}

int32_t renderer_blocks(ImagesGuest& g) {
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kRenderer;
  int32_t n = 0;
  for (uint32_t b = r32(g.c, head + MemoryBlockHeader::kNext); b != head; b = r32(g.c, b + MemoryBlockHeader::kNext))
    ++n;
  return n;
}

struct Loaded {
  uint32_t pixels;
  int32_t width, height, has_alpha;
};

Loaded load(ImagesGuest& g, const std::string& name) {
  const uint32_t cells = g.alloc(16);
  g.words(cells, {7, 7, 7, 7});
  g.call_c(static_cast<uint32_t>(kLoadImageFile.address), g.put_text(name), cells, cells + 4, cells + 8, cells + 12);
  return {r32(g.c, cells), g.word(cells + 4), g.word(cells + 8), g.word(cells + 12)};
}

TEST(LoadTgaFile, DecodesAsConvertReadsIt) {
  for (const std::string name : {"t24", "t32", "r24", "r32", "g8", "two", "run"}) {
    SCOPED_TRACE(name);
    ImagesGuest g;
    const Made& m = made().at(name);
    g.files["pics/" + name + ".tga"] = m.tga;
    const Loaded got = load(g, "pics/" + name + ".tga");
    ASSERT_NE(got.pixels, 0u);
    EXPECT_EQ(static_cast<size_t>(got.width) * got.height * 4, m.rgba.size());
    EXPECT_EQ(g.bytes(got.pixels, static_cast<uint32_t>(m.rgba.size())), m.rgba);
    EXPECT_EQ(got.has_alpha, name == "t32" || name == "r32" ? 1 : 0);
    EXPECT_EQ(g.files_held, 0);
    EXPECT_EQ(g.opened, (Strings{"pics/" + name + ".vtx", "pics/" + name + ".tga"}));
  }
}

TEST(LoadTgaFile, OriginBitIsIgnored) {
  ImagesGuest g;
  std::string flipped = made().at("t24").tga;
  flipped[17] = static_cast<char>(flipped[17] | 0x20);
  g.files["a.tga"] = flipped;
  const Loaded got = load(g, "a.tga");
  EXPECT_EQ(g.bytes(got.pixels, 7 * 5 * 4), made().at("t24").rgba);
}

// convert ends its packets at row ends; the engine's stream may run on: a run crossing a row end
// continues at the start of the row above, and one crossing the top row's end is cut there.
TEST(LoadTgaFile, RunsCrossRowEnds) {
  ImagesGuest g;
  std::string tga(18, '\0');
  tga[2] = 10;
  tga[12] = 3;
  tga[14] = 2;
  tga[16] = 24;
  tga += std::string("\x83\x00\x00\xff", 4);          // 4 x red: the bottom row and one above
  tga += std::string("\x82\xff\x00\x00", 4);          // 3 x blue: two fit, one is dropped
  g.files["r.tga"] = tga;
  const Loaded got = load(g, "r.tga");
  const Bytes red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
  Bytes want;
  for (const Bytes* p : {&red, &blue, &blue, &red, &red, &red}) want.insert(want.end(), p->begin(), p->end());
  EXPECT_EQ(g.bytes(got.pixels, 24), want);
}

TEST(LoadTgaFile, RefusedKinds) {
  auto report_for = [](const std::string& bytes) {
    ImagesGuest g;
    g.files["x.tga"] = bytes;
    return g.report_of([&] { load(g, "x.tga"); }).text;
  };
  EXPECT_EQ(report_for(made().at("pal").tga), "type");
  std::string grey_as_colour = made().at("g8").tga;
  grey_as_colour[2] = 2;
  EXPECT_EQ(report_for(grey_as_colour), "colour depth");
  std::string mapped = made().at("t24").tga;
  mapped[1] = 1;
  EXPECT_EQ(report_for(mapped), "colour map");
  std::string grey16 = made().at("g8").tga;
  grey16[16] = 16;
  EXPECT_EQ(report_for(grey16), "pixel size 16 in x.tga");
}

TEST(LoadTgaFile, ShortFilesAndHugePicturesAreMissing) {
  std::map<std::string, std::string> cases;
  for (const std::string name : {"t24", "t32", "r24", "r32", "g8"}) {
    const std::string& whole = made().at(name).tga;
    cases[name + " cut in the header"] = whole.substr(0, 10);
    cases[name + " cut in the pixels"] = whole.substr(0, whole.size() - 1);
    std::string id = whole;
    id[0] = static_cast<char>(200);
    cases[name + " ID field past the end"] = id;
  }
  std::string huge = made().at("t24").tga;
  huge[12] = huge[13] = huge[14] = huge[15] = static_cast<char>(0xff);
  cases["65535 x 65535"] = huge;
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    ImagesGuest g;
    g.files["x.tga"] = bytes;
    Loaded got{};
    const std::string trace = g.trace_of([&] { got = load(g, "x.tga"); });
    EXPECT_EQ(got.pixels, 0u);
    EXPECT_EQ(got.width, 0);
    EXPECT_EQ(got.height, 0);
    EXPECT_EQ(got.has_alpha, 0);
    EXPECT_EQ(g.files_held, 0);
    EXPECT_EQ(renderer_blocks(g), 0);
    EXPECT_NE(trace.find("LoadTgaFile"), std::string::npos);
  }
}

std::string raw(uint32_t w, uint32_t h, uint32_t alpha, const std::string& pixels, bool big = false) {
  std::string out;
  for (uint32_t v : {w, h, alpha})
    for (int i = 0; i < 4; ++i) out += static_cast<char>(big ? v >> (24 - 8 * i) : v >> (8 * i));
  return out + pixels;
}

TEST(LoadImageFile, RawCompanionFirst) {
  ImagesGuest g;
  g.files["PICS/A.vtx"] = raw(2, 1, 5, "\x01\x02\x03\x04\x05\x06\x07\x08");
  g.files["PICS/A.TGA"] = made().at("t24").tga;
  const Loaded got = load(g, "PICS/A.TGA");
  EXPECT_EQ((std::vector<int32_t>{got.width, got.height, got.has_alpha}), (std::vector<int32_t>{2, 1, 5}));
  EXPECT_EQ(g.bytes(got.pixels, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(g.opened, (Strings{"PICS/A.vtx"}));

  // Too short for what its header says: the TGA is read instead.
  g.opened.clear();
  g.files["PICS/A.vtx"] = raw(2, 2, 0, "\x01\x02\x03\x04\x05\x06\x07\x08");
  const Loaded fallen = load(g, "PICS/A.TGA");
  EXPECT_EQ(fallen.width, 7);
  EXPECT_EQ(g.opened, (Strings{"PICS/A.vtx", "PICS/A.TGA"}));
}

TEST(LoadImageFile, RawHeaderThroughTheByteOrderWhenTheFlagIsSet) {
  ImagesGuest g;
  // As on a big-endian host: the flag set and the conversion swapping.
  g.words(kHostIsBigEndian, {1});
  g.words(EngineFw::kByteOrder.table + 4 * fw::ByteOrderSlot::k32Little, {kSwapBytes32Routine});
  g.files["a.vtx"] = raw(1, 2, 1, "abcdefgh", true);
  const Loaded got = load(g, "a.tga");
  EXPECT_EQ((std::vector<int32_t>{got.width, got.height, got.has_alpha}), (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(g.text_at(got.pixels).substr(0, 8), "abcdefgh");
}

TEST(LoadImageFile, OtherNames) {
  ImagesGuest g;
  EXPECT_EQ(load(g, "a.cin").pixels, 0u);
  EXPECT_EQ(g.state, (Strings{"effect a.cin"}));
  g.files["a.jpg"] = "x";
  EXPECT_EQ(load(g, "a.jpg").pixels, 0u);
  EXPECT_EQ(load(g, ".tga").pixels, 0u);
  EXPECT_EQ(load(g, "a.tga").pixels, 0u);  // missing: no message
  EXPECT_EQ(g.prints.size(), 0u);
  // A 64-character name skips the companion (its copy would have no terminator).
  const std::string long_name = std::string(60, 'n') + ".tga";
  g.files[long_name] = made().at("t24").tga;
  g.opened.clear();
  EXPECT_NE(load(g, long_name).pixels, 0u);
  EXPECT_EQ(g.opened, (Strings{long_name}));
}

}  // namespace
}  // namespace recomp::engine::testing
