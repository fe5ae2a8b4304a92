// Addresses, their text forms, packets to an address, the loopback queues and connectionless texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/utilities/network/tests/net_guest.h"

namespace recomp::engine::testing {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(NetAddresses, ComparisonsWithAndWithoutThePort) {
  const struct {
    const char* name;
    int32_t type_a, type_b;
    uint16_t port_a, port_b;
    Bytes ip_b;
    int32_t with_port, without_port;
    bool message;
  } cases[] = {
      {"same peer", kAddressIp, kAddressIp, 27960, 27960, {1, 2, 3, 4}, 1, 1, false},
      {"port only differs", kAddressIp, kAddressIp, 27960, 27961, {1, 2, 3, 4}, 0, 1, false},
      {"host differs", kAddressIp, kAddressIp, 27960, 27960, {1, 2, 3, 5}, 0, 0, false},
      {"types differ", kAddressIp, kAddressIpx, 27960, 27960, {1, 2, 3, 4}, 0, 0, false},
      {"loopback, other bytes differ", kAddressLoopback, kAddressLoopback, 1, 2, {9, 9, 9, 9}, 1, 1, false},
      {"ipx port only differs", kAddressIpx, kAddressIpx, 1, 2, {1, 2, 3, 4}, 0, 1, false},
      {"ip broadcast", kAddressIpBroadcast, kAddressIpBroadcast, 1, 1, {1, 2, 3, 4}, 0, 0, true},
      {"ipx broadcast", kAddressIpxBroadcast, kAddressIpxBroadcast, 1, 1, {1, 2, 3, 4}, 0, 0, true},
      {"no transport", kAddressNoTransport, kAddressNoTransport, 0, 0, {}, 0, 0, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    NetGuest g;
    const uint32_t a = g.address(k.type_a, k.ip_b.empty() ? Bytes{} : Bytes{1, 2, 3, 4}, k.port_a, {7, 7, 7, 7, 7});
    const uint32_t b = g.address(k.type_b, k.ip_b, k.port_b, {7, 7, 7, 7, 7});
    EXPECT_EQ((call_c<int32_t, kCompareNetAddresses>(g.c, address_from(a), address_from(b))), k.with_port);
    EXPECT_EQ((call_c<int32_t, kCompareNetAddressBases>(g.c, address_from(a), address_from(b))), k.without_port);
    const auto printed = g.printed_on(kConsole);
    EXPECT_EQ(printed.size(), k.message ? 2u : 0u);
    EXPECT_EQ((call_c<int32_t, kIsLoopbackNetAddress>(g.c, address_from(a))), k.type_a == kAddressLoopback ? 1 : 0);
  }
}

TEST(NetAddresses, TextForms) {
  const struct {
    const char* name;
    int32_t type;
    Bytes ip;
    uint16_t port;
    Bytes ipx;
    std::string text;
  } cases[] = {
      {"ip", kAddressIp, {10, 1, 2, 255}, 27960, {}, "10.1.2.255:27960"},
      {"port 65535 passed as -1", kAddressIp, {1, 2, 3, 4}, 65535, {}, "1.2.3.4:-1"},
      {"loopback", kAddressLoopback, {1, 2, 3, 4}, 5, {}, "loopback"},
      {"no transport", kAddressNoTransport, {}, 0, {}, "no transport"},
      {"ipx", kAddressIpx, {}, 300, {1, 2, 3, 4, 0xa, 0xb, 0xc, 0xd, 0xe, 0xff}, "01020304:0a0b0c0d0eff:300"},
      {"invalid uses the ipx form", kAddressInvalid, {}, 1, {}, "00000000:000000000000:1"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    NetGuest g;
    const uint32_t a = g.address(k.type, k.ip, k.port, k.ipx);
    const uint32_t text = call_c<uint32_t, kFormatNetAddress>(g.c, address_from(a));
    EXPECT_EQ(text, kNetAddressTextBuffer);
    EXPECT_EQ(g.text_at(text), k.text);
  }
}

TEST(NetAddresses, Parsing) {
  const struct {
    const char* text;
    int32_t result, type;
    Bytes ip;
    uint16_t port;
  } cases[] = {
      {"localhost", 1, kAddressLoopback, {0, 0, 0, 0}, 0},
      {"LOCALHOST", 1, kAddressIp, {127, 0, 0, 1}, 27960},
      {"127.0.0.1:27961", 1, kAddressIp, {127, 0, 0, 1}, 27961},
      {"10.1.2.3", 1, kAddressIp, {10, 1, 2, 3}, 27960},
      {"1.2.3.4:70000", 1, kAddressIp, {1, 2, 3, 4}, 4464},
      {"x:abc", 1, kAddressIp, {5, 6, 7, 8}, 0},
      {"255.255.255.255", 0, kAddressInvalid, {255, 255, 255, 255}, 0},
      {"no.such.host:5", 0, kAddressInvalid, {0xAA, 0xAA, 0xAA, 0xAA}, 0xAAAA},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    NetGuest g;
    const uint32_t out = g.alloc(A::kSize);
    std::memset(guest_span(g.c, out, A::kSize), 0xAA, A::kSize);
    EXPECT_EQ((call_c<int32_t, kParseNetAddress>(g.c, g.put_text(k.text), out)), k.result);
    EXPECT_EQ(g.word(out + A::kType), k.type);
    EXPECT_EQ(Bytes(guest_span(g.c, out + A::kIp, 4), guest_span(g.c, out + A::kIp, 4) + 4), k.ip);
    if (k.result == 1) {
      EXPECT_EQ(ntohs(r16(g.c, out + A::kPort)), k.port);
    }
  }
}

TEST(NetAddresses, FormattedAddressParsesBack) {
  NetGuest g;
  const uint32_t a = g.address(kAddressIp, {192, 168, 7, 9}, 1234);
  const uint32_t text = call_c<uint32_t, kFormatNetAddress>(g.c, address_from(a));
  const uint32_t back = g.alloc(A::kSize);
  ASSERT_EQ((call_c<int32_t, kParseNetAddress>(g.c, text, back)), 1);
  EXPECT_EQ((call_c<int32_t, kCompareNetAddresses>(g.c, address_from(a), address_from(back))), 1);
}

TEST(NetPackets, TransmitGoesByTheAddressType) {
  NetGuest g;
  const uint32_t data = g.bytes_at({1, 2, 3, 4, 5});
  for (int32_t type : {kAddressNoTransport, kAddressInvalid, kAddressLoopback, kAddressIp, kAddressIpxBroadcast})
    call_c<void, kTransmitPacket>(g.c, 0, 5, data, address_from(g.address(type, {9, 8, 7, 6}, 80)));
  ASSERT_EQ(g.platform_sent.size(), 2u);
  EXPECT_EQ(g.platform_sent[0].bytes, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(g.platform_sent[0].to[0], kAddressIp);
  EXPECT_EQ(g.platform_sent[0].to[4], 9);
  EXPECT_EQ(g.platform_sent[1].to[0], kAddressIpxBroadcast);
  EXPECT_EQ(g.drain(1), std::vector<Bytes>{(Bytes{1, 2, 3, 4, 5})});  // side 0 sends to side 1
  EXPECT_TRUE(g.drain(0).empty());
}

TEST(NetPackets, QueueKeepsTheNewest64) {
  NetGuest g;
  const uint32_t loopback = g.address(kAddressLoopback);
  for (uint8_t n = 1; n <= 70; ++n)
    call_c<void, kTransmitPacket>(g.c, 1, 1, g.bytes_at({n}), address_from(loopback));
  const auto got = g.drain(0);
  ASSERT_EQ(got.size(), 64u);
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], Bytes{static_cast<uint8_t>(7 + k)});
  const uint32_t from = g.alloc(A::kSize);
  EXPECT_EQ((call_c<int32_t, kGetLoopbackPacket>(g.c, 0, from, g.message(100))), 0);
}

TEST(NetPackets, LoopbackGivesTheSenderAndLeavesTheReadPosition) {
  NetGuest g;
  call_c<void, kTransmitPacket>(g.c, 0, 3, g.bytes_at({7, 8, 9}), address_from(g.address(kAddressLoopback)));
  const uint32_t msg = g.message(100);
  w32(g.c, msg + M::kReadCount, 55);
  const uint32_t from = g.alloc(A::kSize);
  std::memset(guest_span(g.c, from, A::kSize), 0xAA, A::kSize);
  ASSERT_EQ((call_c<int32_t, kGetLoopbackPacket>(g.c, 1, from, msg)), 1);
  EXPECT_EQ(g.contents(msg), (Bytes{7, 8, 9}));
  EXPECT_EQ(g.word(msg + M::kReadCount), 55);
  EXPECT_EQ(g.word(from + A::kType), kAddressLoopback);
  for (uint32_t k = 4; k < A::kSize; ++k) EXPECT_EQ(r8(g.c, from + k), 0) << k;
}

TEST(NetPackets, OversizedLoopbackPacketsAreDropped) {
  NetGuest g;
  g.set_developer(1);
  const uint32_t loopback = g.address(kAddressLoopback);
  const Bytes big(1500, 0x5A);
  const auto trace = g.trace_of([&] {
    call_c<void, kTransmitPacket>(g.c, 0, 1500, g.bytes_at(big), address_from(loopback));
    call_c<void, kTransmitPacket>(g.c, 0, 1400, g.bytes_at(Bytes(1400, 1)), address_from(loopback));
    call_c<void, kTransmitPacket>(g.c, 0, 2, g.bytes_at({3, 4}), address_from(loopback));
  });
  EXPECT_NE(trace.find("SendLoopbackPacket"), std::string::npos);
  EXPECT_EQ(g.printed_on(kConsole).size(), 1u);
  // A reader whose message holds fewer bytes skips the packet it cannot take.
  const auto got = g.drain(1, 1000);
  EXPECT_EQ(got, std::vector<Bytes>{(Bytes{3, 4})});
}

TEST(NetPackets, ConnectionlessText) {
  NetGuest g;
  g.set_variable(kPacketTraceVariable, 1);
  const uint32_t loopback = g.address(kAddressLoopback);
  call_c<void, kSendConnectionlessText>(g.c, 0, address_from(loopback), g.put_text("%s"), g.put_text("abc"));
  EXPECT_EQ(g.drain(1), std::vector<Bytes>{(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'})});
  EXPECT_EQ(g.printed_on(kConsole).size(), 1u);  // traced once; a channel packet is not
  call_c<void, kTransmitPacket>(g.c, 0, 4, g.bytes_at({1, 0, 0, 0}), address_from(loopback));
  EXPECT_EQ(g.printed_on(kConsole).size(), 1u);
}

TEST(NetPackets, LongConnectionlessTextIsCut) {
  NetGuest g;
  const std::string text(50000, 'q');
  call_c<void, kSendConnectionlessText>(g.c, 0, address_from(g.address(kAddressIp, {1, 1, 1, 1}, 1)),
                                        g.put_text("%s"), g.put_text(text));
  ASSERT_EQ(g.platform_sent.size(), 1u);
  EXPECT_EQ(g.platform_sent[0].bytes.size(), 4u + 49147u);
}

}  // namespace
}  // namespace recomp::engine::testing
