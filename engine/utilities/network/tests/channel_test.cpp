// The network channel: packet layout, fragments, sequence checks, reassembly bounds, the scrambler
// and a conversation of two channels over the loopback queues.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/utilities/network/tests/net_guest.h"

namespace recomp::engine::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Ch = NetChannel;

struct Channels : NetGuest {
  uint32_t client = alloc(Ch::kSize);  // side 0
  uint32_t server = alloc(Ch::kSize);  // side 1
  Channels() {
    const uint32_t loopback = address(kAddressLoopback);
    recomp::call_c<void, kInitNetChannel>(c, 0, client, address_from(loopback), 7);
    recomp::call_c<void, kInitNetChannel>(c, 1, server, address_from(loopback), 7);
  }
  void send(uint32_t channel, const Bytes& message) {
    recomp::call_c<void, kSendOnNetChannel>(c, channel, static_cast<int32_t>(message.size()), bytes_at(message));
  }
  // The packets waiting for side, unscrambled.
  std::vector<Bytes> plain_packets(int32_t side) {
    std::vector<Bytes> out;
    for (const Bytes& p : drain(side)) {
      const uint32_t msg = message(1400);
      fill(msg, p);
      recomp::call_c<void, kUnscramblePacket>(c, msg);
      out.push_back(contents(msg));
    }
    return out;
  }
  int32_t accept(uint32_t channel, uint32_t msg, const Bytes& packet) {
    fill(msg, packet);
    return recomp::call_c<int32_t, kAcceptNetChannelPacket>(c, channel, msg);
  }
};

uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

TEST(NetChannel, InitSetsTheRecord) {
  Channels g;
  std::memset(guest_span(g.c, g.client, Ch::kSize), 0xAA, Ch::kSize);
  const uint32_t to = g.address(kAddressIp, {1, 2, 3, 4}, 99);
  call_c<void, kInitNetChannel>(g.c, 0, g.client, address_from(to), 321);
  EXPECT_EQ(g.word(g.client + Ch::kChannelPort), 321);
  EXPECT_EQ(g.word(g.client + Ch::kIncomingSequence), 0);
  EXPECT_EQ(g.word(g.client + Ch::kOutgoingSequence), 1);
  EXPECT_EQ(std::memcmp(guest_span(g.c, g.client + Ch::kRemoteAddress, A::kSize), guest_span(g.c, to, A::kSize),
                        A::kSize),
            0);
  EXPECT_EQ(r8(g.c, g.client + Ch::kSize - 1), 0);
}

TEST(NetChannel, VariablesCreatedWithThePortText) {
  Channels g;
  const uint32_t port = r32(g.c, kChannelPortVariable);
  ASSERT_NE(port, 0u);
  EXPECT_EQ(g.word(port + 32), 0x2345);  // the low 16 bits of the start value
  EXPECT_EQ(g.word(port + 16), 16);
  EXPECT_EQ(g.word(r32(g.c, kPacketTraceVariable) + 16), 256);
  EXPECT_EQ(g.word(r32(g.c, kDropTraceVariable) + 32), 0);
}

