// The file services over a started search path: file lists across archives and folders, the
// list's own edges, file dates and ages stamped by touch, removal that stays in the game folder,
// whole-file writes and frees, and the handle services with their safe forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/commands/commands.h"
#include "engine/core/files/search_records.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/searchpath/tests/search_guest.h"
#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;
using Names = std::vector<std::string>;
using Crt = crt::api<crt::EngineCrt>;
using Texts = std::pair<std::string, std::string>;

uint32_t at(const DispatchEntry& e) { return static_cast<uint32_t>(e.address); }

bool has(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// base/ holds list.arc (sound/a.wav, sound/x/b.wav, sound/x/y/c.wav, sounds/d.wav with their
// folder entries) and the loose sound/a.wav, sound/e.wav and sound/sub/.
class Listing : public ::testing::Test {
 protected:
  Listing() {
    const fs::path tree = g.scratch / "tree";
    for (const char* f : {"sound/x/y", "sounds"}) fs::create_directories(tree / f);
    for (const char* f : {"sound/a.wav", "sound/x/b.wav", "sound/x/y/c.wav", "sounds/d.wav"})
      rt::write_file(tree / f, std::string_view("w"));
    fs::create_directories(g.game() / "base/sound/sub");
    rt::write_file(g.game() / "base/sound/a.wav", std::string_view("loose"));
    rt::write_file(g.game() / "base/sound/e.wav", std::string_view("loose"));
    zip_in(tree, rt::quoted(g.game() / "base/list.arc") +
                     " sound/ sound/a.wav sound/x/ sound/x/b.wav sound/x/y/ sound/x/y/c.wav sounds/ sounds/d.wav");
    g.start("base");
  }
  SearchGuest g;
};

TEST_F(Listing, ArchiveNamesUnderTheFolderComeFirstThenTheFoldersEachNameOnce) {
  int32_t count = 0;
  // Two levels below at most, the prefix without a separator test, the archive first; the
  // loose a.wav is listed once.
  EXPECT_EQ(g.list("sound", ".wav", &count), (Names{"a.wav", "x/b.wav", "/d.wav", "e.wav"}));
  EXPECT_EQ(count, 4);
  // Archive names are lower case and their extension test keeps case; the folder search does not.
  EXPECT_EQ(g.list("sound", ".WAV"), (Names{"a.wav", "e.wav"}));
  // "/" lists folders: the archive's folder entries, the folder's sub-folders.
  const Names folders = g.list("sound", "/");
  EXPECT_TRUE(has(folders, "x/") && has(folders, "/") && has(folders, "sub")) << ::testing::PrintToString(folders);
  EXPECT_FALSE(has(folders, "a.wav") || has(folders, "x/y/"));
  // No extension: every archive entry below, the folder's own entry as an empty name; nothing
  // of the folder on disk.
  EXPECT_EQ(g.list("sound/x", nullptr), (Names{"", "b.wav", "y/", "y/c.wav"}));
  // Nothing found: 0 and a count of 0.
  EXPECT_EQ(g.list("sound", ".ogg", &count), Names{});
  EXPECT_EQ(count, 0);
  const uint32_t n = g.alloc(4);
  w32(g.c, n, 7);
  EXPECT_EQ(g.call_c<uint32_t>(at(kListFiles), 0u, 0u, n), 0u);
  EXPECT_EQ(g.word(n), 0);
}

TEST_F(Listing, AFolderPartTooLongForItsBufferFindsNothing) {
  const std::string deep = std::string(127, 'd') + "/";
  const std::string deeper = std::string(128, 'd') + "/";
  int32_t count = -1;
  EXPECT_EQ(g.trace_of([&] { EXPECT_EQ(g.list(deep, ".wav", &count), Names{}); }), "");
  EXPECT_EQ(count, 0);
  count = -1;
  const std::string trace = g.trace_of([&] { EXPECT_EQ(g.list(deeper, ".wav", &count), Names{}); });
  EXPECT_EQ(count, 0);
  EXPECT_NE(trace.find("ListFiles: a folder part of 128 characters refused"), std::string::npos) << trace;
}

TEST(FileLists, AddingStopsAtTheCapDropsEqualNamesAndKeepsCase) {
  SearchGuest g;
  const uint32_t list = g.alloc(4 * 4096);
  auto add = [&](const std::string& name, int32_t count) {
    return g.call_c<int32_t>(at(kAddFileToList), g.put_text(name), list, count);
  };
  EXPECT_EQ(add("a.wav", 0), 1);
  EXPECT_EQ(add("a.wav", 1), 1);
  EXPECT_EQ(add("A.wav", 1), 2);
  EXPECT_EQ(g.text_at(r32(g.c, list + 4)), "A.wav");
  w32(g.c, list + 4 * 4095, 0x5555);
  EXPECT_EQ(add("new", 4095), 4095);
  EXPECT_EQ(r32(g.c, list + 4 * 4095), 0x5555u);
  int32_t past = 0;
  EXPECT_NE(g.trace_of([&] { past = add("new", 5000); }).find("AddFileToList"), std::string::npos);
  EXPECT_EQ(past, 5000);

  struct Case {
    const char* name;
    int32_t length;
    const char* part;
    int32_t depth;
  };
  const uint32_t out = g.alloc(128), depth = g.alloc(4);
  for (const Case k : {Case{"a/b\\c.txt", 3, "a/b", 2}, Case{"name", 0, "", 0}, Case{"/x", 0, "", 1},
                       Case{"sound/x/", 7, "sound/x", 2}}) {
    EXPECT_EQ(g.call_c<int32_t>(at(kSplitFolderPart), g.put_text(k.name), out, depth), k.length) << k.name;
    EXPECT_EQ(g.text_at(out), k.part);
    EXPECT_EQ(g.word(depth), k.depth);
  }
}

// Files of the current game folder stamped by touch (the runtime's clock is UTC).
class Queries : public ::testing::Test {
 protected:
  Queries() {
    fs::create_directories(g.game() / "base");
    g.start("base");
  }
  void stamp(const std::string& name, const std::string& when, size_t size = 0) {
    rt::write_file(g.game() / "base" / name, std::string(size, 'z'));
    rt::must_run(g.game() / "base", "TZ=UTC touch -d '" + when + "' " + name);
  }
  Texts date_and_size(const std::string& name) {
    const uint32_t date = g.alloc(64), size = g.alloc(64);
    g.text(date, "old");
    g.text(size, "old");
    g.call_c(at(kGetFileDateAndSize), g.put_text(name), date, size);
    return {g.text_at(date), g.text_at(size)};
  }
  SearchGuest g;
};

TEST_F(Queries, DatesUseATwelveHourClockFromZero) {
  stamp("noon.txt", "2001-02-03 12:05", 1234);
  stamp("night.txt", "1999-12-31 23:59");
  stamp("midnight.txt", "2010-07-04 00:00");
  EXPECT_EQ(date_and_size("noon.txt"), Texts("2/3/2001 0:05p", "1234"));
  EXPECT_EQ(date_and_size("night.txt").first, "12/31/1999 11:59p");
  EXPECT_EQ(date_and_size("midnight.txt").first, "7/4/2010 0:00a");
  EXPECT_EQ(date_and_size("missing.txt"), Texts("", ""));
  // A stamp before 1970 has no calendar time in the runtime: no date, the size all the same.
  stamp("old.txt", "1960-01-01 00:00", 5);
  Texts old;
  const std::string trace = g.trace_of([&] { old = date_and_size("old.txt"); });
  EXPECT_EQ(old, Texts("", "5"));
  EXPECT_NE(trace.find("GetFileDateAndSize"), std::string::npos) << trace;
}

TEST_F(Queries, FileTimesCompareInSecondsAndAMissingFileDecides) {
  stamp("a.txt", "2001-02-03 12:05:30");
  stamp("b.txt", "2001-02-03 12:00:00");
  auto compare = [&](const std::string& a, const std::string& b) {
    return g.call_c<int32_t>(at(kCompareFileTimes), g.put_text(a), g.put_text(b));
  };
  EXPECT_EQ(compare("a.txt", "b.txt"), 330);
  EXPECT_EQ(compare("b.txt", "a.txt"), -330);
  EXPECT_EQ(compare("a.txt", "a.txt"), 0);
  EXPECT_EQ(compare("missing", "a.txt"), 0);
  EXPECT_EQ(compare("missing", "gone"), 0);
  EXPECT_EQ(compare("a.txt", "missing"), 1);
}

TEST_F(Queries, DeletingStaysInTheGameFolder) {
  rt::write_file(g.scratch / "x", std::string_view("outside"));
  rt::write_file(g.game() / "x", std::string_view("inside"));
  fs::create_directories(g.game() / "base/sub");
  rt::write_file(g.game() / "base/sub/y", std::string_view("y"));
  const size_t printed = g.printed.size();
  for (const char* name : {"../../x", "..\\..\\x", "../../../x"}) g.call_c(at(kDeleteGameFile), g.put_text(name));
  EXPECT_TRUE(fs::exists(g.scratch / "x"));
  g.call_c(at(kDeleteGameFile), g.put_text("../x"));  // base/.. is the game folder itself
  EXPECT_FALSE(fs::exists(g.game() / "x"));
  EXPECT_EQ(g.printed.size(), printed);  // the debug switch is off

  w32(g.c, r32(g.c, kFileSystemDebugVariable) + ConsoleVariable::kInteger, 1);
  g.call_c(at(kDeleteGameFile), g.put_text("sub/y"));
  EXPECT_FALSE(fs::exists(g.game() / "base/sub/y"));
  EXPECT_EQ(g.printed_on(kConsole).back(), "delete C:\\GAME/base\\sub\\y\n");
}

TEST(FileServices, RoutinesBeforeStartUpAndNullBlocksAreFatal) {
  SearchGuest g;
  const uint32_t name = g.put_text("a.txt");
  struct Case {
    const char* routine;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"FreeFile", [&] { g.call_c(at(kFreeFile), g.alloc(4)); }, "file system not started"},
      {"FreeFileList", [&] { g.call_c(at(kFreeFileList), 0u); }, "file system not started"},
      {"ListFiles", [&] { g.call_c(at(kListFiles), name, 0u, g.alloc(4)); }, "file system not started"},
      {"WriteWholeFile", [&] { g.call_c(at(kWriteWholeFile), name, name, 1); }, "file system not started"},
      {"DeleteGameFile", [&] { g.call_c(at(kDeleteGameFile), name); }, "file system not started"},
      {"FreeFile null",
       [&] {
         g.mark_file_system_started();
         g.call_c(at(kFreeFile), 0u);
       },
       "free: null block"},
      {"WriteWholeFile null", [&] { g.call_c(at(kWriteWholeFile), 0u, name, 1); }, "write: null argument"},
      {"WriteWholeFile null block", [&] { g.call_c(at(kWriteWholeFile), name, 0u, 1); }, "write: null argument"},
  };
  for (const Case& k : cases) {
    const Reported r = g.report_of(k.call);
    EXPECT_EQ(r.code, 0) << k.routine;
    EXPECT_EQ(r.text, k.text) << k.routine;
  }
  EXPECT_TRUE(g.file_calls.empty());
}

