// The relay client against a relay scripted from the byte layouts of RFC 1928 and RFC 1929.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/sockets/tests/socket_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr int32_t kLocalPort = 27965;                  // 0x6D3D
const Bytes kOfferPlain = {5, 1, 0};
const Bytes kOfferLogin = {5, 2, 0, 2};
const Bytes kAssociate = {5, 3, 0, 1, 0, 0, 0, 0, 0x6D, 0x3D};
const Bytes kGranted = {5, 0, 0, 1, 1, 2, 3, 4, 0x04, 0x38};  // 1.2.3.4:1080

class Relay : public ::testing::Test, public SocketGuest {
 public:
  Bytes connected_to;

  Relay() {
    register_variables();
    set(kRelayHostVariable, "relay");
    set(kRelayPortVariable, "1081");
    hosts["relay"] = {"9.8.7.6"};
    imports.put(import_slot::kConnect, "connect", 3, [this](CpuContext& g) -> uint32_t {
      connected_to = bytes(arg(g, 2), arg(g, 3));
      if (auto it = failing.find("connect"); it != failing.end()) {
        last_error = static_cast<int32_t>(it->second);
        return 0xFFFFFFFFu;
      }
      return 0;
    });
  }
  void open() { recomp::call_c<void, kOpenSocksRelay>(c, kLocalPort); }
  std::vector<std::string> after_opening() {
    std::vector<std::string> out = console();
    EXPECT_FALSE(out.empty());
    if (!out.empty()) {
      EXPECT_EQ(out.front(), "relay opening\n");
      out.erase(out.begin());
    }
    return out;
  }
};

TEST_F(Relay, PlainNegotiation) {
  relay_replies = {{5, 0}, kGranted};
  open();
  EXPECT_EQ(connected_to, ip_record("9.8.7.6", 1081));
  EXPECT_EQ(relay_requests, (std::vector<Bytes>{kOfferPlain, kAssociate}));
  EXPECT_EQ(word(kRelayActive), 1);
  EXPECT_EQ(bytes(kRelayAddress, 16), ip_record("1.2.3.4", 1080));
  EXPECT_EQ(word(kRelayControlSocket), 100);
  EXPECT_TRUE(after_opening().empty());
  EXPECT_TRUE(closed.empty());  // the control connection stays open
}

TEST_F(Relay, LoginRequests) {
  struct Case {
    const char *user, *password;
    Bytes offer, login;
  };
  const Case cases[] = {
      // Not offered, chosen all the same: lengths 0 and 0.
      {"", "", kOfferPlain, {1, 0, 0}},
      {"", "pass", kOfferLogin, {1, 0, 4, 'p', 'a', 's', 's'}},
      {"me", "pw", kOfferLogin, {1, 2, 'm', 'e', 2, 'p', 'w'}},
  };
  for (const Case& k : cases) {
    set(kRelayUserVariable, k.user);
    set(kRelayPasswordVariable, k.password);
    relay_requests.clear();
    relay_replies = {{5, 2}, {1, 0}, kGranted};
    open();
    EXPECT_EQ(relay_requests, (std::vector<Bytes>{k.offer, k.login, kAssociate})) << k.password;
    EXPECT_EQ(word(kRelayActive), 1);
  }
}

TEST_F(Relay, RefusedReplies) {
  struct Case {
    std::vector<Bytes> replies;
    const char* message;
  };
  const Case cases[] = {
      {{{5, 0, 0}}, "relay: bad reply\n"},
      {{{5}}, "relay: bad reply\n"},
      {{{4, 0}}, "relay: bad reply\n"},
      {{{5, 0xFF}}, "relay: no method\n"},
      {{{5, 1}}, "relay: no method\n"},
      {{{5, 2}, {1, 0, 0}}, "relay: bad reply\n"},
      {{{5, 2}, {5, 0}}, "relay: bad reply\n"},
      {{{5, 2}, {1, 1}}, "relay: login refused\n"},
      {{{5, 0}, {5}}, "relay: bad reply\n"},
      {{{5, 0}, {1, 0, 0, 1}}, "relay: bad reply\n"},
      {{{5, 0}, {5, 2, 0, 1}}, "relay: refused 2\n"},
      {{{5, 0}, {5, 0, 0, 3}}, "relay: address type 3\n"},
      {{{5, 0}}, "relay recv: e10054\n"},
  };
  for (const Case& k : cases) {
    printed.clear();
    relay_replies.assign(k.replies.begin(), k.replies.end());
    w32(c, kRelayActive, 1);  // cleared first, whatever the outcome
    open();
    EXPECT_EQ(after_opening(), (std::vector<std::string>{k.message})) << k.message;
    EXPECT_EQ(word(kRelayActive), 0) << k.message;
  }
}

