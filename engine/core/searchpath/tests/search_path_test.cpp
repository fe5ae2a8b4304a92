// The search path built from folders holding archives made by Info-ZIP: its order, the second
// game folder and the disc, the archive records, the checksums against OpenSSL's MD4, the printed
// path and the pure list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/core/commands/commands.h"
#include "engine/core/files/search_records.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/searchpath/tests/search_guest.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/globals.h"
#include "engine/utilities/zip/tests/zip_archives.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;
using Names = std::vector<std::string>;
using AR = ArchiveRecord;
using FR = ArchiveFileRecord;

// An archive of one file x.txt holding the text given, made in folder under name.
void archive_of(const fs::path& folder, const std::string& name, const std::string& contents) {
  const fs::path work = folder / ".work";
  fs::create_directories(work);
  rt::write_file(work / "x.txt", contents);
  zip_in(work, rt::quoted(folder / name) + " x.txt");
  fs::remove_all(work);
}

std::string at(const std::string& relative) { return "C:\\GAME/" + relative; }

TEST(SearchPath, AFoldersArchivesStandBeforeItLaterNamesFirstInByteOrder) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "listed last first" : "listed in byte order");
    SearchGuest g;
    g.listing_reversed = reversed;
    const fs::path base = g.game() / "base";
    fs::create_directories(base);
    for (const char* name : {"b", "a", "B"}) archive_of(base, std::string(name) + ".arc", name);
    rt::write_file(base / "x.txt", std::string_view("folder"));
    rt::write_file(base / "c.arc", std::string_view("no archive at all"));  // left out, silently
    g.start("base");

    EXPECT_EQ(g.search_path(), (Names{"archive " + at("base\\b.arc"), "archive " + at("base\\a.arc"),
                                      "archive " + at("base\\B.arc"), "folder C:\\GAME base"}));
    EXPECT_EQ(g.read("x.txt"), "b");
    EXPECT_EQ(g.read("\\X.TXT"), "b");
    EXPECT_EQ(g.text_at(kCurrentGameFolder), "base");
    EXPECT_EQ(g.printed_on(kConsole),
              (Names{"fs start\n", "path:\n", at("base\\b.arc") + " 1\n", at("base\\a.arc") + " 1\n",
                     at("base\\B.arc") + " 1\n", "C:\\GAME base\n", "\n", "fs ready\n"}));
    const auto commands = g.registered_commands();
    const std::vector<EngineGuest::Command> ours(commands.begin(), commands.begin() + 4);
    EXPECT_EQ(ours, (std::vector<EngineGuest::Command>{
                        {"fileref", 0x4316c0}, {"cd", 0x431b50}, {"ls", 0x431cd0}, {"path", 0x4315d0}}));
  }
}

// Start-up with the disc and a second game folder: the second folder's entries come first, each
// base path before the disc's, and its files shadow the first folder's archives.
TEST(SearchPath, TheSecondGameFolderShadowsTheFirstAndTheDiscComesAfterEachBasePath) {
  SearchGuest g;
  g.disc_path = "C:\\GAME\\cd";
  g.startup_settings["fsgame"] = "mod";
  g.files["req.cfg"] = "x";
  for (const char* folder : {"base", "mod", "cd/base", "cd/mod"}) fs::create_directories(g.game() / folder);
  archive_of(g.game() / "base", "p.arc", "base archive");
  archive_of(g.game() / "cd/base", "q.arc", "disc archive");
  archive_of(g.game() / "cd/mod", "r.arc", "disc mod archive");
  rt::write_file(g.game() / "mod/x.txt", std::string_view("mod folder"));
  g.call_c(static_cast<uint32_t>(kInitFileSystem.address));

  EXPECT_EQ(g.settings_asked, (Names{"cdpath", "basepath", "fsgame", "fscopy", "fsrestrict"}));
  EXPECT_EQ(g.search_path(), (Names{"folder C:\\GAME mod", "archive C:\\GAME\\cd/mod\\r.arc", "folder C:\\GAME\\cd mod",
                                    "archive " + at("base\\p.arc"), "folder C:\\GAME base",
                                    "archive C:\\GAME\\cd/base\\q.arc", "folder C:\\GAME\\cd base"}));
  EXPECT_EQ(g.read("x.txt"), "mod folder");
  EXPECT_EQ(g.text_at(kCurrentGameFolder), "mod");
  const uint32_t browse = r32(g.c, kBrowseOsFolderVariable);
  EXPECT_EQ(g.text_at(r32(g.c, browse + ConsoleVariable::kText)), at("mod\\here"));
  EXPECT_EQ(g.files_asked, Names{"req.cfg"});

  // The second folder is not added when it names the first ignoring case, or when the first is
  // not the default one.
  struct Case {
    const char* first;
    const char* second;
  };
  for (const Case k : {Case{"base", "BASE"}, Case{"other", "mod"}}) {
    SCOPED_TRACE(std::string(k.first) + " and " + k.second);
    SearchGuest h;
    h.call_c(static_cast<uint32_t>(kSetConsoleVariable.address), h.put_text("fsgame"), h.put_text(k.second));
    h.start(k.first);
    EXPECT_EQ(h.search_path(), Names{std::string("folder C:\\GAME ") + k.first});
  }
}

