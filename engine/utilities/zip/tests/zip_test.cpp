// The reader's natives on archives in a temporary game folder, read through the engine C runtime's
// streams as the file system reads them: bytes against unzip -p, records against zipinfo, the
// edge cases, damaged archives, the file system's snapshot copies and the mended offsets.
#include "engine/utilities/zip/zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/zip/tests/zip_archives.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;
using S = ZipArchiveState;
using I = ZipEntryInfo;

class ZipGuest : public EngineGuest {
 public:
  explicit ZipGuest(const fs::path& game) { runtime.folder = game.native(); }

  uint32_t text_of(const std::string& s) {
    const uint32_t a = alloc(static_cast<uint32_t>(s.size()) + 1);
    text(a, s);
    return a;
  }
  uint32_t open(const std::string& name) {
    return recomp::call_c<uint32_t, kOpenZipArchive>(c, text_of("C:\\GAME\\" + name));
  }
  uint32_t reopen(const std::string& name, uint32_t state) {
    return recomp::call_c<uint32_t, kReopenZipArchive>(c, text_of("C:\\GAME\\" + name), state);
  }
  int32_t global_info(uint32_t s, uint32_t out) { return recomp::call_c<int32_t, kGetZipGlobalInfo>(c, s, out); }
  int32_t close(uint32_t s) { return recomp::call_c<int32_t, kCloseZipArchive>(c, s); }
  int32_t first(uint32_t s) { return recomp::call_c<int32_t, kGoToFirstZipEntry>(c, s); }
  int32_t next(uint32_t s) { return recomp::call_c<int32_t, kGoToNextZipEntry>(c, s); }
  int32_t open_entry(uint32_t s) { return recomp::call_c<int32_t, kOpenCurrentZipEntry>(c, s); }
  int32_t close_entry(uint32_t s) { return recomp::call_c<int32_t, kCloseCurrentZipEntry>(c, s); }
  int32_t has_entry(uint32_t s) { return recomp::call_c<int32_t, kHasOpenZipEntry>(c, s); }
  int32_t tell(uint32_t s) { return recomp::call_c<int32_t, kTellCurrentZipEntry>(c, s); }
  int32_t seek(uint32_t s, int32_t offset, int32_t origin) {
    return recomp::call_c<int32_t, kSeekCurrentZipEntry>(c, s, offset, origin);
  }
  int32_t read(uint32_t s, uint32_t buffer, uint32_t n) {
    return recomp::call_c<int32_t, kReadCurrentZipEntry>(c, s, buffer, n);
  }
  // Up to n bytes of the open entry, as a text; the read's result in *result.
  std::string read_text(uint32_t s, uint32_t n, int32_t* result = nullptr) {
    const uint32_t buffer = scratch(n);
    const int32_t r = read(s, buffer, n);
    if (result) *result = r;
    const uint32_t got = r > 0 ? static_cast<uint32_t>(r) : 0;
    return std::string(reinterpret_cast<const char*>(guest_span(c, buffer, got)), got);
  }
  // The whole open entry in reads of chunk bytes; a negative read ends it.
  std::string read_all(uint32_t s, uint32_t chunk, int32_t* last = nullptr) {
    std::string out;
    for (;;) {
      int32_t r = 0;
      out += read_text(s, chunk, &r);
      if (r <= 0) {
        if (last) *last = r;
        return out;
      }
    }
  }
  // The current entry's name through an 80-byte buffer, as the file system asks for it.
  int32_t entry_info(uint32_t s, uint32_t info, uint32_t name, uint32_t name_size) {
    return recomp::call_c<int32_t, kGetCurrentZipEntryInfo>(c, s, info, name, name_size, 0u, 0u, 0u, 0u);
  }
  std::string name_of(uint32_t s) {
    const uint32_t name = scratch(81);
    EXPECT_EQ(entry_info(s, 0, name, 80), zip::kOk);
    return text_at(name);
  }
  // Opens the archive's entry of that name; the state stays on it.
  bool go_to(uint32_t s, const std::string& name) {
    for (int32_t r = first(s); r == zip::kOk; r = next(s))
      if (name_of(s) == name) return true;
    return false;
  }
  uint32_t scratch(uint32_t n) {
    if (n > scratch_size_) {
      scratch_ = alloc(n + 1);
      scratch_size_ = n;
    }
    return scratch_;
  }