TEST(FileServices, WholeFilesAreWrittenThroughOneHandleAndLoadedThroughTheOverride) {
  SearchGuest g;
  g.mark_file_system_started();
  const uint32_t data = g.put_text("hello");
  g.call_c(at(kWriteWholeFile), g.put_text("w.cfg"), data, 5);
  g.call_c(at(kAppendWholeFile), g.put_text("log.txt"), data, 4);
  g.open_answer = 0;
  g.call_c(at(kWriteWholeFile), g.put_text("nowhere.cfg"), data, 5);
  g.call_c(at(kAppendWholeFile), g.put_text("nolog.txt"), data, 5);
  EXPECT_EQ(g.file_calls, (Names{"OpenFileForWrite: w.cfg", "WriteToFile: hello to 3", "CloseFile: 3",
                                 "OpenFileForAppendUnchecked: log.txt", "WriteToFile: hell to 3", "CloseFile: 3",
                                 "OpenFileForWrite: nowhere.cfg", "OpenFileForAppendUnchecked: nolog.txt"}));
  EXPECT_EQ(g.printed_on(kConsole), (Names{"cannot write nowhere.cfg\n", "cannot write nolog.txt\n"}));

  g.text(kCurrentGameFolder, "base");
  EXPECT_EQ(g.call_c<uint32_t>(at(kGetGameFolderName)), kCurrentGameFolder);
  g.file_calls.clear();
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(at(kBuildWritablePath), g.put_text("save/one.sav"))), "base\\save\\one.sav");
  EXPECT_EQ(g.file_calls, Names{"CreatePath: base\\save\\one.sav"});

  // LoadFile reads through 0x430DF0, where the options-menu override stands.
  g.files["scripts/a.txt"] = "abc";
  const uint32_t out = g.alloc(4);
  EXPECT_EQ(g.call_c<int32_t>(at(kLoadFile), g.put_text("scripts/a.txt"), out), 3);
  const uint32_t block = r32(g.c, out);
  EXPECT_EQ(g.text_at(block), "abc");
  EXPECT_EQ(g.call_c<int32_t>(at(kLoadFile), g.put_text("scripts/a.txt"), 0u), 3);
  EXPECT_EQ(g.call_c<int32_t>(at(kLoadFile), g.put_text("missing"), out), -1);
  EXPECT_EQ(r32(g.c, out), 0u);
  EXPECT_EQ(g.file_blocks(), 1);
  g.call_c(at(kFreeFile), block);
  EXPECT_EQ(g.file_blocks(), 0);
}

