// Start-up, the network variables and opening the sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/variables/variables.h"
#include "engine/platform/sockets/tests/socket_guest.h"

namespace recomp::engine::testing {
namespace {

class Sockets : public ::testing::Test, public SocketGuest {
 public:
  Sockets() { hosts["box"] = {"192.168.1.5"}; }
  void configure(int32_t enable) { recomp::call_c<void, kConfigureNetworkSockets>(c, enable); }
  uint32_t variable(const char* name, const char* default_text) {
    return recomp::call_c<uint32_t, kGetConsoleVariable>(c, text_of(name), text_of(default_text), 0x10u);
  }
  int32_t port() { return integer(variable("port", "0")); }
  // The port a bind record carries (IPv4 +2, IPX +12).
  static int32_t bound_port(const Bind& b) {
    const size_t at = b.length == 14 ? 12 : 2;
    return b.record[at] << 8 | b.record[at + 1];
  }
};

TEST_F(Sockets, StartUpOpensBothSockets) {
  recomp::call_c<void, kInitNetwork>(c);
  EXPECT_EQ(imports.of("WSAStartup"), (std::vector<std::vector<uint32_t>>{{0x0101, kSocketLibraryRecord}}));
  EXPECT_EQ(word(kSocketsEnabled), 1);
  EXPECT_EQ(word(kIpSocket), 100);
  EXPECT_EQ(word(kIpxSocket), 101);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].record, ip_record("0.0.0.0", 27960));
  EXPECT_EQ(binds[1].record, (Bytes{6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x6D, 0x38}));
  // Non-blocking and allowed to broadcast, both.
  for (const auto& a : imports.of("ioctlsocket")) EXPECT_EQ(a[1], 0x8004667Eu);
  for (const auto& a : imports.of("setsockopt")) EXPECT_EQ((std::vector<uint32_t>{a[1], a[2], a[4]}),
                                                           (std::vector<uint32_t>{0xFFFF, 0x20, 4}));
  EXPECT_EQ(imports.of("socket"), (std::vector<std::vector<uint32_t>>{{2, 2, 17}, {6, 2, 1000}}));
  EXPECT_EQ(console(), (std::vector<std::string>{"network started\n", "ip open localhost 27960\n", "host box\n",
                                                 "ip 192.168.1.5\n"}));
  EXPECT_EQ(word(kLocalAddressCount), 1);
  EXPECT_EQ(port(), 27960);
}

// In this system the start-up answers 10091: a warning, nothing else; a restart afterwards
// registers the variables and opens nothing.
TEST_F(Sockets, ThisSystemWarnsOnceAndRestartsSilently) {
  served();
  recomp::call_c<void, kInitNetwork>(c);
  EXPECT_EQ(console(), (std::vector<std::string>{"network start failed: 10091\n"}));
  EXPECT_EQ(word(kNoIpVariable), 0);
  EXPECT_EQ(word(kSocketsEnabled), 0);
  printed.clear();
  configure(word(kSocketsEnabled));
  EXPECT_NE(word(kNoIpVariable), 0);
  EXPECT_NE(word(kRelayPasswordVariable), 0);
  EXPECT_TRUE(console().empty());
  EXPECT_EQ(word(kIpSocket), 0);
}

TEST_F(Sockets, VariablesAndTheirChangedAnswer) {
  EXPECT_EQ((recomp::call_c<int32_t, kRegisterNetworkVariables>(c)), 0);
  const std::pair<uint32_t, uint32_t> flags[] = {{kNoIpVariable, 0x21},      {kNoIpxVariable, 0x21},
                                                 {kRelayVariable, 0x21},     {kRelayHostVariable, 0x21},
                                                 {kRelayPortVariable, 0x21}, {kRelayUserVariable, 0x21},
                                                 {kRelayPasswordVariable, 0x20}};
  for (const auto& [global, f] : flags) EXPECT_EQ(r32(c, r32(c, global) + ConsoleVariable::kFlags) & 0x21, f);
  EXPECT_EQ(integer(r32(c, kRelayPortVariable)), 1080);
  // Creation set the modified flags, which nothing here clears: every later call reports a change.
  EXPECT_EQ((recomp::call_c<int32_t, kRegisterNetworkVariables>(c)), 1);
  for (const auto& [global, f] : flags) w32(c, r32(c, global) + ConsoleVariable::kModified, 0);
  EXPECT_EQ((recomp::call_c<int32_t, kRegisterNetworkVariables>(c)), 0);
}

