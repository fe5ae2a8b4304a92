// The engine's byte order at its addresses, checked byte for byte against Python's struct packing
// (byteorder_cases.py), and the table that InitByteOrder fills.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/assigned_addresses.h"
#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kToBigEndian16 = 0x43d330;
constexpr uint32_t kToLittleEndian16 = 0x43d350;
constexpr uint32_t kToLittleEndian32 = 0x43d370;
constexpr uint32_t kToLittleEndianFloat = 0x43d390;
constexpr uint32_t kToLittleEndian16Alt = 0x43d3b0;  // ToLittleEndianShort
constexpr uint32_t kInitByteOrder = 0x43d540;

struct Case {
  std::string kind;
  uint32_t value;
  std::string little, big;  // hex bytes
};

std::vector<Case> python_cases() {
  recomp::testing::TempDir dir;
  recomp::testing::must_run(dir.path(), recomp::testing::python() + " " +
                                            recomp::testing::quoted(recomp::testing::source_file(
                                                "engine/utilities/byteorder/tests/byteorder_cases.py")) +
                                            " cases.txt");
  std::ifstream in(dir / "cases.txt");
  std::vector<Case> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Case k;
    std::string value;
    words >> k.kind >> value >> k.little >> k.big;
    k.value = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    out.push_back(k);
  }
  return out;
}

std::string hex(const void* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<const uint8_t*>(bytes)[i];
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}
std::string bytes16(uint32_t eax) {
  const auto v = static_cast<uint16_t>(eax);
  return hex(&v, 2);
}
std::string bytes32(uint32_t v) { return hex(&v, 4); }
// A result of the x87 stack as the caller stores it.
std::string bytes_float(double d) {
  const auto f = static_cast<float>(d);
  return hex(&f, 4);
}

class EngineByteOrder : public ::testing::Test {
 protected:
  EngineByteOrder() { g.call_c(kInitByteOrder); }

  // A 16-bit routine's AX; the upper half of EAX starts as garbage.
  uint32_t ax(uint32_t routine, uint32_t argument) {
    g.c.eax = 0xA5A50000u;
    g.call_c(routine, argument);
    return g.c.eax;
  }

  EngineGuest g;
};

TEST_F(EngineByteOrder, WrappersAndConversionsMatchPythonsPacking) {
  const std::vector<Case> cases = python_cases();
  ASSERT_EQ(cases.size(), 20u);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind + " " + std::to_string(k.value));
    if (k.kind == "u16") {
      EXPECT_EQ(bytes16(ax(kToLittleEndian16, k.value)), k.little);
      EXPECT_EQ(bytes16(ax(kToLittleEndian16Alt, k.value)), k.little);
      EXPECT_EQ(bytes16(ax(kToBigEndian16, k.value)), k.big);
      EXPECT_EQ(bytes16(ax(kKeepBytes16Routine, k.value)), k.little);
      EXPECT_EQ(bytes16(ax(kSwapBytes16Routine, k.value)), k.big);
      // The word form ignores the upper half of its argument.
      EXPECT_EQ(bytes16(ax(kSwapBytes16WordRoutine, 0xABCD0000u | k.value)), k.big);
    } else if (k.kind == "u32") {
      EXPECT_EQ(bytes32(g.call_c<uint32_t>(kToLittleEndian32, k.value)), k.little);
      EXPECT_EQ(bytes32(g.call_c<uint32_t>(kKeepBytes32Routine, k.value)), k.little);
      EXPECT_EQ(bytes32(g.call_c<uint32_t>(kSwapBytes32Routine, k.value)), k.big);
    } else if (k.kind == "f32") {
      EXPECT_EQ(bytes_float(g.call_c<double>(kToLittleEndianFloat, k.value)), k.little);
      EXPECT_EQ(bytes_float(g.call_c<double>(kKeepBytesFloatRoutine, k.value)), k.little);
      // The pattern is reversed, not the value.
      EXPECT_EQ(bytes_float(g.call_c<double>(kSwapBytesFloatRoutine, k.value)), k.big);
    } else {
      ASSERT_EQ(k.kind, "htons");
      EXPECT_EQ(bytes16(ax(kToBigEndian16, k.value)), k.little);
      EXPECT_EQ(static_cast<uint16_t>(ax(kToBigEndian16, 27960)), 0x386Du);
    }
  }
}