 private:
  uint32_t scratch_ = 0, scratch_size_ = 0;
};

std::string dos_stamp(EngineGuest& g, uint32_t time) {
  auto w = [&](uint32_t k) { return static_cast<uint32_t>(g.word(time + k)); };
  char s[32];
  std::snprintf(s, sizeof s, "%04u%02u%02u.%02u%02u%02u", w(ZipEntryTime::kYear), w(ZipEntryTime::kMonth) + 1,
                w(ZipEntryTime::kDay), w(ZipEntryTime::kHours), w(ZipEntryTime::kMinutes), w(ZipEntryTime::kSeconds));
  return s;
}

class EngineZip : public InfoZipSuite {
 protected:
  // A copy of an archive with some bytes changed, under a new name.
  static void variant(const std::string& from, const std::string& to,
                      const std::function<void(std::vector<uint8_t>&)>& change) {
    auto bytes = rt::read_file(at(from));
    change(bytes);
    rt::write_file(at(to), bytes);
  }
  void TearDown() override { EXPECT_EQ(open_zip_inflaters(), 0u) << "a zlib stream was left open"; }
  ZipGuest g{folder_->path()};
};

// Every entry of every Info-ZIP archive, its record in guest memory and its bytes, read in chunks
// that do and do not divide the 64 KiB refills.
TEST_F(EngineZip, ReadsInfoZipArchivesAsUnzipDoes) {
  for (const std::string& archive : kInfoZipArchives) {
    SCOPED_TRACE(archive);
    const auto expected = zipinfo_entries(at(archive));
    const uint32_t s = g.open(archive);
    ASSERT_NE(s, 0u);
    const uint32_t global = g.alloc(ZipGlobalInfo::kSize);
    ASSERT_EQ(g.global_info(s, global), zip::kOk);
    EXPECT_EQ(static_cast<uint32_t>(g.word(global + ZipGlobalInfo::kEntryCount)), expected.size());
    const uint32_t info = g.alloc(I::kSize), name = g.alloc(81);
    for (size_t i = 0; i < expected.size(); ++i) {
      const ToolEntry& e = expected[i];
      ASSERT_EQ(i == 0 ? g.first(s) : g.next(s), zip::kOk);
      ASSERT_EQ(g.entry_info(s, info, name, 80), zip::kOk);
      EXPECT_EQ(g.text_at(name), e.name);
      auto word = [&](uint32_t k) { return static_cast<uint32_t>(g.word(info + k)); };
      EXPECT_EQ(word(I::kMethod), e.method);
      EXPECT_EQ(word(I::kCrc), e.crc);
      EXPECT_EQ(word(I::kCompressedSize), e.compressed);
      EXPECT_EQ(word(I::kUncompressedSize), e.uncompressed);
      EXPECT_EQ(word(I::kExtraLength), e.extra_length);
      EXPECT_EQ((word(I::kFlags) & 8) != 0, e.data_descriptor);
      EXPECT_EQ(dos_stamp(g, info + I::kTime), e.date) << e.name;
      EXPECT_EQ(std::memcmp(guest_span(g.c, info, I::kSize), guest_span(g.c, s + S::kInfo, I::kSize), I::kSize), 0);

      ASSERT_EQ(g.open_entry(s), zip::kOk) << e.name;
      EXPECT_EQ(g.has_entry(s), 1);
      const std::string bytes = unzip_bytes(at(archive), e.name);
      for (uint32_t chunk : {10000u, 65536u, 200000u}) {
        if (chunk != 10000u) {
          ASSERT_EQ(g.open_entry(s), zip::kOk);  // closes the open one first
        }
        int32_t last = 0;
        EXPECT_EQ(g.read_all(s, chunk, &last), bytes) << e.name << " in reads of " << chunk;
        EXPECT_EQ(last, 0);
        EXPECT_EQ(static_cast<uint32_t>(g.tell(s)), e.uncompressed);
      }
      EXPECT_EQ(g.close_entry(s), zip::kOk);
      EXPECT_EQ(g.has_entry(s), 0);
    }
    EXPECT_EQ(g.close(s), zip::kOk);
  }
}