TEST(NetChannel, PacketsAndFragments) {
  const struct {
    const char* name;
    int32_t side;
    size_t length;
    std::vector<size_t> sizes;  // packet sizes
    std::vector<uint32_t> pieces;  // empty for one unfragmented packet
  } cases[] = {
      {"1,299 from side 0", 0, 1299, {1305}, {}},
      {"1,299 from side 1", 1, 1299, {1303}, {}},
      {"0 from side 0", 0, 0, {6}, {}},
      {"1,300 ends with an empty fragment", 0, 1300, {1312, 12}, {1300, 0}},
      {"2,601 from side 1", 1, 2601, {1310, 1310, 11}, {1300, 1300, 1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Channels g;
    const uint32_t channel = k.side == 0 ? g.client : g.server;
    Bytes message(k.length);
    for (size_t i = 0; i < k.length; ++i) message[i] = static_cast<uint8_t>(i * 7);
    g.send(channel, message);
    const auto packets = g.plain_packets(k.side ^ 1);
    ASSERT_EQ(packets.size(), k.sizes.size());
    EXPECT_EQ(g.word(channel + Ch::kOutgoingSequence), 2);
    Bytes joined;
    for (size_t p = 0; p < packets.size(); ++p) {
      const Bytes& b = packets[p];
      EXPECT_EQ(b.size(), k.sizes[p]);
      size_t at = 4;
      if (k.side == 0) {
        EXPECT_EQ(le16(b, 4), 0x2345u);  // the channel-port variable
        at = 6;
      }
      if (k.pieces.empty()) {
        EXPECT_EQ(le32(b, 0), 1u);
      } else {
        EXPECT_EQ(le32(b, 0), 0x80000001u);
        EXPECT_EQ(le32(b, at), 1300u * p);
        EXPECT_EQ(le16(b, at + 4), k.pieces[p]);
        at += 6;
      }
      joined.insert(joined.end(), b.begin() + static_cast<long>(at), b.end());
    }
    EXPECT_EQ(joined, message);
  }
}

// Fragments of a 2,601-byte message from the server, as the client receives them.
struct Fragments : Channels {
  std::vector<Bytes> packets;
  uint32_t msg = message(49152);
  Fragments() {
    send(server, Bytes(2601, 0x3C));
    packets = drain(0);
  }
};

TEST(NetChannel, ReassemblyAnswersOnTheLastFragment) {
  Fragments g;
  ASSERT_EQ(g.packets.size(), 3u);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[0]), 0);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[1]), 0);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[2]), 1);
  const Bytes got = g.contents(g.msg);
  ASSERT_EQ(got.size(), 2605u);
  EXPECT_EQ(le32(got, 0), 1u);
  EXPECT_EQ(Bytes(got.begin() + 4, got.end()), Bytes(2601, 0x3C));
  EXPECT_EQ(g.word(g.msg + M::kReadCount), 4);
  EXPECT_EQ(g.word(g.client + Ch::kIncomingSequence), 0);
  // The next message: one number after the put-together one, which did not move the sequence.
  g.send(g.server, {1, 2});
  EXPECT_EQ(g.accept(g.client, g.msg, g.drain(0).at(0)), 1);
  EXPECT_EQ(g.word(g.client + Ch::kDropped), 1);
}

TEST(NetChannel, LostMiddleFragmentRefusesTheRest) {
  Fragments g;
  g.set_variable(kDropTraceVariable, 1);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[0]), 0);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[2]), 0);
  EXPECT_EQ(g.accept(g.client, g.msg, g.packets[2]), 0);
  EXPECT_EQ(g.printed_on(kConsole).size(), 2u);
  EXPECT_EQ(g.word(g.client + Ch::kFragmentLength), 1300);
}

TEST(NetChannel, SequenceChecks) {
  Channels g;
  const uint32_t msg = g.message(1400);
  for (int n = 0; n < 5; ++n) g.send(g.server, {static_cast<uint8_t>(n)});
  const auto packets = g.drain(0);  // sequences 1 to 5
  EXPECT_EQ(g.accept(g.client, msg, packets[0]), 1);
  EXPECT_EQ(g.word(g.client + Ch::kDropped), 0);
  EXPECT_EQ(g.word(msg + M::kReadCount), 4);  // from side 1: no channel port
  EXPECT_EQ(g.accept(g.client, msg, packets[0]), 0);  // repeated
  EXPECT_EQ(g.accept(g.client, msg, packets[4]), 1);  // skips three
  EXPECT_EQ(g.word(g.client + Ch::kDropped), 3);
  EXPECT_EQ(g.accept(g.client, msg, packets[2]), 0);  // old
  EXPECT_EQ(g.word(g.client + Ch::kIncomingSequence), 5);
  EXPECT_TRUE(g.printed_on(kConsole).empty());  // no trace asked for
}

