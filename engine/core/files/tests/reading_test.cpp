// Reading, writing and seeking through handles, whole-file reads through 0x430df0 (behind the
// options-menu override, as in a run) and the data journal's recording and playback.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/core/files/tests/files_guest.h"
#include "engine/core/variables/console_variable.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/zip/zip.h"
#include "mods/video_modes.h"
#include "modules/crt/state.h"

namespace recomp::engine::testing {
namespace {

namespace fs = std::filesystem;
namespace rt = recomp::testing;
using H = FileHandleEntry;
using Strings = std::vector<std::string>;

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

uint32_t file_blocks(FileGuest& g) {
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kFile;
  uint32_t n = 0;
  for (uint32_t b = r32(g.c, head + MemoryBlockHeader::kNext); b != head; b = r32(g.c, b + MemoryBlockHeader::kNext))
    ++n;
  return n;
}

// One step on an open file: a read of n bytes ("r"), a seek ("s"), or a read after which the
// stream's first fread finds nothing ("z": a write it cannot flush, as a stream that gives 0
// bytes once).
struct Step {
  char kind;
  int32_t a = 0, b = 0;
};

std::string run_steps(FileGuest& g, int32_t h, const std::vector<Step>& steps) {
  std::string out;
  for (const Step& s : steps) {
    if (!out.empty()) out += " ";
    if (s.kind == 's') {
      out += "s" + std::to_string(g.seek(h, s.a, s.b));
      continue;
    }
    if (s.kind == 'z') crt::module_crt(g.c, crt::Module::Engine).streams.at(g.object(h))->pending_write = "x";
    const auto [n, bytes] = g.read(h, s.a);
    out += std::to_string(n) + ":" + bytes;
  }
  return out;
}

// The same steps on a plain file and on stored and deflated archive entries of its bytes.
TEST(FileReads, ReadsAndSeeksOnPlainFilesAndArchiveEntries) {
  FileGuest g;
  g.write_file("tree/plain.txt", "abcdefgh");
  rt::must_run(g.folder / "tree", "zip -q -0 ../stored.arc plain.txt && zip -q -9 ../deflated.arc plain.txt");
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string plain, archived;
  };
  const Case cases[] = {
      {"length 0", {{'r', 0}, {'r', 3}}, "0: 3:abc", "0: 3:abc"},
      {"past the end gives what remained", {{'r', 5}, {'r', 10}, {'r', 1}}, "5:abcde 3:fgh 0:", "5:abcde 3:fgh 0:"},
      {"origin 2 is the start", {{'r', 5}, {'s', 0, 2}, {'r', 2}}, "5:abcde s0 2:ab", "5:abcde s-1 2:fg"},
      {"origin 2 forward", {{'s', 3, 2}, {'r', 2}}, "s0 2:de", "s0 2:de"},
      {"origin 0 from here", {{'r', 1}, {'s', 2, 0}, {'r', 2}}, "1:a s0 2:de", "1:a s0 2:de"},
      // The C runtime adds the offset to the end; the archive counts it back from there.
      {"origin 1 is the end", {{'s', -3, 1}, {'r', 5}}, "s0 3:fgh", "s0 0:"},
      {"origin 1 with 3", {{'s', 3, 1}, {'r', 5}}, "s0 0:", "s0 3:fgh"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g.write_file("plain.txt", "abcdefgh");
    auto [n, h] = g.open_read("plain.txt");
    ASSERT_EQ(n, 8);
    EXPECT_EQ(run_steps(g, h, k.steps), k.plain);
    g.close(h);
    for (const char* archive : {"C:\\GAME\\base\\stored.arc", "C:\\GAME\\base\\deflated.arc"}) {
      SCOPED_TRACE(archive);
      const uint32_t head = r32(g.c, kSearchPathHead);
      ASSERT_NE(g.add_archive(archive), 0u);
      std::tie(n, h) = g.open_read("plain.txt");
      ASSERT_EQ(g.word(g.entry(h) + H::kInArchive), 1);
      EXPECT_EQ(run_steps(g, h, k.steps), k.archived);
      g.close(h);
      w32(g.c, kSearchPathHead, head);
    }
  }
}

TEST(FileReads, OneZeroReadIsRetriedAndTwoEndTheRead) {
  FileGuest g;
  g.write_file("f.txt", "abcd");
  const auto [n, h] = g.open_read("f.txt");
  // Nothing, then the bytes: the read carries on.
  EXPECT_EQ(run_steps(g, h, {{'z', 4}}), "4:abcd");
  // Nothing twice, data between or not: what came so far.
  g.seek(h, 0, 2);
  EXPECT_EQ(run_steps(g, h, {{'r', 2}, {'z', 6}}), "2:ab 2:cd");
  g.seek(h, 1, 2);
  EXPECT_EQ(run_steps(g, h, {{'r', 10}}), "3:bcd");
  EXPECT_EQ(g.read(0, 4), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_EQ(n, 4);
}

TEST(FileReads, SeekOriginThreeAndReadsBeforeStartUpAreFatal) {
  FileGuest g;
  g.write_file("f.txt", "abcd");
  const int32_t h = g.open_read("f.txt").second;
  EXPECT_EQ(said(g.report_of([&] { g.seek(h, 0, 3); })), "0: bad seek origin");
  w32(g.c, kSearchPathHead, 0);
  for (const uint32_t routine : {at::kReadFromFile, at::kWriteToFile}) {
    EXPECT_EQ(said(g.report_of([&] { g.call_c<int32_t>(routine, g.alloc(4), 4, h); })), "0: file system not started");
  }
  EXPECT_EQ(said(g.report_of([&] { g.read_whole("f.txt"); })), "0: file system not started");
}

TEST(FileReads, AnArchiveEntryWhoseReaderLostItsEntryIsFatal) {
  FileGuest g;
  g.write_file("tree/in.txt", "inside");
  rt::must_run(g.folder / "tree", "zip -q ../pak.arc in.txt");
  ASSERT_NE(g.add_archive("C:\\GAME\\base\\pak.arc"), 0u);
  const int32_t h = g.open_read("in.txt").second;
  recomp::call_c<int32_t, kCloseCurrentZipEntry>(g.c, g.object(h));
  EXPECT_EQ(said(g.report_of([&] { g.read(h, 2); })), "0: no open entry: in.txt");
  EXPECT_EQ(said(g.report_of([&] { g.seek(h, 2, 0); })), "0: no open entry: in.txt");
}

TEST(FileWrites, WriteToFileFlushesWhenAskedAndPrintToFileCutsItsLine) {
  FileGuest g;
  const int32_t h = g.open_write("w.txt");
  w32(g.c, g.entry(h) + H::kFlush, 1);
  EXPECT_EQ(g.write(h, "abc"), 3);
  EXPECT_EQ(file_bytes(g.folder / "w.txt"), "abc");
  EXPECT_EQ(g.write(0, "abc"), 0);
  w32(g.c, g.entry(h) + H::kFlush, 0);

  EXPECT_EQ(g.call_c<int32_t>(at::kPrintToFile, h, g.put_text("%s=%d\n"), g.put_text("x"), 5), 4);
  const std::string longer(5000, 'L');
  int32_t written = 0;
  const std::string trace =
      g.trace_of([&] { written = g.call_c<int32_t>(at::kPrintToFile, h, g.put_text("%s"), g.put_text(longer)); });
  EXPECT_EQ(written, 4095);
  EXPECT_NE(trace.find("PrintToFile: a line of 5000 characters cut to 4095"), std::string::npos) << trace;
  g.close(h);
  EXPECT_EQ(file_bytes(g.folder / "w.txt"), "abcx=5\n" + longer.substr(0, 4095));
}

TEST(WholeFiles, AnEmptyFileGivesAOneByteBlockAndALengthAloneAllocatesNothing) {
  FileGuest g;
  g.write_file("empty.txt", "");
  g.write_file("some.txt", "12345");
  EXPECT_EQ(g.read_whole("empty.txt"), (std::pair<int32_t, std::string>{0, std::string(1, '\0')}));
  EXPECT_EQ(file_blocks(g), 1u);
  EXPECT_EQ(g.call_c<int32_t>(at::kReadWholeFile, g.put_text("some.txt"), 0u, 0), 5);
  EXPECT_EQ(file_blocks(g), 1u);
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
  // Absent: -1 and no block; the open's developer line unless quiet.
  g.set_developer(1);
  EXPECT_EQ(g.read_whole("none.txt", 1), (std::pair<int32_t, std::string>{-1, ""}));
  EXPECT_EQ(g.read_whole("none.txt"), (std::pair<int32_t, std::string>{-1, ""}));
  EXPECT_EQ(g.printed_on(kConsole), Strings{"no file none.txt\n"});
  for (const uint32_t name : {0u, g.put_text("")})
    EXPECT_EQ(said(g.report_of([&] { g.call_c<int32_t>(at::kReadWholeFile, name, g.alloc(4), 0); })),
              "0: empty file name");
}

// Files of 2 GiB and more, and one just below, do not fit a block of n + 1 bytes.
TEST(WholeFiles, FilesTooLargeForABlockAreUnreadable) {
  FileGuest g;
  g.set_developer(1);
  g.write_file("tree/in.txt", "inside");
  rt::must_run(g.folder / "tree", "zip -q ../pak.arc in.txt");
  const uint32_t archive = g.add_archive("C:\\GAME\\base\\pak.arc");
  ASSERT_NE(archive, 0u);
  const uint32_t record = r32(g.c, archive + ArchiveRecord::kFiles);
  { std::ofstream(g.folder / "huge.bin"); }
  fs::resize_file(g.folder / "huge.bin", uint64_t{3} << 30);
  struct Case {
    const char* name;
    uint32_t size;
    std::string printed;
  };
  const Case cases[] = {
      {"in.txt", 0x7FFFFFFF, "WARNING: in.txt: 2147483647 bytes are too many to load\n"},
      {"in.txt", 0x80000000, "WARNING: in.txt: 2147483648 bytes are too many to load\n"},
      {"huge.bin", 0, "WARNING: huge.bin: 4294967295 bytes are too many to load\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.printed);
    g.printed.clear();
    w32(g.c, record + ArchiveFileRecord::kUncompressedSize, k.size);
    std::pair<int32_t, std::string> got;
    const std::string trace = g.trace_of([&] { got = g.read_whole(k.name); });
    EXPECT_EQ(got, (std::pair<int32_t, std::string>{-1, ""}));
    EXPECT_NE(trace.find("ReadWholeFile: a file of"), std::string::npos) << trace;
    EXPECT_EQ(g.printed_on(kConsole), Strings{k.printed});
    EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
    EXPECT_EQ(file_blocks(g), 0u);
  }
  EXPECT_EQ(open_zip_inflaters(), 0u);
}

TEST(WholeFiles, TheOptionsMenuComesBackPatchedThroughItsAddress) {
  const mods::DesktopQuery previous = mods::set_desktop_query([] { return mods::DesktopMode{true, 2560, 1600}; });
  FileGuest g;
  const std::string menu =
      "menu \"video\"\r\n"
      "linkstring 8 \"1280 x 1024\"\r\n"
      "linkstring 9 \"1600 x 1200\"\r\n"
      "endlist\r\n"
      "addpopup \"MENU\" \"1280 x 1024\" command \"set r_mode 8\"\r\n"
      "addpopup \"MENU\" \"1600 x 1200\" command \"set r_mode 9\"\r\n"
      "end\r\n";
  g.write_file("ui/options.urc", menu);
  g.write_file("ui/other.urc", menu);
  const std::string patched = *mods::patch_menu_text(menu, {true, 2560, 1600});
  ASSERT_NE(patched, menu);
  EXPECT_EQ(g.read_whole("UI\\Options.urc"),
            (std::pair<int32_t, std::string>{int32_t(patched.size()), patched + '\0'}));
  EXPECT_EQ(g.read_whole("ui/other.urc"), (std::pair<int32_t, std::string>{int32_t(menu.size()), menu + '\0'}));
  mods::set_desktop_query(previous);
}

class Journal : public ::testing::Test {
 protected:
  Journal() {
    const uint32_t v = g.alloc(ConsoleVariable::kSize);
    std::memset(guest_span(g.c, v, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    w32(g.c, kEventJournalVariable, v);
    variable = v;
    g.write_file("a.cfg", "alpha");
    g.write_file("b.txt", "bravo");
  }
  void mode(int32_t m) { w32(g.c, variable + ConsoleVariable::kInteger, static_cast<uint32_t>(m)); }
  // The data journal opened for playback, holding these bytes.
  void play(const std::string& bytes) {
    g.write_file("journal.dat", bytes);
    w32(g.c, kDataJournalFile, static_cast<uint32_t>(g.open_read("journal.dat", 1).second));
    mode(2);
  }
  FileGuest g;
  uint32_t variable = 0;
};

TEST_F(Journal, RecordingAppendsEachLoadedFileWhoseNameHoldsTheText) {
  const int32_t journal = g.open_write("journal.dat");
  w32(g.c, kDataJournalFile, static_cast<uint32_t>(journal));
  mode(1);
  g.set_developer(1);
  EXPECT_EQ(g.read_whole("a.cfg").first, 5);
  EXPECT_EQ(g.read_whole("b.txt").first, 5);
  EXPECT_EQ(g.call_c<int32_t>(at::kReadWholeFile, g.put_text("a.cfg"), 0u, 0), 5);  // a length alone
  EXPECT_EQ(file_bytes(g.folder / "journal.dat"), le32(5) + "alpha");               // flushed at once
  EXPECT_EQ(g.printed_on(kConsole), Strings{"recording a.cfg\n"});
  mode(0);
  EXPECT_EQ(g.read_whole("a.cfg").first, 5);
  g.close(journal);
  EXPECT_EQ(file_bytes(g.folder / "journal.dat"), le32(5) + "alpha");
}

TEST_F(Journal, PlaybackGivesTheRecordedBytesThoughTheDiskChanged) {
  play(le32(3) + "old" + le32(6) + "second" + le32(2) + "ok");
  g.write_file("a.cfg", "changed");
  g.set_developer(1);
  EXPECT_EQ(g.read_whole("a.cfg"), (std::pair<int32_t, std::string>{3, std::string("old\0", 4)}));
  EXPECT_EQ(g.read_whole("b.txt"), (std::pair<int32_t, std::string>{5, std::string("bravo\0", 6)}));
  EXPECT_EQ(g.printed_on(kConsole), Strings{"playing back a.cfg\n"});
  // A length alone takes its record whole and stores nothing.
  int32_t n = 0;
  const std::string trace = g.trace_of([&] { n = g.call_c<int32_t>(at::kReadWholeFile, g.put_text("x.cfg"), 0u, 0); });
  EXPECT_EQ(n, 6);
  EXPECT_NE(trace.find("length-only request during playback"), std::string::npos) << trace;
  EXPECT_EQ(g.read_whole("a.cfg"), (std::pair<int32_t, std::string>{2, std::string("ok\0", 3)}));
  // The journal's end: no length record.
  EXPECT_EQ(g.read_whole("a.cfg"), (std::pair<int32_t, std::string>{-1, ""}));
}

TEST_F(Journal, ADamagedJournalIsTheReadError) {
  struct Case {
    const char* what;
    std::string bytes;
    bool mended;
  };
  const Case cases[] = {
      {"contents cut short", le32(10) + "abc", false},
      {"length 0x7fffffff", le32(0x7FFFFFFF) + "abc", true},
      {"negative length", le32(0xFFFFFFFB) + "abc", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    play(k.bytes);
    EXPECT_EQ(said(g.report_of([&] { g.read_whole("a.cfg"); })), "0: journal read failed");
    g.close(g.word(kDataJournalFile));
    play(k.bytes);
    const std::string trace = g.trace_of([&] { g.read_whole("a.cfg"); });
    EXPECT_EQ(trace.find("recorded length") != std::string::npos, k.mended) << trace;
    g.close(g.word(kDataJournalFile));
  }
}

}  // namespace
}  // namespace recomp::engine::testing
