// File names from the configuration file's stem, and the CRC-16 over a table the test writes
// into the engine's data.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/variables/tests/variables_fixture.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kFormatWithVariableStem = 0x42eba0;
constexpr uint32_t kDeleteStemFiles = 0x42ec50;
constexpr uint32_t kInitCrc16 = 0x42ecb0;
constexpr uint32_t kComputeCrc16 = 0x42ecc0;
constexpr uint32_t kDeleteGameFile = 0x432d10;

// The table of polynomial 0x1021, most significant bit first.
std::array<uint16_t, 256> ccitt_table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

class CrcGuest : public VariableGuest {
 public:
  CrcGuest() {
    for (uint32_t i = 0; i < 256; ++i) w16(c, kCrc16Table + 2 * i, table[i]);
  }
  uint16_t crc(const std::string& bytes, int32_t length) {
    return static_cast<uint16_t>(call_c<uint32_t>(kComputeCrc16, put_text(bytes), length) & 0xffff);
  }
  uint16_t crc(const std::string& bytes) { return crc(bytes, static_cast<int32_t>(bytes.size())); }
  std::array<uint16_t, 256> table = ccitt_table();
};

TEST(Crc16, MatchesThePublishedCheckValueAndTheDefinition) {
  CrcGuest g;
  EXPECT_EQ(g.crc("123456789"), 0x29b1);
  EXPECT_EQ(g.crc("", 0), 0xffff);
  EXPECT_EQ(g.crc("123", 0), 0xffff);
  for (uint32_t b : {0u, 1u, 0x31u, 0x7fu, 0x80u, 0xffu}) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(g.crc(one), 0xff00 ^ g.table[0xff ^ b]) << b;
  }
  const uint32_t word = g.alloc(4);
  g.words(word, {0x12340000});
  g.call_c(kInitCrc16, word);
  EXPECT_EQ(r32(g.c, word), 0x1234ffffu);  // sixteen bits only
}

TEST(Crc16, ANegativeCountCountsNoBytes) {
  CrcGuest g;
  uint16_t result = 0;
  const std::string trace = g.trace_of([&] { result = g.crc("abc", -5); });
  EXPECT_EQ(result, 0xffff);
  EXPECT_NE(trace.find("ComputeCrc16: a count of -5 taken as 0"), std::string::npos) << trace;
}

TEST(Crc16, AgreesWithPythonOnRandomBuffers) {
  if (std::system("python3 -c 'import binascii' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  CrcGuest g;
  std::mt19937 random(20240611);
  std::vector<std::string> buffers;
  std::string command = "python3 -c 'import binascii, sys\nfor h in sys.argv[1:]: print(binascii.crc_hqx(bytes.fromhex(h), 0xFFFF))'";
  for (int i = 0; i < 24; ++i) {
    std::string bytes(random() % 700 + 1, '\0');
    for (char& ch : bytes) ch = static_cast<char>(random() & 0xff);
    std::string hex;
    for (const char ch : bytes) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(ch));
      hex += pair;
    }
    command += " " + hex;
    buffers.push_back(bytes);
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(out);
  for (const std::string& bytes : buffers) {
    // The bytes may hold zeros, so they go in as data, not as a text.
    const uint32_t data = g.alloc(static_cast<uint32_t>(bytes.size()));
    std::memcpy(guest_span(g.c, data, bytes.size()), bytes.data(), bytes.size());
    uint32_t expected = 0;
    ASSERT_TRUE(lines >> expected);
    EXPECT_EQ(g.call_c<uint32_t>(kComputeCrc16, data, static_cast<int32_t>(bytes.size())) & 0xffff, expected)
        << bytes.size();
  }
}

class StemGuest : public VariableGuest {
 public:
  void configuration(const std::string& name) {
    const uint32_t v = get("configfile", "", 0);
    set("configfile", name, 1);
    w32(c, kConfigurationFileVariable, v);
  }
  std::string stem_name(const std::string& a, const std::string& b) {
    const uint32_t out = call_c<uint32_t>(kFormatWithVariableStem, put_text(a), put_text(b));
    EXPECT_EQ(out, kStemNameBuffer);
    return text_at(out);
  }
};

TEST(VariableStem, TheStemIsTheConfigurationNameUpToItsFirstDot) {
  const struct {
    const char* name;
    const char* result;
  } cases[] = {{"player.cfg", "save/player-level1.a"},
               {"alpha.beta.cfg", "save/alpha-level1.a"},
               {"plain", "save/plain-level1.a"},
               {"", "save/-level1.a"}};
  for (const auto& k : cases) {
    StemGuest g;
    g.configuration(k.name);
    EXPECT_EQ(g.stem_name("level1", ".a"), k.result) << k.name;
  }
  StemGuest g;
  g.configuration("player.cfg");
  g.stem_name("one", ".a");
  EXPECT_EQ(g.stem_name("two", ".b"), "save/player-two.b");  // the same buffer, overwritten
}

TEST(VariableStem, ALongConfigurationNameIsCutAt127Characters) {
  StemGuest g;
  std::string name;
  for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + i % 26);
  name[150] = '.';
  g.configuration(name);
  std::string result;
  const std::string trace = g.trace_of([&] { result = g.stem_name("x", ".a"); });
  EXPECT_EQ(result, ("save/" + name).substr(0, 127));
  EXPECT_NE(trace.find("FormatWithVariableStem: a configuration name of 200 characters cut to 127"),
            std::string::npos)
      << trace;
}

TEST(VariableStem, DeletingRemovesTheFourKindsInOrder) {
  StemGuest g;
  g.set_developer(1);
  g.configuration("player.cfg");
  std::vector<std::string> deleted;
  g.stub_at(kDeleteGameFile, [&](CpuContext& c) {
    deleted.push_back(g.text_at(arg(c, 1)));
    ret(c);
  });
  g.call_c(kDeleteStemFiles, g.put_text("slot3"));
  EXPECT_EQ(deleted, (std::vector<std::string>{"save/player-slot3.a", "save/player-slot3.b", "save/player-slot3.c",
                                               "save/player-slot3.d"}));
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"delete stem files: slot3\n"});
}

}  // namespace
}  // namespace recomp::engine::testing