TEST_F(EngineByteOrder, SixteenBitResultsChangeOnlyWhatTheirRoutineChanges) {
  // KeepBytes16 behind the little-endian wrappers leaves the upper half of EAX; the swap clears it.
  EXPECT_EQ(ax(kToLittleEndian16, 0xFFFF1234u), 0xA5A51234u);
  EXPECT_EQ(ax(kToLittleEndian16Alt, 0x1234u), 0xA5A51234u);
  EXPECT_EQ(ax(kToBigEndian16, 0x1234u), 0x3412u);
  EXPECT_EQ(ax(kSwapBytes16WordRoutine, 0xABCD1234u), 0x3412u);
}

TEST_F(EngineByteOrder, EveryWrapperAppliedTwiceGivesItsValueBack) {
  for (uint32_t v : {0u, 1u, 0x1234u, 0xFF00u, 0xFFFFu}) {
    for (uint32_t wrapper : {kToLittleEndian16, kToLittleEndian16Alt, kToBigEndian16})
      EXPECT_EQ(static_cast<uint16_t>(ax(wrapper, ax(wrapper, v))), v) << std::hex << wrapper << " " << v;
  }
  for (uint32_t v : {0u, 0x12345678u, 0x80000000u})
    EXPECT_EQ(g.call_c<uint32_t>(kToLittleEndian32, g.call_c<uint32_t>(kToLittleEndian32, v)), v);
  for (float f : {1.0f, -0.0f, 1e-45f, -3.5f}) {
    const double once = g.call_c<double>(kToLittleEndianFloat, f);
    const double twice = g.call_c<double>(kToLittleEndianFloat, static_cast<float>(once));
    EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(twice)), std::bit_cast<uint32_t>(f));
  }
}

TEST_F(EngineByteOrder, TheTableHoldsTheLittleEndianColumnAndASecondInitChangesNothing) {
  EXPECT_EQ(g.word(kHostIsBigEndian), 0);
  std::vector<uint8_t> after_first(36);
  std::memcpy(after_first.data(), guest_span(g.c, kByteOrderTable, 32), 32);
  std::memcpy(after_first.data() + 32, guest_span(g.c, kHostIsBigEndian, 4), 4);
  g.call_c(kInitByteOrder);
  std::vector<uint8_t> after_second(36);
  std::memcpy(after_second.data(), guest_span(g.c, kByteOrderTable, 32), 32);
  std::memcpy(after_second.data() + 32, guest_span(g.c, kHostIsBigEndian, 4), 4);
  EXPECT_EQ(after_first, after_second);

  // Slot by slot, the word called by address is the routine of the little-endian column.
  const uint32_t expected[8] = {kKeepBytesFloatRoutine, kSwapBytes16WordRoutine, kSwapBytesFloatRoutine,
                                kKeepBytes32Routine,    kKeepBytes16Routine,     kKeepBytes16Routine,
                                kSwapBytes16Routine,    kSwapBytes32Routine};
  for (uint32_t slot = 0; slot < 8; ++slot) {
    const uint32_t word = static_cast<uint32_t>(g.word(kByteOrderTable + 4 * slot));
    EXPECT_EQ(word, expected[slot]) << slot;
  }
  const auto slot_word = [&](uint32_t slot) { return static_cast<uint32_t>(g.word(kByteOrderTable + 4 * slot)); };
  EXPECT_EQ(bytes_float(g.call_c<double>(slot_word(0), 0x3F800000u)), "0000803f");
  EXPECT_EQ(static_cast<uint16_t>(ax(slot_word(1), 0xABCD1234u)), 0x3412u);
  EXPECT_EQ(bytes_float(g.call_c<double>(slot_word(2), 0x3F800000u)), "3f800000");
  EXPECT_EQ(g.call_c<uint32_t>(slot_word(3), 0x12345678u), 0x12345678u);
  EXPECT_EQ(ax(slot_word(4), 0x1234u), 0xA5A51234u);
  EXPECT_EQ(ax(slot_word(5), 0x1234u), 0xA5A51234u);
  EXPECT_EQ(ax(slot_word(6), 0x1234u), 0x3412u);
  EXPECT_EQ(g.call_c<uint32_t>(slot_word(7), 0x12345678u), 0x78563412u);
}

}  // namespace
}  // namespace recomp::engine::testing