TEST_F(EngineZip, AnEntryOfAnotherMethodIsListedButDoesNotOpen) {
  const uint32_t s = g.open("bzip2.arc");
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(g.go_to(s, "maps/level1.txt"));
  EXPECT_EQ(g.word(s + S::kInfo + I::kMethod), 12);
  EXPECT_EQ(g.open_entry(s), zip::kBadArchive);
  EXPECT_EQ(g.has_entry(s), 0);
  ASSERT_TRUE(g.go_to(s, "readme.txt"));
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  EXPECT_EQ(g.read_all(s, 100), "a short text\n");
  EXPECT_EQ(g.close(s), zip::kOk);  // closes the open entry too
}

// Python's zipfile makes the archives Info-ZIP will not.
TEST_F(EngineZip, TheEndRecordSearchOnPythonArchives) {
  run_python(folder_->path(), R"(
zipfile.ZipFile('end_only.arc', 'w').close()
with zipfile.ZipFile('long_comment.arc', 'w') as z:
    z.writestr('a.txt', 'alpha')
    z.comment = b'c' * 3000
with zipfile.ZipFile('fake_end.arc', 'w') as z:
    z.writestr('a.txt', 'alpha')
    # A whole end record of no entries inside the comment, 40 bytes before the file's end.
    z.comment = b'x' * 10 + b'PK\x05\x06' + bytes(18) + b'y' * 18
many = zipfile.ZipFile('many.arc', 'w')
for i in range(33000):
    many.writestr('%d' % i, '')
many.close()
)");
  EXPECT_EQ(g.open("end_only.arc"), 0u) << "an end record at offset 0 is none";
  EXPECT_EQ(fs::file_size(at("end_only.arc")), 22u);

  const uint32_t s = g.open("long_comment.arc");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(g.word(s + S::kCommentLength), 3000);
  ASSERT_EQ(g.first(s), zip::kOk);
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  EXPECT_EQ(g.read_all(s, 64), "alpha");
  g.close(s);

  const uint32_t f = g.open("fake_end.arc");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(static_cast<uint64_t>(g.word(f + S::kEndPosition)), fs::file_size(at("fake_end.arc")) - 40);
  EXPECT_EQ(g.word(f + S::kEntryCount), 0);
  g.close(f);

  // Counts of 32,768 and more are unsigned.
  const uint32_t m = g.open("many.arc");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(g.word(m + S::kEntryCount), 33000);
  int32_t walked = 0, r = g.first(m);
  for (; r == zip::kOk; r = g.next(m)) ++walked;
  EXPECT_EQ(r, zip::kEndOfList);
  EXPECT_EQ(walked, 33000);
  EXPECT_EQ(g.name_of(m), "32999");
  g.close(m);
}

// Names at and over the buffer size, and a name of more than 32,767 bytes before another entry.
TEST_F(EngineZip, NamesArriveCutToTheBuffer) {
  run_python(folder_->path(), R"(
with zipfile.ZipFile('names.arc', 'w') as z:
    for n in (79, 80, 81, 40000):
        z.writestr('n' * (n - 1) + str(n % 10), str(n))
    z.writestr('after', 'last')
)");
  const uint32_t s = g.open("names.arc");
  ASSERT_NE(s, 0u);
  const uint32_t name = g.alloc(84);
  const struct {
    uint32_t length;
    std::string arrives;  // the buffer's 80 bytes and the guard byte after them
  } cases[] = {
      {79, std::string(78, 'n') + "9" + '\0' + "#"},
      {80, std::string(79, 'n') + "0" + "#"},
      {81, std::string(80, 'n') + "#"},
      {40000, std::string(80, 'n') + "#"},
  };
  int32_t r = g.first(s);
  for (const auto& k : cases) {
    ASSERT_EQ(r, zip::kOk);
    std::memset(guest_span(g.c, name, 84), '#', 84);
    EXPECT_EQ(g.entry_info(s, 0, name, 80), zip::kOk);
    const std::string got(reinterpret_cast<const char*>(guest_span(g.c, name, 81)), 81);
    EXPECT_EQ(got.substr(0, k.arrives.size()), k.arrives) << k.length;
    EXPECT_EQ(g.word(s + S::kInfo + I::kNameLength), static_cast<int32_t>(k.length));
    ASSERT_EQ(g.open_entry(s), zip::kOk);
    EXPECT_EQ(g.read_all(s, 16), std::to_string(k.length));
    g.close_entry(s);
    r = g.next(s);
  }
  ASSERT_EQ(r, zip::kOk);
  EXPECT_EQ(g.name_of(s), "after");
  g.close(s);
}