TEST(SearchPath, AMissingOrEmptyRequiredFileIsFatal) {
  for (const char* contents : {static_cast<const char*>(nullptr), "", "x"}) {
    SearchGuest g;
    if (contents) g.files["req.cfg"] = contents;
    if (contents && *contents) {
      g.call_c(static_cast<uint32_t>(kInitFileSystem.address));
      continue;
    }
    const Reported r = g.report_of([&] { g.call_c(static_cast<uint32_t>(kInitFileSystem.address)); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "no required file");
  }
}

// Only the first 1,024 archives the folder listing gives take part; the listing here hands the
// host's names out last first, so those are the highest names, the highest at the head.
TEST(SearchPath, OfFifteenHundredArchivesTheFirstThousandAndTwentyFourListedRegister) {
  SearchGuest g;
  g.listing_reversed = true;
  const fs::path base = g.game() / "base";
  fs::create_directories(base);
  archive_of(base, "p0000.arc", "one");
  for (int i = 1; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%04d.arc", i);
    fs::copy_file(base / "p0000.arc", base / name);
  }
  g.start("base");
  const Names path = g.search_path();
  ASSERT_EQ(path.size(), 1025u);
  EXPECT_EQ(path.front(), "archive " + at("base\\p1499.arc"));
  EXPECT_EQ(path[1023], "archive " + at("base\\p0476.arc"));
  EXPECT_TRUE(std::is_sorted(path.begin(), path.end() - 1, std::greater<>()));
}

// Each record: the lower-case name cut to 79 characters, the size, the reader's state at the
// entry (it opens there), and a place in its bucket's chain after every later entry of it.
TEST(SearchPath, ArchiveRecordsHoldEveryEntryLowerCasedAndChainedLaterFirst) {
  SearchGuest g;
  const fs::path tree = g.scratch / "tree";
  const std::string long_name = std::string(100, 'n') + ".txt";
  for (const char* folder : {"Maps", "maps"}) fs::create_directories(tree / folder);
  rt::write_file(tree / "Maps/Level.TXT", std::string_view("upper"));
  rt::write_file(tree / "maps/level.txt", std::string_view("lower"));
  rt::write_file(tree / long_name, std::string_view("long"));
  rt::write_file(tree / "empty.dat", std::string_view(""));
  fs::create_directories(g.game() / "base");
  zip_in(tree, "-r " + rt::quoted(g.game() / "base/k.arc") + " Maps maps empty.dat " + long_name);
  const auto entries = zipinfo_entries(g.game() / "base/k.arc");

  uint32_t archive = 0;
  const std::string trace = g.trace_of([&] {
    archive = g.call_c<uint32_t>(static_cast<uint32_t>(kRegisterZipArchive.address), g.put_text(at("base\\k.arc")));
  });
  ASSERT_NE(archive, 0u);
  EXPECT_NE(trace.find("cut to 79"), std::string::npos) << trace;
  EXPECT_EQ(g.text_at(archive + AR::kOsPath), at("base\\k.arc"));
  ASSERT_EQ(static_cast<size_t>(g.word(archive + AR::kEntryCount)), entries.size());  // folders included
  const uint32_t files = r32(g.c, archive + AR::kFiles);
  std::set<uint32_t> chained;
  for (uint32_t b = 0; b < AR::kBucketCount; ++b) {
    uint32_t previous = UINT32_MAX;
    for (uint32_t r = r32(g.c, archive + AR::kBuckets + 4 * b); r != 0; r = r32(g.c, r + FR::kNextInBucket)) {
      EXPECT_LT(r, previous) << "a later entry stands first";
      previous = r;
      chained.insert(r);
    }
  }
  EXPECT_EQ(chained.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t r = files + FR::kSize * static_cast<uint32_t>(i);
    std::string lower = entries[i].name.substr(0, 79);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return std::tolower(ch); });
    EXPECT_EQ(g.text_at(r + FR::kName), lower);
    EXPECT_EQ(r32(g.c, r + FR::kUncompressedSize), entries[i].uncompressed);
  }
  // Both spellings of the level share a bucket; the one later in the directory is found first.
  g.mark_file_system_started();
  w32(g.c, r32(g.c, kSearchPathHead) + SearchPathEntry::kArchive, archive);
  EXPECT_EQ(g.read("MAPS\\LEVEL.TXT"), "lower");
  EXPECT_EQ(g.read(long_name.substr(0, 79)), "long");
}

