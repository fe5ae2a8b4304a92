// Tests of the message buffer's natives at their engine addresses (or, without one, through their
// direct entries) on the engine's fixture.
#include "engine/utilities/message/message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kInit = 0x439310;
constexpr uint32_t kBeginReading = 0x439340;
constexpr uint32_t kReadBits = 0x439520;
constexpr uint32_t kWriteByte = 0x4395e0;
constexpr uint32_t kWriteShort = 0x439600;
constexpr uint32_t kWriteLong = 0x439620;
constexpr uint32_t kWriteString = 0x439660;
constexpr uint32_t kReadByte = 0x439720;
constexpr uint32_t kReadShort = 0x439750;
constexpr uint32_t kReadLong = 0x439780;
constexpr uint32_t kReadString = 0x4397e0;
constexpr uint32_t kReadLine = 0x439840;
constexpr uint32_t kReadData = 0x4398a0;

using M = MessageBuffer;

class Messages : public EngineGuest {
 public:
  uint32_t msg = 0, data = 0;

  // A fresh message over max_size bytes that hold fill.
  void make(int32_t max_size, uint8_t fill = 0x77) {
    data = alloc(static_cast<uint32_t>(max_size));
    std::memset(guest_span(c, data, static_cast<uint32_t>(max_size)), fill, static_cast<uint32_t>(max_size));
    msg = alloc(M::kSize);
    std::memset(guest_span(c, msg, M::kSize), 0xAA, M::kSize);
    call_c(kInit, msg, data, max_size);
  }
  int32_t field(uint32_t offset) { return word(msg + offset); }
  void set(uint32_t offset, int32_t value) { w32(c, msg + offset, static_cast<uint32_t>(value)); }
  std::vector<uint8_t> bytes(uint32_t from, uint32_t n) {
    const uint8_t* p = guest_span(c, data + from, n);
    return {p, p + n};
  }
  void write_bits(int32_t value, int32_t count) { recomp::call_c<void, kWriteMessageBits>(c, msg, value, count); }
  void write_data(const std::string& block) {
    recomp::call_c<void, kWriteMessageData>(c, msg, put_text(block), static_cast<int32_t>(block.size()));
  }
  void begin() { call_c(kBeginReading, msg); }
  int32_t read_bits(int32_t count) { return call_c<int32_t>(kReadBits, msg, count); }
};

TEST(MessageBuffer, InitClearsTheWholeRecord) {
  Messages g;
  g.make(100);
  EXPECT_EQ(g.field(M::kAllowOverflow), 0);
  EXPECT_EQ(g.field(M::kOverflowed), 0);
  EXPECT_EQ(static_cast<uint32_t>(g.field(M::kData)), g.data);
  EXPECT_EQ(g.field(M::kMaxSize), 100);
  EXPECT_EQ(g.field(M::kCurSize), 0);
  EXPECT_EQ(g.field(M::kReadCount), 0);
  EXPECT_EQ(g.field(M::kBit), 0);
}

