#include "runtime/src/host/mscab/cabinet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

std::string describe(const CabinetOutcome& o) {
  switch (o.kind) {
    case CabinetOutcome::Kind::NoCabinet: return "no cabinet";
    case CabinetOutcome::Kind::Message: return o.message;
    case CabinetOutcome::Kind::Files: {
      std::string s = "files:";
      for (const auto& f : o.files) s += " " + f.name + "=" + std::to_string(f.bytes.size());
      return s;
    }
  }
  return "?";
}

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

class Cabinets : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir = new TempDir;
    fs::create_directories(dir->path() / "d");
    write_file(dir->path() / "d" / "a.bin", seeded_bytes(70000, 3));
    write_file(dir->path() / "d" / "b.txt", seeded_bytes(90000, 4, true));
    must_run(dir->path(), "gcab -c stored.cab d/a.bin d/b.txt && gcab -c -z mszip.cab d/a.bin d/b.txt");
    must_run(dir->path(), python() + " " + quoted(source_file("runtime/src/host/mscab/tests/make_cabs.py")) + " .");
    // Signing adds reserve areas (flag 0x0004); the key is thrown away with the folder.
    must_run(dir->path(),
             "openssl req -x509 -nodes -newkey rsa:2048 -keyout k.pem -out c.pem -subj /CN=test -days 2 && "
             "osslsigncode sign -certs c.pem -key k.pem -in mszip.cab -out signed.cab");
    must_run(dir->path(), "for c in stored mszip history overlap signed; do cabextract -q -t $c.cab; done");
  }
  static void TearDownTestSuite() { delete dir; }
  static std::vector<uint8_t> cab(const char* name) { return read_file(dir->path() / name); }
  static TempDir* dir;
};
TempDir* Cabinets::dir = nullptr;

TEST_F(Cabinets, ReadsWhatRealToolsWrite) {
  const auto a = read_file(dir->path() / "d" / "a.bin");
  const auto b = read_file(dir->path() / "d" / "b.txt");
  const auto stub = seeded_bytes(4000, 9);
  auto with_stub = stub;
  const auto mszip = cab("mszip.cab");
  with_stub.insert(with_stub.end(), mszip.begin(), mszip.end());
  for (const auto& [what, bytes] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
           {"stored", cab("stored.cab")}, {"mszip", mszip}, {"signed", cab("signed.cab")}, {"stub", with_stub}}) {
    const auto o = read_cabinet(bytes);
    ASSERT_EQ(o.kind, CabinetOutcome::Kind::Files) << what << ": " << describe(o);
    ASSERT_EQ(o.files.size(), 2u) << what;
    EXPECT_EQ(o.files[0].name, "a.bin") << what;
    EXPECT_EQ(o.files[1].name, "b.txt") << what;
    EXPECT_TRUE(o.files[0].bytes == a) << what;
    EXPECT_TRUE(o.files[1].bytes == b) << what;
  }
  const auto h = read_cabinet(cab("history.cab"));
  ASSERT_EQ(h.kind, CabinetOutcome::Kind::Files) << describe(h);
  EXPECT_EQ(h.files[0].name, "history.bin");
  EXPECT_TRUE(h.files[0].bytes == read_file(dir->path() / "history.plain"));
}

TEST_F(Cabinets, EditsGiveTheirOutcomes) {
  struct Case {
    const char* what;
    const char* source;
    std::function<void(std::vector<uint8_t>&)> edit;
    std::string expect;
  };
  // Byte positions of the mszip.cab header: size 8, file offset 16, version 24, folders 26, files 28, flags 30;
  // the first folder entry at 36 with its type at 42.
  const std::vector<Case> cases = {
      {"declared size past the end", "mszip.cab", [](auto& c) { c.pop_back(); }, "no cabinet"},
      {"version 0x0102", "mszip.cab", [](auto& c) { c[24] = 2; }, "no cabinet"},
      {"previous cabinet flag", "mszip.cab", [](auto& c) { c[30] |= 1; }, "the cabinet is one of a set"},
      {"next cabinet flag", "mszip.cab", [](auto& c) { c[30] |= 2; }, "the cabinet is one of a set"},
      {"65 folders", "mszip.cab", [](auto& c) { put16(c, 26, 65); }, "the cabinet lists too much"},
      {"4,097 files", "mszip.cab", [](auto& c) { put16(c, 28, 4097); }, "the cabinet lists too much"},
      {"LZX", "mszip.cab", [](auto& c) { put16(c, 42, 0x1503); },
       "the cabinet is packed in a way this can't read (only MSZIP)"},
      {"Quantum", "mszip.cab", [](auto& c) { put16(c, 42, 0x0002); },
       "the cabinet is packed in a way this can't read (only MSZIP)"},
      {"no CK", "mszip.cab", [](auto& c) {
         const size_t block = c[36] | c[37] << 8 | c[38] << 16 | c[39] << 24;
         c[block + 8] = 'X';
       }, "an MSZIP block has no CK"},
      {"stored block sizes differ", "stored.cab", [](auto& c) {
         const size_t block = c[36] | c[37] << 8 | c[38] << 16 | c[39] << 24;
         put16(c, block + 6, static_cast<uint16_t>((c[block + 4] | c[block + 5] << 8) - 1));
       }, "the cabinet is cut short or damaged"},
      {"folders but no files", "mszip.cab", [](auto& c) { put16(c, 28, 0); }, "files:"},
      {"name ending in a backslash", "mszip.cab", [](auto& c) {
         const std::string n = "d\\a.bin";
         auto at = std::search(c.begin(), c.end(), n.begin(), n.end());
         at[6] = '\\';
       }, "files: =70000 b.txt=90000"},
      {"file past its folder", "mszip.cab", [](auto& c) { c[c[16] + 7] = 0x10; }, "the cabinet is cut short or damaged"},
      {"overlapping entries", "overlap.cab", [](auto&) {}, "the cabinet unpacks to too much"},
      {"reach across folders", "split.cab", [](auto&) {}, "the cabinet is damaged: deflate distance too far"},
  };
  for (const Case& k : cases) {
    auto bytes = cab(k.source);
    k.edit(bytes);
    EXPECT_EQ(describe(read_cabinet(bytes)), k.expect) << k.what;
  }
}

TEST_F(Cabinets, ReadableCabinetAfterDamagedOne) {
  auto broken = cab("mszip.cab");
  put16(broken, 42, 0x1503);
  auto both = broken;
  const auto good = cab("stored.cab");
  both.insert(both.end(), good.begin(), good.end());
  EXPECT_EQ(describe(read_cabinet(both)), "files: a.bin=70000 b.txt=90000");
  EXPECT_EQ(describe(read_cabinet(broken)), "the cabinet is packed in a way this can't read (only MSZIP)");
  EXPECT_EQ(describe(read_cabinet(seeded_bytes(1000, 5))), "no cabinet");
}

}  // namespace
}  // namespace recomp