// The edge cases of reading and seeking, on the same entry stored and deflated.
TEST_F(EngineZip, ReadingAndSeekingEdges) {
  const std::string text = unzip_bytes(at("stored.arc"), "maps/level1.txt");
  const auto size = static_cast<int32_t>(text.size());
  const struct {
    const char* what;
    std::function<void(ZipGuest&, uint32_t)> check;
  } rows[] = {
      {"a read of 0 bytes gives 0",
       [](ZipGuest& g, uint32_t s) { EXPECT_EQ(g.read(s, g.scratch(4), 0), 0); }},
      {"reading more than is left delivers what is left, then 0",
       [&](ZipGuest& g, uint32_t s) {
         g.seek(s, 100, 2);
         int32_t r = 0;
         EXPECT_EQ(g.read_text(s, 1000, &r), text.substr(text.size() - 100));
         EXPECT_EQ(r, 100);
         EXPECT_EQ(g.read(s, g.scratch(10), 10), 0);
       }},
      {"a backward seek gives -1 and leaves the position",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, 5000, 0), 0);
         EXPECT_EQ(g.seek(s, 4999, 0), -1);
         EXPECT_EQ(g.seek(s, -1, 1), -1);
         EXPECT_EQ(g.tell(s), 5000);
         EXPECT_EQ(g.read_text(s, 8), text.substr(5000, 8));
       }},
      {"a seek to where it stands gives 0",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, 0, 1), 0);
         EXPECT_EQ(g.tell(s), 0);
       }},
      {"origin 2 counts back from the end; offset 0 is the end",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, 10, 2), 0);
         EXPECT_EQ(g.read_text(s, 100), text.substr(text.size() - 10));
         EXPECT_EQ(g.seek(s, 0, 2), 0);
         EXPECT_EQ(g.tell(s), size);
       }},
      {"a seek past the end gives 0 and stands at the end",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, size + 70000, 0), 0);
         EXPECT_EQ(g.tell(s), size);
         EXPECT_EQ(g.read(s, g.scratch(10), 10), 0);
       }},
      {"another origin gives 0 and moves nothing",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, 100, 3), 0);
         EXPECT_EQ(g.tell(s), 0);
       }},
      {"forward seeks in both origins land on unzip's bytes",
       [&](ZipGuest& g, uint32_t s) {
         EXPECT_EQ(g.seek(s, 12999, 0), 0);
         EXPECT_EQ(g.read_text(s, 2), text.substr(12999, 2));
         EXPECT_EQ(g.seek(s, 0, 1), 0);
         EXPECT_EQ(g.seek(s, 3000, 1), 0);
         EXPECT_EQ(g.read_text(s, 4), text.substr(16001, 4));
       }},
  };
  for (const char* archive : {"stored.arc", "deflated.arc"}) {
    const uint32_t s = g.open(archive);
    ASSERT_NE(s, 0u);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(archive) + ": " + row.what);
      ASSERT_TRUE(g.go_to(s, "maps/level1.txt"));
      ASSERT_EQ(g.open_entry(s), zip::kOk);
      row.check(g, s);
      g.close_entry(s);
    }
    // A size-0 entry delivers nothing and closes well.
    ASSERT_TRUE(g.go_to(s, "empty.dat"));
    ASSERT_EQ(g.open_entry(s), zip::kOk);
    EXPECT_EQ(g.read(s, g.scratch(10), 10), 0);
    EXPECT_EQ(g.close_entry(s), zip::kOk);
    // Without an open entry.
    EXPECT_EQ(g.read(s, g.scratch(10), 10), zip::kBadArgument);
    EXPECT_EQ(g.tell(s), zip::kBadArgument);
    EXPECT_EQ(g.close_entry(s), zip::kBadArgument);
    EXPECT_EQ(g.has_entry(s), 0);
    // The last entry stays current and valid past the end of the list.
    while (g.next(s) == zip::kOk) {
    }
    const int32_t last = g.word(s + S::kIndex);
    EXPECT_EQ(g.next(s), zip::kEndOfList);
    EXPECT_EQ(g.word(s + S::kIndex), last);
    EXPECT_EQ(g.word(s + S::kValid), 1);
    g.close(s);
  }
  EXPECT_EQ(g.first(0), zip::kBadArgument);
  EXPECT_EQ(g.close(0), zip::kBadArgument);
  EXPECT_EQ(g.has_entry(0), 0);
}

