#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/sockets/tests/socket_guest.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::engine::testing {
namespace {

TEST(SocketTexts, EachSeededTextFitsBeforeTheNext) { SocketGuest::check_texts_fit(); }

TEST(SocketErrors, NamedCodesAndTheRest) {
  SocketGuest g;
  const std::pair<int32_t, const char*> cases[] = {
      {10091, "e10091"}, {10004, "e10004"}, {10101, "e10101"}, {11002, "e11002"},
      {10005, "unknown"}, {0, "unknown"},   {20000, "unknown"}, {10065, "unknown"}};
  for (const auto& [code, text] : cases) {
    g.last_error = code;
    EXPECT_EQ(g.text_at(call_c<uint32_t, kGetSocketErrorText>(g.c)), text) << code;
  }
}

TEST(SocketAddresses, NetAddressToRecord) {
  SocketGuest g;
  struct Case {
    int32_t type;
    Bytes expected;
  };
  const Bytes ipx_net = {0xA, 0xB, 0xC, 0xD}, node = {1, 2, 3, 4, 5, 6};
  // python3: struct.pack('<H', 2) + struct.pack('!H', 27960) + socket.inet_aton('10.1.2.3') + bytes(8)
  const Bytes ip = {2, 0, 0x6D, 0x38, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes broadcast = {2, 0, 0x6D, 0x38, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes ipx = {6, 0, 0xA, 0xB, 0xC, 0xD, 1, 2, 3, 4, 5, 6, 0x6D, 0x38, 0, 0};
  const Bytes ipx_broadcast = {6, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6D, 0x38, 0, 0};
  const Case cases[] = {{kAddressIp, ip},
                        {kAddressIpBroadcast, broadcast},
                        {kAddressIpx, ipx},
                        {kAddressIpxBroadcast, ipx_broadcast},
                        {kAddressLoopback, Bytes(16, 0)},
                        {kAddressInvalid, Bytes(16, 0)}};
  for (const Case& k : cases) {
    Bytes ipx_bytes = ipx_net;
    ipx_bytes.insert(ipx_bytes.end(), node.begin(), node.end());
    const uint32_t address = g.address(k.type, {10, 1, 2, 3}, 27960, ipx_bytes);
    const uint32_t out = g.bytes_at(Bytes(16, 0xAA));
    call_c<void, kNetAddressToSocketAddress>(g.c, address, out);
    EXPECT_EQ(g.bytes(out, 16), k.expected) << k.type;
  }
}

TEST(SocketAddresses, RecordToNetAddressWritesOnlyItsForm) {
  SocketGuest g;
  const uint32_t address = g.bytes_at(Bytes(20, 0xCD));
  call_c<void, kSocketAddressToNetAddress>(g.c, g.bytes_at(SocketGuest::ip_record("192.168.0.7", 27961)), address);
  Bytes expected(20, 0xCD);
  expected[0] = 4, expected[1] = expected[2] = expected[3] = 0;
  expected[4] = 192, expected[5] = 168, expected[6] = 0, expected[7] = 7;
  expected[18] = 0x6D, expected[19] = 0x39;
  EXPECT_EQ(g.bytes(address, 20), expected);

  // An unknown family leaves the record, its type included.
  const uint32_t untouched = g.bytes_at(Bytes(20, 0xCD));
  call_c<void, kSocketAddressToNetAddress>(g.c, g.bytes_at({23, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
                                           untouched);
  EXPECT_EQ(g.bytes(untouched, 20), Bytes(20, 0xCD));

  const uint32_t ipx = g.bytes_at(Bytes(20, 0xCD));
  call_c<void, kSocketAddressToNetAddress>(g.c, g.bytes_at({6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x12, 0x34, 0, 0}),
                                           ipx);
  EXPECT_EQ(g.bytes(ipx, 20), (Bytes{5, 0, 0, 0, 0xCD, 0xCD, 0xCD, 0xCD, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x12, 0x34}));
}

TEST(SocketAddresses, ResolvesTextsByTheirForm) {
  SocketGuest g;
  g.start_sockets();
  g.hosts["server"] = {"5.6.7.8", "9.9.9.9"};
  struct Case {
    std::string text;
    int32_t result;
    Bytes record;
    const char* asked;  // the import that answered, or "" for none
  };
  const Case cases[] = {
      {"0000000a.0a0b0c0d0e0f", 1, {6, 0, 0, 0, 0, 0xA, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0, 0, 0, 0}, ""},
      // Any 21-character text with '.' at position nine is IPX; a pair that is no number stores 0.
      {"zz0000ff.zz0102030405", 1, {6, 0, 0, 0, 0, 0xFF, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0}, ""},
      {"10.1.2.3", 1, {2, 0, 0, 0, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, "inet_addr"},
      // 20 and 22 characters with '.' at position nine: IPv4 forms, handed to inet_addr.
      {"0000000z.00000000000", 1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, "inet_addr"},
      {"0000000z.0000000000000", 1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, "inet_addr"},
      {"1server", 1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, "inet_addr"},
      {"server", 1, {2, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}, "gethostbyname"},
      {"nowhere", 0, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "gethostbyname"},
  };
  for (const Case& k : cases) {
    g.imports.calls.clear();
    const uint32_t out = g.bytes_at(Bytes(16, 0xAA));
    EXPECT_EQ((call_c<int32_t, kResolveAddressText>(g.c, g.text_of(k.text), out)), k.result) << k.text;
    EXPECT_EQ(g.bytes(out, 16), k.record) << k.text;
    const std::vector<std::string> asked = g.imports.names();
    EXPECT_EQ(asked, std::string(k.asked).empty() ? std::vector<std::string>{} : std::vector<std::string>{k.asked})
        << k.text;
  }
}

TEST(SocketAddresses, ResolveNetAddressLeavesTheAddressWhenUnknown) {
  SocketGuest g;
  g.start_sockets();
  g.hosts["server"] = {"5.6.7.8"};
  const uint32_t address = g.bytes_at(Bytes(20, 0xCD));
  EXPECT_EQ((call_c<int32_t, kResolveNetAddress>(g.c, g.text_of("nowhere"), address)), 0);
  EXPECT_EQ(g.bytes(address, 20), Bytes(20, 0xCD));
  EXPECT_EQ((call_c<int32_t, kResolveNetAddress>(g.c, g.text_of("server"), address)), 1);
  EXPECT_EQ(g.bytes(address, 8), (Bytes{4, 0, 0, 0, 5, 6, 7, 8}));
  EXPECT_EQ(g.bytes(address + A::kPort, 2), (Bytes{0, 0}));
}

// The network layer's parser over the real resolver and the scripted library.
TEST(SocketAddresses, ParsedAddressTexts) {
  SocketGuest g;
  g.start_sockets();
  g.hosts = {{"x", {"5.6.7.8"}}, {"LOCALHOST", {"127.0.0.1"}}};
  struct Case {
    const char* text;
    int32_t result, type;
    Bytes ip;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:27961", 1, kAddressIp, {127, 0, 0, 1}, 27961},
      {"10.1.2.3", 1, kAddressIp, {10, 1, 2, 3}, 27960},
      {"1.2.3.4:70000", 1, kAddressIp, {1, 2, 3, 4}, 4464},
      {"x:abc", 1, kAddressIp, {5, 6, 7, 8}, 0},
      {"255.255.255.255", 0, kAddressInvalid, {}, 0},
      {"nowhere", 0, kAddressInvalid, {}, 0},
      {"localhost", 1, kAddressLoopback, {}, 0},
      {"LOCALHOST", 1, kAddressIp, {127, 0, 0, 1}, 27960},
  };
  for (const Case& k : cases) {
    const uint32_t out = g.bytes_at(Bytes(20, 0));
    EXPECT_EQ((call_c<int32_t, kParseNetAddress>(g.c, g.text_of(k.text), out)), k.result) << k.text;
    EXPECT_EQ(g.word(out), k.type) << k.text;
    if (k.result == 1 && k.type == kAddressIp) {
      EXPECT_EQ(g.bytes(out + A::kIp, 4), k.ip) << k.text;
      EXPECT_EQ(ntohs(r16(g.c, out + A::kPort)), k.port) << k.text;
    }
  }
  // Formatted and parsed again: the same address.
  const uint32_t a = g.address(kAddressIp, {192, 168, 1, 20}, 27910);
  const uint32_t back = g.bytes_at(Bytes(20, 0));
  ASSERT_EQ((call_c<int32_t, kParseNetAddress>(g.c, call_c<uint32_t, kFormatNetAddress>(g.c, address_from(a)), back)),
            1);
  EXPECT_EQ((call_c<int32_t, kCompareNetAddresses>(g.c, address_from(a), address_from(back))), 1);
}

// In this system the library never starts: a typed address is refused before any socket
// function is called, and the run goes on.
TEST(SocketAddresses, TypedAddressWithoutTheLibraryIsInvalid) {
  SocketGuest g;
  g.served();
  call_c<void, kInitNetwork>(g.c);
  const uint32_t out = g.bytes_at(Bytes(20, 0));
  std::string trace = g.trace_of([&] { EXPECT_EQ((call_c<int32_t, kParseNetAddress>(g.c, g.text_of("1.2.3.4"), out)), 0); });
  EXPECT_EQ(g.word(out), kAddressInvalid);
  EXPECT_NE(trace.find("ResolveAddressText: the socket library is not started"), std::string::npos) << trace;
}

class Receive : public ::testing::Test, public SocketGuest {
 public:
  uint32_t from = bytes_at(Bytes(20, 0xCD));
  int32_t receive(uint32_t msg) { return recomp::call_c<int32_t, kReceivePacket>(c, from, msg); }
};

TEST_F(Receive, NoSocketsCallsNothing) {
  EXPECT_EQ(receive(message(100)), 0);
  EXPECT_TRUE(imports.calls.empty());
}

TEST_F(Receive, OnlyOpenSocketsAreRead) {
  w32(c, kIpxSocket, 7);
  EXPECT_EQ(receive(message(100)), 0);
  ASSERT_EQ(imports.of("recvfrom").size(), 1u);
  EXPECT_EQ(imports.of("recvfrom")[0][0], 7u);
}

TEST_F(Receive, DatagramFromIpThenIpx) {
  w32(c, kIpSocket, 5);
  w32(c, kIpxSocket, 7);
  incoming.push_back({7, {9, 9}, {6, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x12, 0x34, 0, 0}});
  Bytes sender = ip_record("1.2.3.4", 5);
  std::fill(sender.begin() + 8, sender.end(), 0xEE);  // the IPv4 record's padding is cleared
  incoming.push_back({5, {1, 2, 3}, sender});
  const uint32_t msg = message(100);
  w32(c, msg + M::kReadCount, 77);
  ASSERT_EQ(receive(msg), 1);
  EXPECT_EQ(word(msg + M::kCurSize), 3);
  EXPECT_EQ(word(msg + M::kReadCount), 0);
  EXPECT_EQ(bytes(r32(c, msg + M::kData), 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(bytes(from, 8), (Bytes{4, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(bytes(from + A::kPort, 2), (Bytes{0, 5}));
  ASSERT_EQ(receive(msg), 1);
  EXPECT_EQ(word(from), kAddressIpx);
  EXPECT_EQ(receive(msg), 0);
}

TEST_F(Receive, ErrorsAndOversizeDatagrams) {
  w32(c, kIpSocket, 5);
  failing.clear();
  // A datagram as long as the buffer is reported and dropped.
  incoming.push_back({5, Bytes(8, 1), ip_record("1.2.3.4", 5)});
  EXPECT_EQ(receive(message(8)), 0);
  EXPECT_EQ(console(), (std::vector<std::string>{"too large from 1.2.3.4:5\n"}));
  // No datagram waiting, a reset peer: silent; anything else is printed.
  printed.clear();
  for (const int32_t error : {10035, 10054, 10050}) {
    imports.put(import_slot::kRecvFrom, "recvfrom", 6, [this, error](CpuContext&) {
      last_error = error;
      return 0xFFFFFFFFu;
    });
    EXPECT_EQ(receive(message(8)), 0);
  }
  EXPECT_EQ(console(), (std::vector<std::string>{"recv: e10050\n"}));
}

TEST_F(Receive, RelayedDatagrams) {
  w32(c, kIpSocket, 5);
  w32(c, kRelayActive, 1);
  const Bytes relay = ip_record("9.8.7.6", 1081);
  put(kRelayAddress, relay);
  // Header: reserved, fragment 0, IPv4, then the peer's address and port.
  const Bytes header = {0, 0, 0, 1, 4, 3, 2, 1, 0x6D, 0x38};
  incoming.push_back({5, header, relay});
  Bytes longer = header;
  longer.insert(longer.end(), {7, 7});
  const uint32_t msg = message(100);
  ASSERT_EQ(receive(msg), 1);
  EXPECT_EQ(word(msg + M::kCurSize), 10);
  EXPECT_EQ(word(msg + M::kReadCount), 10);
  EXPECT_EQ(bytes(from, 8), (Bytes{4, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(bytes(from + A::kPort, 2), (Bytes{0x6D, 0x38}));
  // Short or with a wrong header: dropped silently; from elsewhere: an ordinary datagram.
  incoming.push_back({5, Bytes(header.begin(), header.begin() + 9), relay});
  EXPECT_EQ(receive(msg), 0);
  Bytes wrong = header;
  wrong[2] = 1;
  incoming.push_back({5, wrong, relay});
  EXPECT_EQ(receive(msg), 0);
  incoming.push_back({5, longer, ip_record("9.8.7.6", 1082)});
  ASSERT_EQ(receive(msg), 1);
  EXPECT_EQ(word(msg + M::kReadCount), 0);
  EXPECT_EQ(bytes(from + A::kPort, 2), (Bytes{0x04, 0x3A}));
  EXPECT_TRUE(console().empty());
}

class Send : public ::testing::Test, public SocketGuest {
 public:
  void send(const Bytes& data, uint32_t to) {
    recomp::call_c<void, kSendPacket>(c, static_cast<int32_t>(data.size()), bytes_at(data), address_from(to));
  }
};

TEST_F(Send, ChoosesTheSocketByType) {
  w32(c, kIpSocket, 5);
  w32(c, kIpxSocket, 7);
  send({1, 2}, address(kAddressIp, {10, 1, 2, 3}, 27960));
  send({3}, address(kAddressIpxBroadcast, {}, 27960));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].socket, 5u);
  EXPECT_EQ(sent[0].bytes, (Bytes{1, 2}));
  EXPECT_EQ(sent[0].to, ip_record("10.1.2.3", 27960));
  EXPECT_EQ(sent[0].to_length, 16u);
  EXPECT_EQ(sent[1].socket, 7u);
  EXPECT_EQ(sent[1].to_length, 16u);  // the IPX record goes with 16 as well
  // Without the socket of that family nothing is sent or printed.
  w32(c, kIpxSocket, 0);
  send({3}, address(kAddressIpx, {}, 1));
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(console().empty());
}

TEST_F(Send, UnknownTypeIsFatal) {
  w32(c, kIpSocket, 5);
  const Reported r = report_of([&] { send({1}, address(kAddressLoopback)); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "send: bad address type");
}

TEST_F(Send, ErrorsByTypeAndCode) {
  w32(c, kIpSocket, 5);
  struct Case {
    int32_t type, error;
    bool printed;
  };
  const Case cases[] = {{kAddressIp, 10035, false},
                        {kAddressIpBroadcast, 10049, false},
                        {kAddressIp, 10049, true},
                        {kAddressIp, 10065, true}};
  for (const Case& k : cases) {
    printed.clear();
    failing["sendto"] = static_cast<uint32_t>(k.error);
    send({1}, address(k.type, {1, 2, 3, 4}, 9));
    EXPECT_EQ(console().size(), k.printed ? 1u : 0u) << k.type << " " << k.error;
  }
  EXPECT_EQ(console(), (std::vector<std::string>{"send: unknown\n"}));
}

TEST_F(Send, RelayedUnicastAndDirectBroadcast) {
  w32(c, kIpSocket, 5);
  w32(c, kRelayActive, 1);
  const Bytes relay = ip_record("9.8.7.6", 1081);
  put(kRelayAddress, relay);
  send({0xAB, 0xCD}, address(kAddressIp, {10, 1, 2, 3}, 27960));
  send({0xEF}, address(kAddressIpBroadcast, {}, 27960));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, (Bytes{0, 0, 0, 1, 10, 1, 2, 3, 0x6D, 0x38, 0xAB, 0xCD}));
  EXPECT_EQ(sent[0].to, relay);
  EXPECT_EQ(sent[1].bytes, (Bytes{0xEF}));
  EXPECT_EQ(sent[1].to, ip_record("255.255.255.255", 27960));
}

TEST_F(Send, RelayBufferHoldsAtMost4086Bytes) {
  w32(c, kIpSocket, 5);
  w32(c, kRelayActive, 1);
  const uint32_t after = kRelaySendBuffer + kRelaySendBufferBytes;
  w32(c, after, 0x5A5A5A5A);
  send(Bytes(4086, 1), address(kAddressIp, {10, 1, 2, 3}, 1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 4096u);
  std::string trace = trace_of([&] { send(Bytes(4087, 2), address(kAddressIp, {10, 1, 2, 3}, 1)); });
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(r32(c, after), 0x5A5A5A5Au);
  EXPECT_EQ(r8(c, kRelaySendBuffer + 10), 1);  // nothing copied
  EXPECT_EQ(console(), (std::vector<std::string>{"send: datagram too long for the relay\n"}));
  EXPECT_NE(trace.find("SendPacket: a datagram too long"), std::string::npos) << trace;
}

TEST(LocalNetwork, FirstThreeBytesOfAnyLocalAddress) {
  SocketGuest g;
  struct Case {
    int32_t type;
    Bytes ip;
    int32_t empty_table, two_entries;
  };
  const Case cases[] = {{kAddressIp, {10, 0, 0, 99}, 0, 1},      {kAddressIp, {192, 168, 5, 1}, 0, 1},
                        {kAddressIp, {192, 168, 6, 1}, 0, 0},    {kAddressLoopback, {}, 1, 1},
                        {kAddressIpx, {}, 1, 1},                 {kAddressIpBroadcast, {10, 0, 0, 1}, 0, 0},
                        {kAddressIpxBroadcast, {}, 0, 0}};
  for (const Case& k : cases)
    EXPECT_EQ((call_c<int32_t, kIsLocalNetworkAddress>(g.c, address_from(g.address(k.type, k.ip)))), k.empty_table);
  g.put(kLocalAddressTable, {10, 0, 0, 1, 192, 168, 5, 200, 172, 16, 0, 1});
  w32(g.c, kLocalAddressCount, 2);  // the third entry is not counted
  for (const Case& k : cases)
    EXPECT_EQ((call_c<int32_t, kIsLocalNetworkAddress>(g.c, address_from(g.address(k.type, k.ip)))), k.two_entries);
  EXPECT_EQ((call_c<int32_t, kIsLocalNetworkAddress>(g.c, address_from(g.address(kAddressIp, {172, 16, 0, 9})))), 0);
}

TEST(SocketStubs, EachGoesOnInItsSlotsFunction) {
  SocketGuest g;
  EXPECT_EQ(g.call_std<uint32_t>(0x45fc2a, 0x1234u), 0x3412u);  // htons
  g.last_error = 10061;
  EXPECT_EQ(g.call_std<uint32_t>(0x45fc00), 10061u);
  g.served();
  EXPECT_EQ(g.call_std<uint32_t>(0x45fc60, 0x0101u, 0u), 10091u);
  // Every stub reaches its own slot: a thunk per slot that answers its slot.
  for (const SocketStub& s : kSocketStubs) {
    const uint32_t slot = s.slot;
    g.import_at(slot, "slot", [slot](CpuContext& c) {
      c.eax = slot;
      ret(c);
    });
    EXPECT_EQ(g.call_std<uint32_t>(s.stub), slot) << std::hex << s.stub;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