// The rows of the decision table: the sockets wanted, the state stored, the variables changed.
TEST_F(Sockets, ConfigureDecisions) {
  register_variables();
  struct Case {
    int32_t stored, enable;
    bool changed, no_ip, no_ipx;
    int32_t stored_after;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, 0, true, false, false, 0, {}},
      {1, 0, false, false, false, 0, {"closesocket", "closesocket", "closesocket"}},
      {1, 1, true, true, true, 0, {"closesocket", "closesocket", "closesocket"}},
      {0, 1, false, true, false, 1, {"socket"}},
      {1, 1, false, false, false, 1, {}},
      {1, 1, true, true, false, 1, {"closesocket", "closesocket", "closesocket", "socket"}},
  };
  for (const Case& k : cases) {
    set(kNoIpVariable, k.no_ip ? "1" : "0");
    set(kNoIpxVariable, k.no_ipx ? "1" : "0");
    for (const uint32_t g : {kNoIpVariable, kNoIpxVariable, kRelayVariable, kRelayHostVariable, kRelayPortVariable,
                             kRelayUserVariable, kRelayPasswordVariable})
      w32(c, r32(c, g) + ConsoleVariable::kModified, k.changed ? 1 : 0);
    w32(c, kSocketsEnabled, static_cast<uint32_t>(k.stored));
    w32(c, kIpSocket, 5);
    w32(c, kRelayControlSocket, 6);
    w32(c, kIpxSocket, 7);
    w32(c, kRelayActive, 1);
    imports.calls.clear();
    closed.clear();
    configure(k.enable);
    std::vector<std::string> calls;
    for (const std::string& n : imports.names())
      if (n == "closesocket" || n == "socket") calls.push_back(n);
    EXPECT_EQ(calls, k.calls) << k.stored << k.enable << k.changed << k.no_ip << k.no_ipx;
    EXPECT_EQ(word(kSocketsEnabled), k.stored_after);
    if (!closed.empty()) {
      EXPECT_EQ(closed, (std::vector<uint32_t>{5, 6, 7}));  // IPv4, relay control, IPX
      EXPECT_EQ(word(kRelayActive), 0);
      EXPECT_EQ(word(kRelayControlSocket), 0);
    }
  }
}

TEST_F(Sockets, RestartKeepsAFailedRelaySocket) {
  register_variables();
  w32(c, kSocketsEnabled, 1);
  w32(c, kIpSocket, 5);
  w32(c, kRelayControlSocket, kInvalidSocket);
  configure(1);  // the registration's modified flags count as a change
  EXPECT_EQ(closed, (std::vector<uint32_t>{5}));
  EXPECT_EQ(r32(c, kRelayControlSocket), kInvalidSocket);
  EXPECT_EQ(word(kIpSocket), 100);
  EXPECT_EQ(word(kIpxSocket), 101);
}

TEST_F(Sockets, TakenPortsMoveBothSockets) {
  register_variables();
  taken_ports = {27960, 27961, 27962, 27963, 27964};
  configure(1);
  EXPECT_EQ(port(), 27965);
  ASSERT_EQ(binds.size(), 7u);
  EXPECT_EQ(bound_port(binds[5]), 27965);
  EXPECT_EQ(bound_port(binds[6]), 27965);
  EXPECT_EQ(binds[6].length, 14u);
  EXPECT_EQ(closed, (std::vector<uint32_t>{100, 101, 102, 103, 104}));
  const std::vector<std::string> out = console();
  ASSERT_GE(out.size(), 10u);
  EXPECT_EQ(out[0], "ip open localhost 27960\n");
  EXPECT_EQ(out[1], "ip bind: e10048\n");
  EXPECT_EQ(out[10], "ip open localhost 27965\n");
}

TEST_F(Sockets, AnyPortStaysMinusOne) {
  variable("port", "-1");
  register_variables();
  configure(1);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(bound_port(binds[0]), 0);
  EXPECT_EQ(bound_port(binds[1]), 0);
  EXPECT_EQ(port(), -1);
}

TEST_F(Sockets, TenFailedPortsLeaveNoIpSocket) {
  register_variables();
  set(kRelayVariable, "1");
  for (int32_t p = 27960; p < 27970; ++p) taken_ports.insert(p);
  configure(1);
  EXPECT_EQ(word(kIpSocket), 0);
  EXPECT_TRUE(imports.of("connect").empty());   // no relay
  EXPECT_TRUE(imports.of("gethostname").empty());  // no local addresses
  EXPECT_EQ(console()[20], "no ip socket\n");
  EXPECT_EQ(port(), 27960);
}

TEST_F(Sockets, UnsupportedFamilyIsSilent) {
  register_variables();
  failing["socket"] = 10047;
  configure(1);
  EXPECT_EQ(imports.of("socket").size(), 11u);  // ten IPv4 ports, one IPX attempt
  std::vector<std::string> out = console();
  EXPECT_EQ(out.back(), "no ip socket\n");
  EXPECT_EQ(out.size(), 11u);  // the ten opening lines and the last one
  EXPECT_EQ(word(kIpxSocket), 0);
}

