#include "runtime/src/host/installshield6/installshield6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The generated setup: header, cabinet, the files it holds, and a cabinet whose chunks share history.
class Setup : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir = new TempDir;
    must_run(dir->path(), python() + " " + quoted(source_file("runtime/src/host/installshield6/tests/make_setup.py")) +
                              " .");
    // An independent reader agrees with the fixture before this reader is judged by it.
    must_run(dir->path(), "unshield l data1.cab && unshield -d out x data1.cab");
  }
  static void TearDownTestSuite() { delete dir; }

  void SetUp() override {
    header = read_file(*dir / "data1.hdr");
    cabinet = read_file(*dir / "data1.cab");
    c = get32(header, 12);
    table = c + get32(header, c + 12);
  }
  size_t entry(size_t i) const { return table + get32(header, c + 44) + 87 * i; }
  // Points entry 0 at a name appended to the header.
  void name_entry0(const std::string& name, bool terminated = true) {
    put32(header, entry(0) + 58, static_cast<uint32_t>(header.size() - table));
    header.insert(header.end(), name.begin(), name.end());
    if (terminated) header.push_back(0);
  }
  std::string parse_message() {
    auto r = parse_installshield6(header);
    return r ? "ok " + std::to_string(r->files.size()) : r.message();
  }

  static TempDir* dir;
  std::vector<uint8_t> header, cabinet;
  size_t c = 0, table = 0;
};
TempDir* Setup::dir = nullptr;

TEST_F(Setup, ExtractsWhatTheIndependentReaderExtracts) {
  auto setup = parse_installshield6(header);
  ASSERT_TRUE(setup) << setup.message();
  ASSERT_EQ(setup->files.size(), 3u);
  for (const char* name : {"big.dat", "readme.txt", "small.txt"}) {
    const auto file = find_setup_file(*setup, name);
    ASSERT_TRUE(file) << name;
    auto bytes = extract_installshield6_file(*file, cabinet);
    ASSERT_TRUE(bytes) << bytes.message();
    EXPECT_TRUE(*bytes == read_file(*dir / "expected" / name)) << name;
    const char* folder = std::string(name) == "big.dat" ? "DATA" : "TEXT";
    EXPECT_TRUE(*bytes == read_file(*dir / "out" / "Program" / folder / name)) << name;
  }
  EXPECT_EQ(setup->files[0].volume, 1);
  EXPECT_TRUE(find_setup_file(*setup, "BIG.Dat"));
  EXPECT_FALSE(find_setup_file(*setup, "big.da"));
}

TEST_F(Setup, HeaderEditsGiveTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(Setup&)> edit;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"version 0x6000", [](Setup& s) { put32(s.header, 4, 0x6000); }, "ok 3"},
      {"version 0x5000", [](Setup& s) { put32(s.header, 4, 0x5000); }, "InstallShield version 0x5000 isn't known"},
      {"signature", [](Setup& s) { s.header[3] = ')'; }, "not an InstallShield setup"},
      {"three bytes", [](Setup& s) { s.header.resize(3); }, "the setup's tables are cut short"},
      {"seven bytes", [](Setup& s) { s.header.resize(7); }, "the setup's tables are cut short"},
      {"descriptor past the end", [](Setup& s) { put32(s.header, 12, static_cast<uint32_t>(s.header.size() - 40)); },
       "the setup's tables are cut short"},
      {"descriptor offset wrapping 32 bits", [](Setup& s) { put32(s.header, 12, 0xFFFFFFF0); },
       "the setup's tables are cut short"},
      {"D = 65,537", [](Setup& s) { put32(s.header, s.c + 28, 65537); }, "the setup's tables are too big"},
      {"N = 65,537", [](Setup& s) { put32(s.header, s.c + 40, 65537); }, "the setup's tables are too big"},
      {"entry past the end", [](Setup& s) { put32(s.header, s.c + 40, 4); }, "a file entry is outside the setup's tables"},
      {"entry offset wrapping 32 bits", [](Setup& s) { put32(s.header, s.c + 44, 0xFFFFFFFF - 0x100); },
       "a file entry is outside the setup's tables"},
      {"name offset past the end", [](Setup& s) { put32(s.header, s.entry(0) + 58, 0x100000); },
       "a name is outside the setup's tables"},
      {"invalid entry with a folder beyond D", [](Setup& s) {
         s.header[s.entry(0)] |= 0x08;
         put16(s.header, s.entry(0) + 62, 99);
       }, "ok 2"},
      {"folder beyond D", [](Setup& s) { put16(s.header, s.entry(0) + 62, 2); }, "a file entry's folder isn't there"},
      {"name of 259 bytes", [](Setup& s) { s.name_entry0(std::string(259, 'n')); }, "ok 3"},
      {"name of 260 bytes", [](Setup& s) { s.name_entry0(std::string(260, 'n')); }, "a name in the setup has no end"},
      {"name cut by the end", [](Setup& s) { s.name_entry0("tail", false); }, "a name in the setup has no end"},
      {"empty name", [](Setup& s) { s.name_entry0(""); }, "the setup has a name that isn't safe: \"\""},
      {"..", [](Setup& s) { s.name_entry0(".."); }, "the setup has a name that isn't safe: \"..\""},
      {"a/b", [](Setup& s) { s.name_entry0("a/b"); }, "the setup has a name that isn't safe: \"a/b\""},
      {"a\\b", [](Setup& s) { s.name_entry0("a\\b"); }, "the setup has a name that isn't safe: \"a\\\\b\""},
      {"c:x", [](Setup& s) { s.name_entry0("c:x"); }, "the setup has a name that isn't safe: \"c:x\""},
      {"quote and tab beside ':'", [](Setup& s) { s.name_entry0("a\"\t:b"); },
       "the setup has a name that isn't safe: \"a\\\"\\t:b\""},
      {"Latin-1 control character beside ':'", [](Setup& s) { s.name_entry0("x:\x85\x01\xe9"); },
       "the setup has a name that isn't safe: \"x:\\u{85}\\u{1}\xc3\xa9\""},
      {"quote and tab alone are kept", [](Setup& s) { s.name_entry0("a\"\tb"); }, "ok 3"},
  };
  const auto original = header;
  for (const Case& k : cases) {
    header = original;
    k.edit(*this);
    EXPECT_EQ(parse_message(), k.expect) << k.what;
  }
}