TEST_F(EngineZip, TheLargeEntrySeeksForwardToUnzipsBytes) {
  make_large_archive(folder_->path(), "large.arc", 3 << 20);
  const std::string text = unzip_bytes(at("large.arc"), "large/big.txt");
  const uint32_t s = g.open("large.arc");
  ASSERT_NE(s, 0u);
  ASSERT_EQ(g.first(s), zip::kOk);
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  for (int32_t offset : {1, 32000, 32017, 65536, 100000, 1000000, 2000003, (3 << 20) - 16}) {
    EXPECT_EQ(g.seek(s, offset, 0), 0);
    EXPECT_EQ(g.read_text(s, 16), text.substr(static_cast<size_t>(offset), 16)) << offset;
  }
  EXPECT_EQ(g.close_entry(s), zip::kOk);
  g.close(s);
}

TEST_F(EngineZip, DamagedArchives) {
  const auto places = record_places(rt::read_file(at("deflated.arc")));
  const auto entries = zipinfo_entries(at("deflated.arc"));
  size_t talk = 0;
  while (entries[talk].name != "sound/talk.txt") ++talk;
  const uint32_t local = places.local[talk], directory = places.directory[talk];
  // The reserved block type 3 in the deflate stream's first block header (a valid stream never has it).
  variant("deflated.arc", "flipped.arc", [&](std::vector<uint8_t>& b) {
    const uint32_t data = local + 30 + entries[talk].name_length + (b[local + 28] | b[local + 29] << 8);
    b[data] |= 6;
  });
  variant("deflated.arc", "crc.arc", [&](std::vector<uint8_t>& b) {
    put_u32(b, local + 14, entries[talk].crc ^ 1);
    put_u32(b, directory + 16, entries[talk].crc ^ 1);
  });
  variant("deflated.arc", "local_crc.arc", [&](std::vector<uint8_t>& b) { put_u32(b, local + 14, 0); });
  variant("deflated.arc", "bad_directory.arc",
          [&](std::vector<uint8_t>& b) { put_u32(b, places.directory[1], 0x02014b51); });

  uint32_t s = g.open("flipped.arc");
  ASSERT_TRUE(g.go_to(s, "sound/talk.txt"));
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  int32_t last = 0;
  g.read_all(s, 4096, &last);
  EXPECT_EQ(last, Z_DATA_ERROR);
  g.close(s);

  s = g.open("crc.arc");
  ASSERT_TRUE(g.go_to(s, "sound/talk.txt"));
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  EXPECT_EQ(g.read_text(s, 1000).size(), 1000u);
  EXPECT_EQ(g.close_entry(s), zip::kOk) << "before the last byte nothing is compared";
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  EXPECT_EQ(g.read_all(s, 4096), unzip_bytes(at("deflated.arc"), "sound/talk.txt"));
  EXPECT_EQ(g.close_entry(s), zip::kCrcError);
  EXPECT_EQ(g.has_entry(s), 0);
  g.close(s);

  s = g.open("local_crc.arc");
  ASSERT_TRUE(g.go_to(s, "sound/talk.txt"));
  EXPECT_EQ(g.open_entry(s), zip::kBadArchive);
  EXPECT_EQ(g.has_entry(s), 0);
  g.close(s);

  // A directory record with a wrong signature ends the walk there.
  s = g.open("bad_directory.arc");
  ASSERT_EQ(g.first(s), zip::kOk);
  EXPECT_EQ(g.next(s), zip::kBadArchive);
  EXPECT_EQ(g.word(s + S::kValid), 0);
  EXPECT_EQ(g.next(s), zip::kEndOfList);
  EXPECT_EQ(g.open_entry(s), zip::kBadArgument);
  g.close(s);
}