TEST_F(Sockets, FailuresPrintAndClose) {
  struct Case {
    const char* failing;
    bool ipx;
    const char* message;
  };
  const Case cases[] = {
      {"socket", false, "ip socket: e10022\n"},         {"ioctlsocket", false, "ip nonblocking: e10022\n"},
      {"setsockopt", false, "ip broadcast: e10022\n"},  {"socket", true, "ipx socket: e10022\n"},
      {"ioctlsocket", true, "ipx nonblocking: e10022\n"}, {"setsockopt", true, "ipx broadcast: e10022\n"},
  };
  for (const Case& k : cases) {
    printed.clear();
    closed.clear();
    failing = {{k.failing, 10022}};
    const uint32_t socket = k.ipx ? recomp::call_c<uint32_t, kOpenIpxSocket>(c, 1)
                                   : recomp::call_c<uint32_t, kOpenIpSocket>(c, 0u, 1);
    EXPECT_EQ(socket, 0u);
    EXPECT_EQ(console().back(), k.message);
    EXPECT_EQ(closed.size(), std::string(k.failing) == "socket" ? 0u : 1u) << k.message;
  }
  failing.clear();
  taken_ports = {1};
  printed.clear();
  EXPECT_EQ((recomp::call_c<uint32_t, kOpenIpxSocket>(c, 1)), 0u);
  EXPECT_EQ(console(), (std::vector<std::string>{"ipx bind: e10048\n"}));
}

TEST_F(Sockets, InterfaceTexts) {
  start_sockets();
  struct Case {
    const char* text;
    Bytes address;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"LocalHost", {0, 0, 0, 0}, {}},
      {"", {0, 0, 0, 0}, {}},
      {"10.0.0.5", {10, 0, 0, 5}, {"inet_addr"}},
      {"nowhere", {0, 0, 0, 0}, {"gethostbyname"}},
  };
  for (const Case& k : cases) {
    binds.clear();
    imports.calls.clear();
    ASSERT_NE((recomp::call_c<uint32_t, kOpenIpSocket>(c, text_of(k.text), 27960)), 0u);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(Bytes(binds[0].record.begin() + 4, binds[0].record.begin() + 8), k.address) << k.text;
    std::vector<std::string> asked;
    for (const std::string& n : imports.names())
      if (n == "inet_addr" || n == "gethostbyname") asked.push_back(n);
    EXPECT_EQ(asked, k.asked) << k.text;
  }
  // Without an interface the opening line names only the port.
  printed.clear();
  recomp::call_c<uint32_t, kOpenIpSocket>(c, 0u, 27970);
  EXPECT_EQ(console().front(), "ip open port 27970\n");
}

TEST_F(Sockets, LocalAddressesUpToSixteen) {
  std::vector<std::string> many;
  for (int k = 1; k <= 18; ++k) many.push_back("10.0.0." + std::to_string(k));
  hosts["box"] = many;
  host_aliases = {"a1", "a2"};
  recomp::call_c<void, kReadLocalAddresses>(c);
  EXPECT_EQ(word(kLocalAddressCount), 16);
  EXPECT_EQ(bytes(kLocalAddressTable + 60, 4), (Bytes{10, 0, 0, 16}));
  const std::vector<std::string> out = console();
  ASSERT_EQ(out.size(), 19u);
  EXPECT_EQ(out[0], "host box\n");
  EXPECT_EQ(out[2], "alias a2\n");
  EXPECT_EQ(out[18], "ip 10.0.0.16\n");

  // A host of another address type, or no host entry: the table stays.
  printed.clear();
  host_name = "ipxhost";
  recomp::call_c<void, kReadLocalAddresses>(c);
  host_name = "unknown";
  recomp::call_c<void, kReadLocalAddresses>(c);
  failing["gethostname"] = 1;
  recomp::call_c<void, kReadLocalAddresses>(c);
  EXPECT_EQ(word(kLocalAddressCount), 16);
  EXPECT_EQ(console(), (std::vector<std::string>{"host ipxhost\n", "alias a1\n", "alias a2\n"}));
}

TEST_F(Sockets, RelayOpenedOnTheBoundPort) {
  register_variables();
  set(kRelayVariable, "1");
  set(kRelayHostVariable, "relay");
  hosts["relay"] = {"9.8.7.6"};
  taken_ports = {27960};
  relay_replies = {{5, 0}, {5, 0, 0, 1, 1, 2, 3, 4, 0x04, 0x38}};
  configure(1);
  ASSERT_EQ(relay_requests.size(), 2u);
  EXPECT_EQ(relay_requests[1], (Bytes{5, 3, 0, 1, 0, 0, 0, 0, 0x6D, 0x39}));
  EXPECT_EQ(word(kRelayActive), 1);
}

}  // namespace
}  // namespace recomp::engine::testing