TEST(MessageBuffer, ValuesGoInLowestBitFirst) {
  const struct {
    const char* name;
    std::function<void(Messages&)> write;
    std::vector<uint8_t> bytes;
    int32_t bit;
  } cases[] = {
      {"5 in 3 bits, 1 in 1",
       [](Messages& g) {
         g.write_bits(5, 3);
         g.write_bits(1, 1);
       },
       {0x0D},
       4},
      {"-2 in -4 bits", [](Messages& g) { g.write_bits(-2, -4); }, {0x0E}, 4},
      {"byte 0x1FF", [](Messages& g) { g.call_c(kWriteByte, g.msg, 0x1FF); }, {0xFF}, 0},
      {"short 0x12345", [](Messages& g) { g.call_c(kWriteShort, g.msg, 0x12345); }, {0x45, 0x23}, 0},
      {"long -2", [](Messages& g) { g.call_c(kWriteLong, g.msg, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}, 0},
      {"one bit, then a long",
       [](Messages& g) {
         g.write_bits(1, 1);
         g.call_c(kWriteLong, g.msg, 0x80000001u);
       },
       {0x03, 0x00, 0x00, 0x00, 0x01},
       1},
      {"float bits of a signalling NaN",
       [](Messages& g) { recomp::call_c<void, kWriteMessageFloat>(g.c, g.msg, 0x7F800001u); },
       {0x01, 0x00, 0x80, 0x7F},
       0},
  };
  for (const auto& k : cases) {
    Messages g;
    g.make(16);
    k.write(g);
    const auto n = static_cast<uint32_t>(k.bytes.size());
    EXPECT_EQ(g.bytes(0, n), k.bytes) << k.name;
    EXPECT_EQ(g.field(M::kCurSize), static_cast<int32_t>(n)) << k.name;
    EXPECT_EQ(g.field(M::kBit), k.bit) << k.name;
    EXPECT_EQ(g.bytes(n, 1)[0], 0x77) << k.name;
  }
}

TEST(MessageBuffer, SignedAndUnsignedReadsOfTheSameBits) {
  Messages g;
  g.make(16);
  g.write_bits(-2, -4);
  g.begin();
  EXPECT_EQ(g.read_bits(-4), -2);
  g.begin();
  EXPECT_EQ(g.read_bits(4), 14);
  EXPECT_EQ(g.field(M::kReadCount), 1);
  EXPECT_EQ(g.field(M::kBit), 4);
}

TEST(MessageBuffer, ABlockAfterAPartlyUsedByteSkipsOneByte) {
  Messages g;
  g.make(16);
  g.write_bits(5, 3);
  g.write_data("\xAB\xCD");
  EXPECT_EQ(g.field(M::kCurSize), 4);
  EXPECT_EQ(g.bytes(0, 4), (std::vector<uint8_t>{0x05, 0x77, 0xAB, 0xCD}));
  g.begin();
  EXPECT_EQ(g.read_bits(3), 5);
  const uint32_t out = g.alloc(2);
  g.call_c(kReadData, g.msg, out, 2);
  EXPECT_EQ(r8(g.c, out), 0xAB);
  EXPECT_EQ(r8(g.c, out + 1), 0xCD);
  EXPECT_EQ(g.field(M::kReadCount), 4);
}

TEST(MessageBuffer, ReadersCheckWhatIsLeftBeforeConsumingAnything) {
  Messages g;
  g.make(8);
  g.write_data("\x11\xFE\xFF");
  g.begin();
  g.set(M::kCurSize, 2);
  g.set(M::kReadCount, 1);
  EXPECT_EQ(g.call_c<int32_t>(kReadShort, g.msg), -1);
  EXPECT_EQ(g.field(M::kReadCount), 1);
  EXPECT_EQ(g.call_c<int32_t>(kReadByte, g.msg), 0xFE);
  EXPECT_EQ(g.call_c<int32_t>(kReadByte, g.msg), -1);
  EXPECT_EQ(g.call_c<int32_t>(kReadLong, g.msg), -1);
  EXPECT_EQ((recomp::call_c<double, kReadMessageFloat>(g.c, g.msg)), -1.0);  // the supplied constant
  EXPECT_EQ(g.field(M::kReadCount), 2);
  // Each missing byte of a block read stores the low byte of -1.
  const uint32_t out = g.alloc(2);
  g.call_c(kReadData, g.msg, out, 2);
  EXPECT_EQ(r16(g.c, out), 0xFFFF);

  g.set(M::kCurSize, 3);
  g.set(M::kReadCount, 1);
  EXPECT_EQ(g.call_c<int32_t>(kReadShort, g.msg), -2);  // sign-extended
}

TEST(MessageBuffer, FloatsRoundTripThroughTheirBits) {
  Messages g;
  g.make(8);
  recomp::call_c<void, kWriteMessageFloat>(g.c, g.msg, 0x3FC00000u);  // 1.5
  g.begin();
  EXPECT_EQ((recomp::call_c<double, kReadMessageFloat>(g.c, g.msg)), 1.5);
}

TEST(MessageBuffer, BitsAtOrPastTheBufferReadAsZero) {
  Messages g;
  g.make(2, 0xFF);
  g.set(M::kCurSize, 2);
  g.set(M::kReadCount, 1);
  EXPECT_EQ(g.read_bits(16), 0xFF);  // byte 1, then nothing past max_size
  EXPECT_EQ(g.read_bits(8), 0);
  EXPECT_EQ(g.field(M::kReadCount), 4);
}

TEST(MessageBuffer, StringsAreByteAlignedWithHighBytesAndPercentsMasked) {
  Messages g;
  g.make(64);
  g.write_bits(1, 3);
  g.call_c(kWriteString, g.msg, g.put_text("a%b\xC8"));
  EXPECT_EQ(g.bytes(2, 5), (std::vector<uint8_t>{'a', '%', 'b', '.', 0}));
  g.call_c(kWriteString, g.msg, 0u);
  EXPECT_EQ(g.field(M::kCurSize), 8);
  EXPECT_EQ(g.bytes(7, 1)[0], 0);

  g.begin();
  EXPECT_EQ(g.read_bits(3), 1);
  const uint32_t text = g.call_c<uint32_t>(kReadString, g.msg);
  EXPECT_EQ(text, kMessageStringBuffer);
  EXPECT_EQ(g.text_at(text), "a.b.");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kReadString, g.msg)), "");
  EXPECT_EQ(g.field(M::kReadCount), 8);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kReadString, g.msg)), "");  // past the end: what was read
}