TEST_F(Setup, ExtractionRefusals) {
  auto setup = parse_installshield6(header);
  ASSERT_TRUE(setup);
  const InstallShield6File big = *find_setup_file(*setup, "big.dat");
  const InstallShield6File readme = *find_setup_file(*setup, "readme.txt");
  struct Case {
    const char* what;
    InstallShield6File file;
    std::function<void(InstallShield6File&)> edit;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"split", big, [](auto& f) { f.flags |= kIs6Split; }, "big.dat in the setup is split or obfuscated"},
      {"obfuscated", big, [](auto& f) { f.flags |= kIs6Obfuscated; }, "big.dat in the setup is split or obfuscated"},
      {"64 MiB + 1", big, [](auto& f) { f.expanded_size = 67108865; }, "big.dat in the setup is too big"},
      {"offset 0", big, [](auto& f) { f.data_offset = 0; }, "big.dat in the setup isn't inside a cabinet"},
      {"stored range past the cabinet", readme, [&](auto& f) { f.data_offset = cabinet.size() - 10; },
       "readme.txt in the setup is outside its cabinet: it's cut short or damaged"},
      {"offset + length wrapping 64 bits", readme, [](auto& f) { f.data_offset = UINT64_MAX - 5; },
       "readme.txt in the setup is outside its cabinet: it's cut short or damaged"},
      {"half a chunk", big, [](auto& f) { f.compressed_size += 1; }, "big.dat in the setup has half a chunk"},
      {"chunk past its end", big, [](auto& f) { f.compressed_size -= 1; }, "big.dat in the setup has a chunk past its end"},
      {"one byte more than it says", big, [](auto& f) { f.expanded_size -= 1; },
       "big.dat in the setup is damaged: deflate data is longer than it says"},
      {"one byte fewer than it says", big, [](auto& f) { f.expanded_size += 1; }, "big.dat in the setup has the wrong size"},
      {"empty compressed file", big, [](auto& f) { f.compressed_size = f.expanded_size = 0; }, "ok 0"},
  };
  for (const Case& k : cases) {
    InstallShield6File f = k.file;
    k.edit(f);
    auto r = extract_installshield6_file(f, cabinet);
    EXPECT_EQ(r ? "ok " + std::to_string(r->size()) : r.message(), k.expect) << k.what;
  }
  // Chunks must decode on their own: a reach into the previous chunk is damage.
  const auto history = read_file(*dir / "history.cab");
  InstallShield6File h{"hist.bin", 65536, history.size() - 84, 84, 1, kIs6Compressed};
  auto r = extract_installshield6_file(h, history);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.message(), "hist.bin in the setup is damaged: deflate distance too far");
}

TEST_F(Setup, LookupFoldsOnlyAsciiLetters) {
  // readme.txt becomes r\xe9adme.txt (Latin-1): its lookup folds "R" but not "\xe9".
  const auto name = std::string("readme.txt");
  auto at = std::search(header.begin(), header.end(), name.begin(), name.end());
  ASSERT_NE(at, header.end());
  at[1] = 0xE9;
  auto setup = parse_installshield6(header);
  ASSERT_TRUE(setup);
  EXPECT_TRUE(find_setup_file(*setup, "R\xc3\xa9" "ADME.TXT"));
  EXPECT_FALSE(find_setup_file(*setup, "R\xc3\x89" "ADME.TXT"));
}

}  // namespace
}  // namespace recomp