TEST(FileServices, TheReferenceCommandOpensAndClosesItsOneArgument) {
  SearchGuest g;
  auto run = [&](const std::string& line) {
    g.call_c(at(kTokenizeCommandLine), g.put_text(line));
    g.call_c(at(kReferenceFileCommand));
  };
  run("fileref maps/a.bsp");
  g.open_answer = 0;
  run("fileref missing.bsp");
  run("fileref");
  run("fileref a b");
  EXPECT_EQ(g.file_calls,
            (Names{"OpenFileForRead: maps/a.bsp 0 0", "CloseFile: 3", "OpenFileForRead: missing.bsp 0 0"}));
  EXPECT_EQ(g.printed_on(kConsole), (Names{"usage: fileref <name>\n", "usage: fileref <name>\n"}));
}

// Handle entries filled as the opens fill them: a C-runtime stream, or an archive entry's reader.
TEST(FileServices, PositionsAndFlushesOfHandlesAndOfHandlesOutsideTheTable) {
  SearchGuest g;
  rt::write_file(g.game() / "plain.txt", std::string_view("0123456789"));
  const uint32_t entry1 = kFileHandleTable + FileHandleEntry::kSize;
  const uint32_t stream = Crt::fopen(g.c, g.put_text("C:\\GAME\\plain.txt"), g.put_text("rb"));
  ASSERT_NE(stream, 0u);
  w32(g.c, entry1, stream);
  Crt::fread(g.c, g.alloc(4), 1, 4, stream);
  EXPECT_EQ(g.call_c<int32_t>(at(kTellFile), 1), 4);
  EXPECT_EQ(g.call_c<int32_t>(at(kFlushFile), 1), 0);
  EXPECT_EQ(g.call_c<int32_t>(at(kTellFile), 5), -1);  // a free entry: ftell of no stream

  // An archive entry: the position in its uncompressed bytes; not open is fatal.
  fs::create_directories(g.scratch / "t");
  rt::write_file(g.scratch / "t/e.txt", std::string(5000, 'e'));
  zip_in(g.scratch / "t", rt::quoted(g.game() / "e.arc") + " e.txt");
  const uint32_t reader = recomp::call_c<uint32_t, kOpenZipArchive>(g.c, g.put_text("C:\\GAME\\e.arc"));
  ASSERT_NE(reader, 0u);
  const uint32_t entry2 = entry1 + FileHandleEntry::kSize;
  w32(g.c, entry2, reader);
  w32(g.c, entry2 + FileHandleEntry::kInArchive, 1);
  g.text(entry2 + FileHandleEntry::kName, "e.txt");
  const Reported r = g.report_of([&] { g.call_c(at(kTellFile), 2); });
  EXPECT_EQ(r.text, "e.txt is not open");
  recomp::call_c<int32_t, kGoToFirstZipEntry>(g.c, reader);
  recomp::call_c<int32_t, kOpenCurrentZipEntry>(g.c, reader);
  recomp::call_c<int32_t, kReadCurrentZipEntry>(g.c, reader, g.alloc(3000), 3000u);
  EXPECT_EQ(g.call_c<int32_t>(at(kTellFile), 2), 3000);
  recomp::call_c<int32_t, kCloseZipArchive>(g.c, reader);

  for (const int32_t handle : {-1, 8, 1 << 30}) {
    int32_t tell = 0, flush = 0;
    const std::string trace = g.trace_of([&] {
      tell = g.call_c<int32_t>(at(kTellFile), handle);
      flush = g.call_c<int32_t>(at(kFlushFile), handle);
    });
    EXPECT_EQ(tell, -1) << handle;
    EXPECT_EQ(flush, -1) << handle;
    EXPECT_NE(trace.find("TellFile: handle " + std::to_string(handle) + " lies outside the table"), std::string::npos);
    EXPECT_NE(trace.find("FlushFile: handle"), std::string::npos);
  }
  Crt::fclose(g.c, stream);
}

}  // namespace
}  // namespace recomp::engine::testing
