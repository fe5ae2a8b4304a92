// The handle table and the opens on the engine's fixture, with the game folder served as C:\GAME:
// names found along the search path (archives made by Info-ZIP's zip), writes kept inside the
// game folder, the path routines, the copy and the handles that hold no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/core/files/tests/files_guest.h"
#include "engine/core/variables/console_variable.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/state.h"

namespace recomp::engine::testing {
namespace {

namespace fs = std::filesystem;
namespace rt = recomp::testing;
using H = FileHandleEntry;
using Strings = std::vector<std::string>;

Strings listing(const fs::path& p) {
  Strings out;
  for (const auto& e : fs::directory_iterator(p)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void set_variable(FileGuest& g, uint32_t global, int32_t value, const std::string& text = "") {
  const uint32_t v = r32(g.c, global);
  w32(g.c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  if (!text.empty()) w32(g.c, v + ConsoleVariable::kText, g.put_text(text));
}

TEST(FileNames, HashFileNameSumsSignedLowerCaseBytesBeforeTheFirstDot) {
  FileGuest g;
  struct Case {
    std::string name;
    int32_t bucket;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 97 * 119 & 1023},
      {"A", 97 * 119 & 1023},
      {"ab", (97 * 119 + 98 * 120) & 1023},
      {"ab.txt", (97 * 119 + 98 * 120) & 1023},
      {".ab", 0},
      {"\\", 47 * 119 & 1023},
      {"\xe9", (-23 * 119) & 1023},  // a byte above 127 counts negative
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ((recomp::call_c<int32_t, kHashFileName>(g.c, g.put_text(k.name))), k.bucket);
  }
  const auto hash = [&](const char* s) { return recomp::call_c<int32_t, kHashFileName>(g.c, g.put_text(s)); };
  EXPECT_EQ(hash("Maps\\Level.bsp"), hash("maps/level.txt"));
}

TEST(FileNames, ComparePathNamesFoldsLettersAndSeparatorsOnly) {
  FileGuest g;
  struct Case {
    const char* a;
    const char* b;
    int32_t result;
  };
  const Case cases[] = {
      {"maps/a.bsp", "MAPS\\A.BSP", 0}, {"c:x", "C/X", 0},     {"a", "ab", -1},   {"ab", "a", -1},
      {"", "", 0},                      {"\xe9", "\xc9", -1}, {"a_b", "a_b", 0}, {"b", "a", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.a) + " / " + k.b);
    EXPECT_EQ(g.call_c<int32_t>(at::kComparePathNames, g.put_text(k.a), g.put_text(k.b)), k.result);
  }
}

TEST(FileNames, BuildOsPathTurnsOnlyTheGamePartsSlashesAndKeepsTwoResults) {
  FileGuest g;
  const auto build = [&](const char* root, const char* game, const char* name) {
    return g.call_c<uint32_t>(at::kBuildOsPath, g.put_text(root), g.put_text(game), g.put_text(name));
  };
  const uint32_t first = build("C:/GAME", "base", "maps/a.bsp");
  const uint32_t second = build("D:\\", "mod", "b");
  EXPECT_EQ(g.text_at(first), "C:/GAME\\base\\maps\\a.bsp");
  EXPECT_EQ(g.text_at(second), "D:\\\\mod\\b");
  EXPECT_NE(first, second);
  const uint32_t third = build("E:", "x", "y");
  EXPECT_EQ(third, first);
  EXPECT_EQ(g.text_at(first), "E:\\x\\y");
  EXPECT_EQ(g.text_at(second), "D:\\\\mod\\b");
}

TEST(FileNames, CreatePathMakesTheFoldersAlongThePathButNotTheFile) {
  FileGuest g;
  g.call_c(at::kCreatePath, g.put_text("\\a\\b\\file"));
  EXPECT_EQ(g.folders_made, (Strings{"\\a", "\\a\\b"}));

  g.folders_made.clear();
  g.call_c(at::kCreatePath, g.put_text("C:\\GAME\\base\\x\\y\\file.txt"));
  EXPECT_EQ(g.folders_made, (Strings{"C:", "C:\\GAME", "C:\\GAME\\base", "C:\\GAME\\base\\x", "C:\\GAME\\base\\x\\y"}));
  EXPECT_TRUE(fs::is_directory(g.folder / "x" / "y"));
  EXPECT_FALSE(fs::exists(g.folder / "x" / "y" / "file.txt"));

  g.folders_made.clear();
  g.call_c(at::kCreatePath, g.put_text("C:\\GAME\\..\\z\\file"));
  EXPECT_TRUE(g.folders_made.empty());
  EXPECT_EQ(g.printed_on(kConsole), Strings{"refused to create C:\\GAME\\..\\z\\file\n"});
}

TEST(FileWrites, WrittenFilesLandUnderTheBasePathAndTheCurrentGameFolder) {
  FileGuest g;
  const int32_t h = g.open_write("save/one.txt");
  ASSERT_EQ(h, 1);
  EXPECT_EQ(g.text_at(g.entry(h) + H::kName), "save/one.txt");
  EXPECT_EQ(g.write(h, "first\n"), 6);
  g.close(h);
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
  for (const uint32_t open : {at::kOpenFileForAppend, at::kOpenFileForAppendUnchecked}) {
    const int32_t a = g.call_c<int32_t>(open, g.put_text("save/one.txt"));
    ASSERT_NE(a, 0);
    EXPECT_EQ(g.write(a, "more\n"), 5);
    g.close(a);
  }
  EXPECT_EQ(file_bytes(g.folder / "save" / "one.txt"), "first\nmore\nmore\n");

  // With the debug variable set each open names its OS path.
  set_variable(g, kFileSystemDebugVariable, 1);
  g.close(g.open_write("two.txt"));
  EXPECT_EQ(g.printed_on(kConsole), Strings{"write C:\\GAME\\base\\two.txt\n"});
}

TEST(FileWrites, WritesThatClimbOutCreateNothingBesideTheGameFolder) {
  FileGuest g;
  g.write_file("f.txt", "data");
  EXPECT_EQ(g.open_write("../../x"), 0);
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
  const int32_t a = g.call_c<int32_t>(at::kOpenFileForAppend, g.put_text("a/../../x"));
  if (a != 0) g.close(a);
  const int32_t u = g.call_c<int32_t>(at::kOpenFileForAppendUnchecked, g.put_text("../../../x"));
  if (u != 0) g.close(u);
  g.call_c(at::kCopyFileInGameFolder, g.put_text("f.txt"), g.put_text("../../y"));
  EXPECT_EQ(listing(g.served_parent()), Strings{"game"});
}

TEST(FileHandles, EightOpensReportThatNoHandleIsFree) {
  FileGuest g;
  g.write_file("f.txt", "data");
  for (int32_t i = 1; i <= 7; ++i) EXPECT_EQ(g.open_read("f.txt").second, i);
  const Reported r = g.report_of([&] { g.open_read("f.txt"); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.text, "no free file handle");
}

TEST(FileHandles, GetFileStreamRefusesBadFreeAndArchiveHandles) {
  FileGuest g;
  g.write_file("in.txt", "hi");
  g.zip("pak.arc", "", "in.txt");
  ASSERT_NE(g.add_archive("C:\\GAME\\base\\pak.arc"), 0u);
  const int32_t archived = g.open_read("in.txt").second;
  ASSERT_EQ(g.word(g.entry(archived) + H::kInArchive), 1);
  struct Case {
    int32_t handle;
    const char* text;
  };
  const Case cases[] = {{-1, "bad file handle"},
                        {8, "bad file handle"},
                        {0, "no file at that handle"},
                        {5, "no file at that handle"},
                        {archived, "an archive entry has no stream"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.handle);
    const Reported r = g.report_of([&] { g.call_c<uint32_t>(at::kGetFileStream, k.handle); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, k.text);
  }
  // WriteToFile keeps its check there.
  EXPECT_EQ(g.report_of([&] { g.write(archived, "x"); }).text, "an archive entry has no stream");
}

// Outside 0..7 or on a free entry, reads give 0, seeks -1 and closes nothing; nothing beside the
// table changes.
TEST(FileHandles, HandlesThatHoldNoFileTouchNothing) {
  FileGuest g;
  g.write_file("f.txt", "data");
  const int32_t open = g.open_read("f.txt").second;
  const uint32_t first = kFileHandleTable - H::kSize, size = H::kSize * 10;
  std::vector<uint8_t> pattern(H::kSize);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(0x40 + i);
  std::memcpy(guest_span(g.c, first, H::kSize), pattern.data(), H::kSize);
  std::memcpy(guest_span(g.c, kFileHandleTable + 8 * H::kSize, H::kSize), pattern.data(), H::kSize);
  const std::vector<uint8_t> before(guest_span(g.c, first, size), guest_span(g.c, first, size) + size);
  for (const int32_t handle : {-1, 8, 3}) {
    SCOPED_TRACE(handle);
    std::string trace = g.trace_of([&] { EXPECT_EQ(g.read(handle, 4), (std::pair<int32_t, std::string>{0, ""})); });
    EXPECT_NE(trace.find("holds no open file"), std::string::npos) << trace;
    trace = g.trace_of([&] { EXPECT_EQ(g.seek(handle, 0, 2), -1); });
    EXPECT_NE(trace.find("holds no open file"), std::string::npos) << trace;
    trace = g.trace_of([&] { g.close(handle); });
    EXPECT_NE(trace.find("nothing closed"), std::string::npos) << trace;
    EXPECT_EQ(std::vector<uint8_t>(guest_span(g.c, first, size), guest_span(g.c, first, size) + size), before);
  }
  EXPECT_EQ(g.read(0, 4), (std::pair<int32_t, std::string>{0, ""}));
  EXPECT_EQ(g.read(open, 4), (std::pair<int32_t, std::string>{4, "data"}));
}

TEST(FileHandles, CloseFileTailPopsEdiAndEsiAndReturns) {
  FileGuest g;
  const uint32_t esp = g.c.esp;
  push(g.c, 0x12345678);  // the return address
  push(g.c, 0x5151);      // saved ESI
  push(g.c, 0xD1D1);      // saved EDI
  g.c.eax = 0xAAAA;
  g.c.dispatch.find(at::kCloseFileTail)(g.c);
  EXPECT_EQ(g.c.edi, 0xD1D1u);
  EXPECT_EQ(g.c.esi, 0x5151u);
  EXPECT_EQ(g.c.eax, 0xAAAAu);
  EXPECT_EQ(g.c.esp, esp);
}

TEST(FileReads, ArchivesShadowTheirFolderAndMatchAnySlashOrCase) {
  FileGuest g;
  g.write_file("maps/level.txt", "from the folder");
  g.write_file("tree/maps/level.txt", "from the archive");
  g.write_file("only.dat", "folder only");
  rt::must_run(g.folder / "tree", "zip -q -r ../pak.arc maps");
  const uint32_t archive = g.add_archive("C:\\GAME\\base\\pak.arc", 77);
  ASSERT_NE(archive, 0u);

  for (const char* name : {"maps/level.txt", "/maps/level.txt", "\\MAPS\\LEVEL.TXT"}) {
    SCOPED_TRACE(name);
    const auto [n, h] = g.open_read(name);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(g.read(h, 100).second, "from the archive");
    EXPECT_EQ(g.text_at(g.entry(h) + H::kName), std::string(name).substr(name[0] == 'm' ? 0 : 1));
    g.close(h);
    EXPECT_EQ(g.call_c<int32_t>(at::kFindFileInSearchPath, g.put_text(name)), 1);
  }
  EXPECT_EQ(g.call_c<int32_t>(at::kFindFileInSearchPath, g.put_text("only.dat")), -1);  // folders are not looked at
  // A forbidden text is refused though the file is there.
  EXPECT_EQ(g.open_read("maps/../maps/level.txt"), (std::pair<int32_t, int32_t>{-1, 0}));
  EXPECT_EQ(g.call_c<int32_t>(at::kFindFileInSearchPath, g.put_text("maps/../maps/level.txt")), -1);

  // A pure list without the archive's checksum passes it by, and folders then serve only their
  // types.
  w32(g.c, kPureChecksumCount, 1);
  w32(g.c, kPureChecksums, 78);
  EXPECT_EQ(g.open_read("maps/level.txt", 0, 1), (std::pair<int32_t, int32_t>{-1, 0}));
  const auto [n, h] = g.open_read("only.dat");
  EXPECT_EQ(g.read(h, 100), (std::pair<int32_t, std::string>{11, "folder only"}));
  g.close(h);
  w32(g.c, kPureChecksums + 4, 77);
  w32(g.c, kPureChecksumCount, 2);
  EXPECT_EQ(g.open_read("maps/level.txt").first, 16);
}

TEST(FileReads, AMissingNameFreesItsHandleAndSaysSoUnlessQuiet) {
  FileGuest g;
  g.set_developer(1);
  EXPECT_EQ(g.open_read("nothing.txt", 0, 1), (std::pair<int32_t, int32_t>{-1, 0}));
  EXPECT_TRUE(g.printed_on(kConsole).empty());
  EXPECT_EQ(g.open_read("nothing.txt"), (std::pair<int32_t, int32_t>{-1, 0}));
  EXPECT_EQ(g.printed_on(kConsole), Strings{"no file nothing.txt\n"});
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
  EXPECT_EQ(g.report_of([&] { g.call_c<int32_t>(at::kOpenFileForRead, g.put_text("x"), 0u, 0, 0); }).text,
            "null handle pointer");
  EXPECT_EQ(g.report_of([&] { g.call_c<int32_t>(at::kOpenFileForRead, 0u, g.alloc(4), 0, 0); }).text, "null file name");
}

TEST(FileReads, ADriveLetterNameOpensItsOsPathOfTheAllowedTypesWhileRestricted) {
  FileGuest g;
  g.write_file("d.txt", "direct");
  g.write_file("d.cfg", "config");
  const auto [n, h] = g.open_read("C:/GAME/base/d.txt");
  EXPECT_EQ(n, 6);
  EXPECT_EQ(g.read(h, 10).second, "direct");
  EXPECT_EQ(g.text_at(g.entry(h) + H::kName), "");  // no name recorded
  g.close(h);
  // One that does not open is looked up as a game name, and is not there either.
  EXPECT_EQ(g.open_read("Z:/none.txt", 0, 1), (std::pair<int32_t, int32_t>{-1, 0}));
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});

  set_variable(g, kRestrictedFoldersVariable, 1);
  EXPECT_EQ(g.open_read("C:/GAME/base/d.txt", 0, 1), (std::pair<int32_t, int32_t>{-1, 0}));
  const auto [m, k] = g.open_read("C:/GAME/base/d.cfg");
  EXPECT_EQ(g.read(k, 10), (std::pair<int32_t, std::string>{6, "config"}));
  EXPECT_EQ(m, 6);
}

TEST(FileReads, TwoFilesOfOneArchiveReadSideBySideWithTheirOwnReaders) {
  FileGuest g;
  const std::vector<uint8_t> a = rt::seeded_bytes(150000, 1), b = rt::seeded_bytes(90000, 2, true);
  rt::write_file(g.folder / "a.bin", a);
  rt::write_file(g.folder / "b.bin", b);
  g.zip("pak.arc", "-9", "a.bin b.bin");
  ASSERT_NE(g.add_archive("C:\\GAME\\base\\pak.arc"), 0u);
  const auto [na, ha] = g.open_read("a.bin", 1);
  const auto [nb, hb] = g.open_read("b.bin", 1);
  EXPECT_EQ(na, 150000);
  EXPECT_EQ(nb, 90000);
  EXPECT_NE(g.object(ha), g.object(hb));
  std::string got_a, got_b;
  for (int i = 0; i < 20; ++i) {
    got_a += g.read(ha, 10000).second;
    got_b += g.read(hb, 7000).second;
  }
  EXPECT_TRUE(got_a == std::string(a.begin(), a.end()));
  EXPECT_TRUE(got_b == std::string(b.begin(), b.end()));
  g.close(ha);
  g.close(hb);
  // The archive's own reader is untouched and still serves.
  EXPECT_EQ(g.read_whole("b.bin").first, 90000);
  EXPECT_EQ(open_zip_inflaters(), 0u);
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{});
}

TEST(FileReads, AFileFoundOnTheDiscIsCopiedUnderTheBasePathWhenAsked) {
  FileGuest g;
  fs::create_directories(g.served_parent() / "game" / "disc" / "base");
  rt::write_file(g.served_parent() / "game" / "disc" / "base" / "only.txt", std::string_view("from the disc"));
  g.add_folder("C:\\GAME\\disc", "base");
  set_variable(g, kDiscPathVariable, 0, "C:\\GAME\\disc");
  set_variable(g, kDiscCopyVariable, 1);
  EXPECT_EQ(g.read_whole("only.txt").second, std::string("from the disc", 14));
  EXPECT_EQ(file_bytes(g.folder / "only.txt"), "from the disc");
}

TEST(FileCopies, CopyFileInGameFolderCopiesIntoNewFolders) {
  FileGuest g;
  g.write_file("f.bin", std::string("a\0\r\nb", 5));
  g.call_c(at::kCopyFileInGameFolder, g.put_text("f.bin"), g.put_text("saves/slot/g.bin"));
  EXPECT_EQ(file_bytes(g.folder / "saves" / "slot" / "g.bin"), std::string("a\0\r\nb", 5));
  EXPECT_EQ(g.printed_on(kConsole), Strings{"copy C:\\GAME\\base\\f.bin C:\\GAME\\base\\saves\\slot\\g.bin\n"});
  // A missing source copies nothing, silently.
  g.call_c(at::kCopyFileInGameFolder, g.put_text("none.bin"), g.put_text("h.bin"));
  EXPECT_FALSE(fs::exists(g.folder / "h.bin"));
}

// A source the C runtime cannot measure (2 GiB and more) gets no block: the copy stops there.
TEST(FileCopies, CopyOsFileWithoutABlockClosesTheSourceAndCopiesNothing) {
  FileGuest g;
  { std::ofstream(g.folder / "huge.bin"); }
  fs::resize_file(g.folder / "huge.bin", uint64_t{3} << 30);
  const size_t streams = crt::module_crt(g.c, crt::Module::Engine).streams.size();
  const std::string trace = g.trace_of([&] {
    g.call_c(at::kCopyOsFile, g.put_text("C:\\GAME\\base\\huge.bin"), g.put_text("C:\\GAME\\base\\copy.bin"));
  });
  EXPECT_NE(trace.find("CopyOsFile: no memory"), std::string::npos) << trace;
  EXPECT_FALSE(fs::exists(g.folder / "copy.bin"));
  EXPECT_EQ(crt::module_crt(g.c, crt::Module::Engine).streams.size(), streams);
}

TEST(FileHandles, ShutdownClosesTheLogAndTheEventJournalOnly) {
  FileGuest g;
  g.write_file("f.txt", "data");
  const int32_t log = g.open_write("log.txt"), journal = g.open_read("f.txt", 1).second,
                other = g.open_read("f.txt").second;
  w32(g.c, kLogFileHandle, static_cast<uint32_t>(log));
  w32(g.c, kEventJournalFile, static_cast<uint32_t>(journal));
  g.call_c(at::kShutdownFileSystem);
  EXPECT_EQ(g.word(kLogFileHandle), 0);
  EXPECT_EQ(g.word(kEventJournalFile), 0);
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{other});
  g.call_c(at::kShutdownFileSystem);  // nothing left to close
  EXPECT_EQ(g.busy_handles(), std::vector<int32_t>{other});
}

TEST(FileHandles, UnbufferedWritesReachTheDiskAtOnce) {
  FileGuest g;
  const int32_t h = g.open_write("u.txt");
  EXPECT_EQ(g.call_c<int32_t>(at::kSetFileUnbuffered, h), 0);
  g.write(h, "now");
  EXPECT_EQ(file_bytes(g.folder / "u.txt"), "now");
  EXPECT_EQ(g.call_c<int32_t>(at::kGetFileLength, h), 3);
  g.close(h);
}

}  // namespace
}  // namespace recomp::engine::testing