TEST(NetChannel, ReassemblyNeverWritesPastTheMessage) {
  // A put-together message needs 4 bytes more than its length.
  for (int32_t extra : {4, 3, 2, 1, 0}) {
    SCOPED_TRACE(extra);
    Channels g;
    const int32_t length = 1500;
    const int32_t max_size = length + extra;
    g.send(g.server, Bytes(static_cast<size_t>(length), 0x11));
    const auto packets = g.drain(0);
    const uint32_t data = g.alloc(static_cast<uint32_t>(max_size) + 4);
    w32(g.c, data + static_cast<uint32_t>(max_size), 0xC0FFEE11u);  // guard word
    const uint32_t msg = g.alloc(M::kSize);
    call_c<void, kInitMessageBuffer>(g.c, msg, data, max_size);
    EXPECT_EQ(g.accept(g.client, msg, packets[0]), 0);
    const int32_t last = g.accept(g.client, msg, packets[1]);
    EXPECT_EQ(last, extra == 4 ? 1 : 0);
    EXPECT_EQ(r32(g.c, data + static_cast<uint32_t>(max_size)), 0xC0FFEE11u);
    if (extra < 4) {
      EXPECT_EQ(g.printed_on(kConsole).size(), 1u);  // printed without a trace variable
    }
  }
}

TEST(NetScrambler, ShortPackets) {
  NetGuest g;
  const uint32_t msg = g.message(1400);
  const Bytes six{1, 2, 3, 4, 5, 6};
  g.fill(msg, six);
  call_c<void, kScramblePacket>(g.c, msg);
  EXPECT_EQ(g.contents(msg), six);
  const Bytes seven{1, 2, 3, 4, 5, 6, 7};
  int changed = 0;
  for (uint8_t first = 0; first < 32; ++first) {
    Bytes p = seven;
    p[0] = first;
    g.fill(msg, p);
    call_c<void, kScramblePacket>(g.c, msg);
    const Bytes out = g.contents(msg);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Bytes(p.begin(), p.begin() + 6));
    changed += out[6] != 7;
  }
  EXPECT_GT(changed, 16);
}

TEST(NetScrambler, RoundTripAndTooLong) {
  NetGuest g;
  std::mt19937 random(5);
  const uint32_t msg = g.message(2000);
  for (int n = 0; n < 200; ++n) {
    const size_t size = n == 0 ? 7 : n == 1 ? 1400 : 7 + random() % 1394;
    Bytes p(size);
    for (auto& b : p) b = static_cast<uint8_t>(random());
    g.fill(msg, p);
    call_c<void, kScramblePacket>(g.c, msg);
    if (size > 40) {
      EXPECT_NE(g.contents(msg), p);
    }
    call_c<void, kUnscramblePacket>(g.c, msg);
    ASSERT_EQ(g.contents(msg), p) << size;
  }
  g.fill(msg, Bytes(1401, 0));
  const auto report = g.report_of([&] { call_c<void, kScramblePacket>(g.c, msg); });
  EXPECT_NE(report.code, 0);  // abandons the frame, does not end the process
  EXPECT_NE(report.text.find("1401"), std::string::npos);
}

TEST(NetChannel, LoopbackConversation) {
  Channels g;
  std::mt19937 random(11);
  const uint32_t client_in = g.message(49152);
  const uint32_t server_in = g.message(49152);
  const uint32_t from = g.alloc(A::kSize);
  for (int n = 0; n < 500; ++n) {
    const bool to_server = random() % 2 == 0;
    const size_t length = random() % 8 == 0 ? random() % 49149 : random() % 3000;
    Bytes message(length);
    for (auto& b : message) b = static_cast<uint8_t>(random());
    const uint32_t sender = to_server ? g.client : g.server;
    const uint32_t receiver = to_server ? g.server : g.client;
    const uint32_t in = to_server ? server_in : client_in;
    g.send(sender, message);
    int accepted = 0;
    while (call_c<int32_t, kGetLoopbackPacket>(g.c, to_server ? 1 : 0, from, in) == 1) {
      if (call_c<int32_t, kAcceptNetChannelPacket>(g.c, receiver, in) != 1) continue;
      ++accepted;
      const Bytes got = g.contents(in);
      const int32_t read = g.word(in + M::kReadCount);
      ASSERT_EQ(Bytes(got.begin() + read, got.end()), message) << n;
    }
    ASSERT_EQ(accepted, 1) << n;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