TEST(MessageBuffer, StringLengthLimits) {
  const std::string longest(1023, 'x');
  Messages g;
  g.make(4096);
  g.call_c(kWriteString, g.msg, g.put_text(longest));
  EXPECT_EQ(g.field(M::kCurSize), 1024);
  g.call_c(kWriteString, g.msg, g.put_text(longest + "y"));  // refused: one zero byte instead
  EXPECT_EQ(g.field(M::kCurSize), 1025);
  EXPECT_EQ(g.bytes(1024, 1)[0], 0);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{g.supplied_text(Supplied::MessageLongString)});

  g.begin();
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kReadString, g.msg)), longest);
  EXPECT_EQ(g.field(M::kReadCount), 1023);  // the terminator stays unread
  EXPECT_EQ(g.call_c<int32_t>(kReadByte, g.msg), 0);

  // A longer string arriving is cut at 1,023 characters; the rest stays in the message.
  g.make(4096);
  g.write_data(longest + "yz");
  g.begin();
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kReadString, g.msg)), longest);
  EXPECT_EQ(g.call_c<int32_t>(kReadByte, g.msg), 'y');
}

TEST(MessageBuffer, LinesStopAtALineFeedInABufferOfTheirOwn) {
  Messages g;
  g.make(32);
  g.write_data(std::string("one\ntw%o", 8) + '\0');
  g.begin();
  const uint32_t first = g.call_c<uint32_t>(kReadLine, g.msg);
  EXPECT_EQ(first, g.supplied(Supplied::MessageLineBuffer));
  EXPECT_EQ(g.text_at(first), "one");
  EXPECT_EQ(g.field(M::kReadCount), 4);  // the line feed is consumed
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kReadLine, g.msg)), "tw.o");
}

TEST(MessageBuffer, OverflowOfBitsAndBlocks) {
  Messages g;
  // Fewer than four free bytes: nothing written, nothing cleared, nothing printed.
  g.make(10);
  g.set(M::kCurSize, 7);
  g.write_bits(1, 1);
  EXPECT_EQ(g.field(M::kOverflowed), 1);
  EXPECT_EQ(g.field(M::kCurSize), 7);
  EXPECT_EQ(g.bytes(7, 1)[0], 0x77);
  // The room is checked before the count.
  g.write_bits(1, 0);

  // Allowed: the message restarts at 0 with the block, and says so.
  g.make(8);
  g.set(M::kAllowOverflow, 1);
  g.set(M::kCurSize, 6);
  g.write_data("WXYZ");
  EXPECT_EQ(g.field(M::kCurSize), 4);
  EXPECT_EQ(g.field(M::kOverflowed), 1);
  EXPECT_EQ(g.bytes(0, 4), (std::vector<uint8_t>{'W', 'X', 'Y', 'Z'}));
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{g.supplied_text(Supplied::MessageOverflowWarning)});

  const Reported longer = g.report_of([&] { g.write_data("123456789"); });
  EXPECT_EQ(longer.code, 0);
  EXPECT_EQ(longer.text, "WriteMessageData: 9 bytes are more than the whole message");

  g.set(M::kAllowOverflow, 0);
  const Reported full = g.report_of([&] { g.write_data("12345"); });
  EXPECT_EQ(full.code, 0);
  EXPECT_EQ(full.text, g.supplied_text(Supplied::MessageOverflow));

  // A negative length copies nothing.
  g.make(8);
  g.write_bits(1, 8);
  const uint32_t source = g.put_text("ABCD");
  EXPECT_EQ(g.trace_of([&] { recomp::call_c<void, kWriteMessageData>(g.c, g.msg, source, int32_t{-1}); }),
            "  vorn2.exe: WriteMessageData: negative length -1, nothing copied\n");
  EXPECT_EQ(g.bytes(0, 8), (std::vector<uint8_t>{1, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}));
}

TEST(MessageBuffer, BadBitCountsAbandonTheFrame) {
  for (int32_t count : {0, -32, 33}) {
    Messages g;
    g.make(16);
    const Reported r = g.report_of([&] { g.write_bits(1, count); });
    EXPECT_EQ(r.code, 1) << count;
    EXPECT_EQ(r.text, "WriteMessageBits: bad bit count " + std::to_string(count));
    EXPECT_EQ(g.field(M::kCurSize), 0) << count;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