// A stored entry whose directory and header claim fewer compressed than uncompressed bytes.
TEST_F(EngineZip, AStoredEntryEndsWithItsCompressedBytes) {
  const auto places = record_places(rt::read_file(at("stored.arc")));
  variant("stored.arc", "short.arc", [&](std::vector<uint8_t>& b) {
    put_u32(b, places.local[0] + 18, 5);
    put_u32(b, places.directory[0] + 20, 5);
  });
  const uint32_t s = g.open("short.arc");
  ASSERT_EQ(g.first(s), zip::kOk);
  ASSERT_EQ(g.name_of(s), "readme.txt");
  ASSERT_EQ(g.open_entry(s), zip::kOk);
  int32_t r = 0;
  EXPECT_EQ(g.read_text(s, 100, &r), "a sho");
  EXPECT_EQ(g.read(s, g.scratch(10), 10), 0);
  EXPECT_EQ(g.close_entry(s), zip::kOk) << "bytes were left undelivered: no CRC comparison";
  g.close(s);
}

// The file system's use: a 128-byte snapshot per entry laid over a live state (its stream kept),
// private states from ReopenZipArchive read side by side, and a snapshot laid over an inflating
// entry that was never closed.
TEST_F(EngineZip, SnapshotsOverLiveStates) {
  const uint32_t archive = g.open("deflated.arc");
  ASSERT_NE(archive, 0u);
  std::vector<std::array<uint8_t, S::kSize>> snapshots;
  std::vector<std::string> names;
  for (int32_t r = g.first(archive); r == zip::kOk; r = g.next(archive)) {
    names.push_back(g.name_of(archive));
    snapshots.emplace_back();
    std::memcpy(snapshots.back().data(), guest_span(g.c, archive, S::kSize), S::kSize);
  }
  auto lay = [&](uint32_t state, size_t k) {
    std::memcpy(guest_span(g.c, state + 4, S::kSize - 4), snapshots[k].data() + 4, S::kSize - 4);
  };
  auto index_of = [&](const std::string& n) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), n) - names.begin());
  };
  const std::string talk = unzip_bytes(at("deflated.arc"), "sound/talk.txt");
  const std::string noise = unzip_bytes(at("deflated.arc"), "maps/noise.bin");

  const uint32_t a = g.reopen("deflated.arc", archive), b = g.reopen("deflated.arc", archive);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(g.word(a), g.word(archive));
  lay(a, index_of("sound/talk.txt"));
  lay(b, index_of("maps/noise.bin"));
  ASSERT_EQ(g.open_entry(a), zip::kOk);
  ASSERT_EQ(g.open_entry(b), zip::kOk);
  EXPECT_EQ(open_zip_inflaters(), 2u);
  std::string got_a, got_b;
  for (int i = 0; i < 200; ++i) {
    got_a += g.read_text(a, 3000);
    got_b += g.read_text(b, 7000);
  }
  EXPECT_EQ(got_a, talk);
  EXPECT_EQ(got_b, noise);

  // A snapshot over b while its entry is open: the open-entry word becomes 0 and the zlib stream
  // it had is ended when the next entry opens.
  lay(b, index_of("sound/talk.txt"));
  EXPECT_EQ(g.has_entry(b), 0);
  ASSERT_EQ(g.open_entry(b), zip::kOk);
  EXPECT_EQ(open_zip_inflaters(), 2u);
  EXPECT_EQ(g.read_all(b, 50000), talk);

  // The shared state reads an entry from a snapshot as well.
  lay(archive, index_of("readme.txt"));
  ASSERT_EQ(g.open_entry(archive), zip::kOk);
  EXPECT_EQ(g.read_all(archive, 100), "a short text\n");

  EXPECT_EQ(g.close(a), zip::kOk);
  EXPECT_EQ(g.close(b), zip::kOk);
  EXPECT_EQ(g.close(archive), zip::kOk);
}