// A short association reply is read over the request that the buffer still holds.
TEST_F(Relay, ShortAssociationRepliesTakeTheRequestsBytes) {
  struct Case {
    Bytes reply, address;
  };
  const Case cases[] = {
      {{5, 0}, {2, 0, 0x6D, 0x3D, 0, 0, 0, 0}},
      {{5, 0, 0}, {2, 0, 0x6D, 0x3D, 0, 0, 0, 0}},
      {{5, 0, 0, 1, 7, 7}, {2, 0, 0x6D, 0x3D, 7, 7, 0, 0}},
      {{5, 0, 0, 1, 1, 2, 3, 4, 0x10}, {2, 0, 0x10, 0x3D, 1, 2, 3, 4}},
  };
  for (const Case& k : cases) {
    relay_replies = {{5, 0}, k.reply};
    open();
    EXPECT_EQ(word(kRelayActive), 1) << k.reply.size();
    Bytes expected = k.address;
    expected.resize(16, 0);
    EXPECT_EQ(bytes(kRelayAddress, 16), expected) << k.reply.size();
  }
}

TEST_F(Relay, GrantedAnyAddressIsWhereDatagramsGo) {
  relay_replies = {{5, 0}, {5, 0, 0, 1, 0, 0, 0, 0, 0x04, 0x38}};
  open();
  ASSERT_EQ(word(kRelayActive), 1);
  w32(c, kIpSocket, 5);
  recomp::call_c<void, kSendPacket>(c, 1, bytes_at({9}), address_from(address(kAddressIp, {10, 0, 0, 2}, 27960)));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, ip_record("0.0.0.0", 1080));
}

TEST_F(Relay, SecondOpenNegotiatesAgain) {
  relay_replies = {{5, 0}, kGranted};
  open();
  ASSERT_EQ(word(kRelayActive), 1);
  failing["connect"] = 10061;
  open();
  EXPECT_EQ(word(kRelayActive), 0);
  EXPECT_EQ(word(kRelayControlSocket), 101);  // a new control connection
  EXPECT_EQ(console().back(), "relay connect: e10061\n");
}

TEST_F(Relay, ConnectionFailures) {
  struct Case {
    const char* failure;
    const char* host;
    const char* message;
  };
  const Case cases[] = {
      {"socket", "relay", "relay socket: e10055\n"},
      {"", "nowhere", "relay host: e11001\n"},
      {"", "ipxhost", "relay: host not ip\n"},
      {"connect", "relay", "relay connect: e10055\n"},
      {"send", "relay", "relay send: e10055\n"},
  };
  for (const Case& k : cases) {
    printed.clear();
    failing.clear();
    if (*k.failure != 0) failing[k.failure] = 10055;
    set(kRelayHostVariable, k.host);
    relay_replies = {{5, 0}, kGranted};
    open();
    EXPECT_EQ(after_opening(), (std::vector<std::string>{k.message})) << k.message;
    EXPECT_EQ(word(kRelayActive), 0);
  }
}

TEST_F(Relay, FailedControlSocketIsKept) {
  failing["socket"] = 10055;
  open();
  EXPECT_EQ(r32(c, kRelayControlSocket), kInvalidSocket);
}

// The login request is built in a 64-byte buffer: 3 + U + P bytes at most.
TEST_F(Relay, LoginLongerThanTheBufferIsRefusedBeforeAnySend) {
  set(kRelayUserVariable, std::string(31, 'u'));
  set(kRelayPasswordVariable, std::string(31, 'p'));
  relay_replies = {{5, 2}, {1, 0}, kGranted};
  const std::string trace = trace_of([&] { open(); });
  EXPECT_TRUE(relay_requests.empty());
  EXPECT_EQ(word(kRelayActive), 0);
  EXPECT_EQ(after_opening(), (std::vector<std::string>{"relay user name and password too long together\n"}));
  EXPECT_NE(trace.find("OpenSocksRelay: a user name and password too long"), std::string::npos) << trace;

  printed.clear();
  set(kRelayPasswordVariable, std::string(30, 'p'));
  open();
  ASSERT_EQ(relay_requests.size(), 3u);
  EXPECT_EQ(relay_requests[1].size(), 64u);
  EXPECT_EQ(word(kRelayActive), 1);
}

}  // namespace
}  // namespace recomp::engine::testing