// The fold of MD4 over the entries' CRCs, as OpenSSL computes it.
uint32_t openssl_fold(const fs::path& folder, const std::vector<uint32_t>& crcs) {
  std::vector<uint8_t> bytes;
  for (const uint32_t crc : crcs)
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(crc >> (8 * k)));
  rt::write_file(folder / "crcs.bin", bytes);
  rt::must_run(folder, "openssl dgst -md4 -binary -provider legacy -provider default crcs.bin > digest.bin");
  const auto digest = rt::read_file(folder / "digest.bin");
  EXPECT_EQ(digest.size(), 16u);
  uint32_t fold = 0;
  for (size_t w = 0; w + 4 <= digest.size(); w += 4) fold ^= get_u32(digest, w);
  return fold;
}

TEST(SearchPath, EachArchivesChecksumIsTheFoldedMd4OfItsNonEmptyEntriesCrcs) {
  SearchGuest g;
  const fs::path base = g.game() / "base";
  fs::create_directories(base);
  make_info_zip_archives(base);
  const fs::path empties = g.scratch / "empties";
  fs::create_directories(empties);
  rt::must_run(empties, "touch one two && mkdir three");
  zip_in(empties, "-r " + rt::quoted(base / "empty.arc") + " one two three");

  Names archives = kInfoZipArchives;
  archives.push_back("empty.arc");
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> crcs;
    for (const ToolEntry& e : zipinfo_entries(base / name))
      if (e.uncompressed != 0) crcs.push_back(e.crc);
    const uint32_t archive =
        g.call_c<uint32_t>(static_cast<uint32_t>(kRegisterZipArchive.address), g.put_text(at("base\\" + name)));
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(r32(g.c, archive + AR::kChecksum), openssl_fold(g.scratch.path(), crcs));
    if (name == "empty.arc") {
      EXPECT_TRUE(crcs.empty());
      EXPECT_EQ(r32(g.c, archive + AR::kChecksum), 0xe0cfd631u ^ 0x31e96ad1u ^ 0xd7593cb7u ^ 0xc089c0e0u);
    }
  }
}

TEST(SearchPath, ThePureListKeepsSixtyFourNumbersAndMarksTheArchivesOnIt) {
  SearchGuest g;
  std::string seventy;
  for (int i = 1; i <= 70; ++i) seventy += std::to_string(-i) + " ";
  g.call_c(static_cast<uint32_t>(kSetPureArchiveList.address), g.put_text(seventy));
  ASSERT_EQ(g.word(kPureChecksumCount), 64);
  EXPECT_EQ(g.word(kPureChecksums), -1);
  EXPECT_EQ(g.word(kPureChecksums + 4 * 63), -64);
  EXPECT_EQ(g.word(kPureChecksums + 4 * 64), 0);

  const fs::path base = g.game() / "base";
  fs::create_directories(base);
  archive_of(base, "a.arc", "a");
  archive_of(base, "b.arc", "b");
  g.start("base");
  const std::vector<uint32_t> archives = g.archives();  // b, a
  ASSERT_EQ(archives.size(), 2u);
  const auto sum_a = static_cast<int32_t>(r32(g.c, archives[1] + AR::kChecksum));
  const auto sum_b = static_cast<int32_t>(r32(g.c, archives[0] + AR::kChecksum));
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(static_cast<uint32_t>(kGetLoadedArchiveChecksums.address))),
            std::to_string(sum_b) + " " + std::to_string(sum_a) + " ");

  g.call_c(static_cast<uint32_t>(kSetPureArchiveList.address), g.put_text("7 " + std::to_string(sum_a)));
  EXPECT_EQ(g.word(kPureChecksumCount), 2);
  w32(g.c, kFileHandleTable + 104 * 2, 0x1234);  // an open handle
  g.text(kFileHandleTable + 104 * 2 + 24, "open.txt");
  g.printed.clear();
  g.call_c(static_cast<uint32_t>(kPrintSearchPath.address));
  EXPECT_EQ(g.printed_on(kConsole),
            (Names{"path:\n", at("base\\b.arc") + " 1\n", "not pure\n", at("base\\a.arc") + " 1\n", "pure\n",
                   "C:\\GAME base\n", "\n", "2 open.txt\n"}));

  g.call_c(static_cast<uint32_t>(kSetPureArchiveList.address), kEmptyText);  // as every error report does
  EXPECT_EQ(g.word(kPureChecksumCount), 0);
}

TEST(SearchPath, ArchiveNamesCompareAsUnsignedBytes) {
  SearchGuest g;
  struct Case {
    const char* a;
    const char* b;
    int32_t expected;
  };
  for (const Case k : {Case{"B.arc", "a.arc", -1}, Case{"a.arc", "B.arc", 1}, Case{"a.arc", "a.arc", 0},
                       Case{"ab", "a", 1}, Case{"a", "ab", -1}, Case{"\xe9", "z", 1}}) {
    const uint32_t pa = g.alloc(4), pb = g.alloc(4);
    w32(g.c, pa, g.put_text(k.a));
    w32(g.c, pb, g.put_text(k.b));
    EXPECT_EQ(g.call_c<int32_t>(static_cast<uint32_t>(kCompareArchiveNames.address), pa, pb), k.expected)
        << k.a << " " << k.b;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