// The sums of offsets that the original made in 32 bits.
TEST_F(EngineZip, OffsetsThatDoNotFitAreRefused) {
  const auto stored = rt::read_file(at("stored.arc"));
  const auto places = record_places(stored);
  size_t end = stored.size() - 22;
  while (get_u32(stored, end) != 0x06054b50) --end;
  // The directory's offset and size sum past 4 GiB to exactly where the directory really ends.
  variant("stored.arc", "wrapped_directory.arc", [&](std::vector<uint8_t>& b) {
    put_u32(b, end + 16, 0xFFFFFF00u);
    put_u32(b, end + 12, static_cast<uint32_t>(end) + 0x100);
  });
  std::string trace = g.trace_of([&] { EXPECT_EQ(g.open("wrapped_directory.arc"), 0u); });
  EXPECT_NE(trace.find("OpenZipArchive"), std::string::npos) << trace;

  // 1,000 bytes in front that begin with a copy of the first entry; the first directory record
  // says 2^32 - 1,000, which a 32-bit sum would turn into that copy at offset 0.
  std::vector<uint8_t> front(stored.begin(), stored.begin() + 200);
  front.resize(1000, 0);
  std::vector<uint8_t> bytes = front;
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  put_u32(bytes, places.directory[0] + 1000 + 42, 0xFFFFFC18u);
  rt::write_file(at("wrapped_local.arc"), bytes);
  const uint32_t s = g.open("wrapped_local.arc");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(g.word(s + S::kBytesBefore), 1000);
  ASSERT_EQ(g.first(s), zip::kOk);
  trace = g.trace_of([&] { EXPECT_EQ(g.open_entry(s), zip::kBadArchive); });
  EXPECT_NE(trace.find("CheckZipLocalHeader"), std::string::npos) << trace;
  EXPECT_EQ(g.has_entry(s), 0);
  ASSERT_EQ(g.next(s), zip::kOk);
  ASSERT_EQ(g.open_entry(s), zip::kOk) << "the other entries stand where they are";
  EXPECT_EQ(g.read_all(s, 10), "");
  g.close(s);
}

TEST_F(EngineZip, TheInternalNatives) {
  const uint32_t time = g.alloc(ZipEntryTime::kSize);
  recomp::call_c<void, kConvertDosDateTime>(g.c, (21u << 9 | 2u << 5 | 3u) << 16 | (12u << 11 | 5u << 5 | 4u), time);
  EXPECT_EQ(dos_stamp(g, time), "20010203.120508");

  // ReadZipShort and ReadZipLong on a stream of the C runtime: little-endian, 0 after a failed read.
  rt::write_file(at("six.bin"), std::string_view("\x34\x12\x78\x56\x34\x12", 6));
  const uint32_t stream = crt::api<crt::EngineCrt>::fopen(g.c, g.text_of("C:\\GAME\\six.bin"), g.text_of("rb"));
  ASSERT_NE(stream, 0u);
  const uint32_t value = g.alloc(4);
  auto read_short = [&] { return recomp::call_c<int32_t, kReadZipShort>(g.c, stream, value); };
  auto read_long = [&] { return recomp::call_c<int32_t, kReadZipLong>(g.c, stream, value); };
  EXPECT_EQ(read_short(), zip::kOk);
  EXPECT_EQ(g.word(value), 0x1234);
  EXPECT_EQ(read_long(), zip::kOk);
  EXPECT_EQ(g.word(value), 0x12345678);
  EXPECT_EQ(read_long(), zip::kIoError);
  EXPECT_EQ(g.word(value), 0);
  crt::api<crt::EngineCrt>::fclose(g.c, stream);

  EXPECT_EQ(g.open("missing.arc"), 0u);
  EXPECT_EQ(g.open("six.bin"), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing
