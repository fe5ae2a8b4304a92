#pragma once
// The engine fixture with the sockets' texts seeded and a scripted socket library in the wsock32
// import slots: handles count up from 100, datagrams come from a queue, sends and binds are
// recorded, host names resolve from a table, and a relay answers the control connection from a
// script. served() puts the runtime's own wsock32 handlers there instead (start-up and last error
// answer 10091; every other function fails the test).
#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/sockets/sockets.h"
#include "engine/platform/testing/windows.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/network/network.h"
#include "runtime/src/host/user32/minor_dlls.h"

namespace recomp::engine::testing {

using A = NetAddress;
using M = MessageBuffer;
using SA = SocketAddress;
using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kInitByteOrderAt = 0x43d540;

// The texts the sockets print, in the tests' words: each within the room before the next one.
inline constexpr std::pair<uint32_t, const char*> kSocketTexts[] = {
    {kSocketErrorText11002, "e11002"}, {kSocketErrorText11003, "e11003"}, {kSocketErrorText11004, "e11004"},
    {kSocketErrorUnknownText, "unknown"}, {kSocketErrorText11001, "e11001"}, {kSocketErrorText10092, "e10092"},
    {kSocketErrorText10093, "e10093"}, {kSocketErrorText10101, "e10101"}, {kSocketErrorText10091, "e10091"},
    {kSocketErrorText10064, "e10064"}, {kSocketErrorText10063, "e10063"}, {kSocketErrorText10062, "e10062"},
    {kSocketErrorText10061, "e10061"}, {kSocketErrorText10060, "e10060"}, {kSocketErrorText10059, "e10059"},
    {kSocketErrorText10058, "e10058"}, {kSocketErrorText10057, "e10057"}, {kSocketErrorText10056, "e10056"},
    {kSocketErrorText10055, "e10055"}, {kSocketErrorText10054, "e10054"}, {kSocketErrorText10053, "e10053"},
    {kSocketErrorText10052, "e10052"}, {kSocketErrorText10051, "e10051"}, {kSocketErrorText10050, "e10050"},
    {kSocketErrorText10049, "e10049"}, {kSocketErrorText10048, "e10048"}, {kSocketErrorText10047, "e10047"},
    {kSocketErrorText10046, "e10046"}, {kSocketErrorText10045, "e10045"}, {kSocketErrorText10044, "e10044"},
    {kSocketErrorText10043, "e10043"}, {kSocketErrorText10042, "e10042"}, {kSocketErrorText10041, "e10041"},
    {kSocketErrorText10040, "e10040"}, {kSocketErrorText10039, "e10039"}, {kSocketErrorText10038, "e10038"},
    {kSocketErrorText10037, "e10037"}, {kSocketErrorText10036, "e10036"}, {kSocketErrorText10035, "e10035"},
    {kSocketErrorText10024, "e10024"}, {kSocketErrorText10022, "e10022"}, {kSocketErrorText10014, "e10014"},
    {kSocketErrorText10013, "e10013"}, {kSocketErrorText10009, "e10009"}, {kSocketErrorText10004, "e10004"},
    {kHexByteFormat, "%x"},
    {kPacketTooLargeFormat, "too large from %s\n"},
    {kReceiveFailedFormat, "recv: %s\n"},
    {kSendBadAddressText, "send: bad address type"},
    {kSendFailedFormat, "send: %s\n"},
    {kIpBindFailedFormat, "ip bind: %s\n"},
    {kIpBroadcastFailedFormat, "ip broadcast: %s\n"},
    {kIpNonBlockingFailedFormat, "ip nonblocking: %s\n"},
    {kIpSocketFailedFormat, "ip socket: %s\n"},
    {kIpOpeningPortFormat, "ip open port %i\n"},
    {kIpOpeningFormat, "ip open %s %i\n"},
    {kRelayBadReplyText, "relay: bad reply\n"},
    {kRelayAddressTypeFormat, "relay: address type %i\n"},
    {kRelayRefusedFormat, "relay: refused %i\n"},
    {kRelayReceiveFailedFormat, "relay recv: %s\n"},
    {kRelayLoginRefusedText, "relay: login refused\n"},
    {kRelayNoMethodText, "relay: no method\n"},
    {kRelaySendFailedFormat, "relay send: %s\n"},
    {kRelayConnectFailedFormat, "relay connect: %s\n"},
    {kRelayHostNotIpText, "relay: host not ip\n"},
    {kRelayHostUnknownFormat, "relay host: %s\n"},
    {kRelaySocketFailedFormat, "relay socket: %s\n"},
    {kRelayOpeningText, "relay opening\n"},
    {kLocalAddressFormat, "ip %i.%i.%i.%i\n"},
    {kLocalAliasFormat, "alias %s\n"},
    {kLocalHostFormat, "host %s\n"},
    {kIpOpenFailedText, "no ip socket\n"},
    {kNetPortVariableName, "port"},
    {kNetIpVariableName, "ip"},
    {kIpxBindFailedFormat, "ipx bind: %s\n"},
    {kIpxBroadcastFailedFormat, "ipx broadcast: %s\n"},
    {kIpxNonBlockingFailedFormat, "ipx nonblocking: %s\n"},
    {kIpxSocketFailedFormat, "ipx socket: %s\n"},
    {kRelayPasswordVariableName, "relaypass"},
    {kRelayUserVariableName, "relayuser"},
    {kRelayPortVariableName, "relayport"},
    {kRelayPortDefault, "1080"},
    {kRelayHostVariableName, "relayhost"},
    {kRelayVariableName, "relay"},
    {kNoIpxVariableName, "noipx"},
    {kNoIpVariableName, "noip"},
    {kNetworkStartedText, "network started\n"},
    {kNetworkStartFailedFormat, "network start failed: %i\n"},
};

class SocketGuest : public EngineGuest {
 public:
  struct Datagram {
    uint32_t socket;
    Bytes bytes;
    Bytes sender;  // the record recvfrom fills (16 bytes)
  };
  struct Sendto {
    uint32_t socket;
    Bytes bytes;
    Bytes to;
    uint32_t to_length;
  };
  struct Bind {
    uint32_t socket;
    Bytes record;
    uint32_t length;
  };

  Imports imports{*this};
  int32_t last_error = 10035;
  uint32_t next_socket = 100;
  std::deque<Datagram> incoming;
  std::vector<Sendto> sent;
  std::vector<Bind> binds;
  std::vector<uint32_t> closed;
  std::map<std::string, std::vector<std::string>> hosts;  // name -> IPv4 texts
  std::set<int32_t> taken_ports;                           // bind fails with 10048
  std::map<std::string, uint32_t> failing;                 // function -> the error it fails with
  int32_t send_result = 0;                                 // sendto's answer other than -1 cases
  // The relay: what each send on the control connection carried, and the replies in order.
  std::vector<Bytes> relay_requests;
  std::deque<Bytes> relay_replies;
  std::string host_name = "box";
  std::vector<std::string> host_aliases;

  SocketGuest() {
    for (const auto& [address, words] : kSocketTexts) text(address, words);
    call_c(kInitByteOrderAt);
    fake_library();
  }

  static void check_texts_fit() {
    for (size_t k = 0; k + 1 < std::size(kSocketTexts); ++k) {
      const auto& [at, words] = kSocketTexts[k];
      uint32_t next = 0xFFFFFFFFu;
      for (const auto& [other, unused] : kSocketTexts)
        if (other > at && other < next) next = other;
      EXPECT_LE(at + std::strlen(words) + 1, next) << words;
    }
  }

  void start_sockets() { w32(c, network_state(c) + NetworkState::kSocketsStarted, 1); }

  // The runtime's own wsock32: the start-up and last-error answers; every other slot fails the
  // test when called, as the unserved import would stop the run.
  void served() {
    const std::pair<uint32_t, const char*> unserved[] = {
        {import_slot::kGetHostByName, "gethostbyname"}, {import_slot::kInetAddr, "inet_addr"},
        {import_slot::kRecvFrom, "recvfrom"},           {import_slot::kSendTo, "sendto"},
        {import_slot::kCloseSocket, "closesocket"},     {import_slot::kBind, "bind"},
        {import_slot::kHtons, "htons"},                 {import_slot::kSetSockOpt, "setsockopt"},
        {import_slot::kIoctlSocket, "ioctlsocket"},     {import_slot::kSocket, "socket"},
        {import_slot::kRecv, "recv"},                   {import_slot::kSend, "send"},
        {import_slot::kConnect, "connect"},             {import_slot::kNtohl, "ntohl"},
        {import_slot::kGetHostName, "gethostname"}};
    for (const auto& [slot, name] : unserved)
      import_at(slot, std::string("wsock32.dll!") + name, [name](CpuContext&) {
        ADD_FAILURE() << "unserved " << name << " called";
        throw std::runtime_error(std::string("unserved ") + name);
      });
    w32(c, import_slot::kWsaStartup, thunk("wsock32.dll!#115", resolve_wsock32("#115")));
    w32(c, import_slot::kWsaGetLastError, thunk("wsock32.dll!#111", resolve_wsock32("#111")));
  }

  // A NetAddress of the test's making.
  uint32_t address(int32_t type, Bytes ip = {}, uint16_t port = 0, Bytes ipx = {}) {
    const uint32_t at = alloc(A::kSize);
    std::memset(guest_span(c, at, A::kSize), 0, A::kSize);
    w32(c, at + A::kType, static_cast<uint32_t>(type));
    put(at + A::kIp, ip);
    put(at + A::kIpx, ipx);
    w16(c, at + A::kPort, htons(port));
    return at;
  }
  uint32_t message(int32_t max_size) {
    const uint32_t data = alloc(static_cast<uint32_t>(max_size) + 4);
    const uint32_t msg = alloc(M::kSize);
    recomp::call_c<void, kInitMessageBuffer>(c, msg, data, max_size);
    return msg;
  }
  Bytes bytes(uint32_t at, uint32_t n) {
    const uint8_t* p = guest_span(c, at, n);
    return {p, p + n};
  }
  void put(uint32_t at, const Bytes& b) {
    if (!b.empty()) std::memcpy(guest_span(c, at, static_cast<uint32_t>(b.size())), b.data(), b.size());
  }
  uint32_t bytes_at(const Bytes& b) {
    const uint32_t at = alloc(static_cast<uint32_t>(b.size()) + 1);
    put(at, b);
    return at;
  }
  uint32_t text_of(const std::string& s) {
    const uint32_t at = alloc(static_cast<uint32_t>(s.size()) + 1);
    text(at, s);
    return at;
  }
  static Bytes ip_record(const char* ip, uint16_t port) {
    sockaddr_in in{};
    in.sin_family = 2;
    in.sin_port = htons(port);
    inet_aton(ip, &in.sin_addr);
    Bytes out(16);
    std::memcpy(out.data(), &in, 16);
    out[0] = 2;
    out[1] = 0;
    return out;
  }

  // The network variables registered, as InitNetwork would, and one of them set (its integer
  // and text).
  void register_variables() { recomp::call_c<int32_t, kRegisterNetworkVariables>(c); }
  void set(uint32_t global, const std::string& value) {
    const uint32_t variable = r32(c, global);
    w32(c, variable + ConsoleVariable::kText, text_of(value));
    w32(c, variable + ConsoleVariable::kInteger, static_cast<uint32_t>(std::atoi(value.c_str())));
  }
  int32_t integer(uint32_t variable) { return static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger)); }

  std::vector<std::string> console() const { return printed_on(kConsole); }

 private:
  uint32_t fail_or(CpuContext&, const std::string& name, uint32_t answer) {
    if (auto it = failing.find(name); it != failing.end()) {
      last_error = static_cast<int32_t>(it->second);
      return 0xFFFFFFFFu;
    }
    return answer;
  }

  uint32_t hostent(const std::string& name, const std::vector<std::string>& ips, uint16_t type = 2) {
    const uint32_t entry = alloc(16);
    w32(c, entry + HostEntry::kName, text_of(name));
    const uint32_t aliases = alloc(4 * static_cast<uint32_t>(host_aliases.size() + 1));
    for (size_t k = 0; k < host_aliases.size(); ++k)
      w32(c, aliases + 4 * static_cast<uint32_t>(k), text_of(host_aliases[k]));
    w32(c, aliases + 4 * static_cast<uint32_t>(host_aliases.size()), 0);
    w32(c, entry + HostEntry::kAliases, aliases);
    w16(c, entry + HostEntry::kAddressType, type);
    w16(c, entry + HostEntry::kLength, 4);
    const uint32_t list = alloc(4 * static_cast<uint32_t>(ips.size() + 1));
    for (size_t k = 0; k < ips.size(); ++k) {
      in_addr in{};
      inet_aton(ips[k].c_str(), &in);
      const uint32_t at = alloc(4);
      std::memcpy(guest_span(c, at, 4), &in.s_addr, 4);
      w32(c, list + 4 * static_cast<uint32_t>(k), at);
    }
    w32(c, list + 4 * static_cast<uint32_t>(ips.size()), 0);
    w32(c, entry + HostEntry::kAddresses, list);
    return entry;
  }

  void fake_library() {
    auto& in = imports;
    in.put(import_slot::kWsaGetLastError, "WSAGetLastError", 0,
           [this](CpuContext&) { return static_cast<uint32_t>(last_error); });
    in.put(import_slot::kWsaStartup, "WSAStartup", 2, 0u);
    in.put(import_slot::kHtons, "htons", 1, [](CpuContext& g) { return static_cast<uint32_t>(htons(arg(g, 1) & 0xFFFF)); });
    in.put(import_slot::kInetAddr, "inet_addr", 1,
           [this](CpuContext& g) { return inet_addr(text_at(arg(g, 1)).c_str()); });
    in.put(import_slot::kGetHostByName, "gethostbyname", 1, [this](CpuContext& g) -> uint32_t {
      const std::string name = text_at(arg(g, 1));
      if (name == "ipxhost") return hostent(name, {"1.2.3.4"}, 6);
      auto it = hosts.find(name);
      if (it == hosts.end()) {
        last_error = 11001;
        return 0;
      }
      return hostent(name, it->second);
    });
    in.put(import_slot::kGetHostName, "gethostname", 2, [this](CpuContext& g) {
      if (failing.count("gethostname")) return 0xFFFFFFFFu;
      text(arg(g, 1), host_name);
      return 0u;
    });
    in.put(import_slot::kSocket, "socket", 3,
           [this](CpuContext& g) { return fail_or(g, "socket", next_socket++); });
    in.put(import_slot::kIoctlSocket, "ioctlsocket", 3, [this](CpuContext& g) { return fail_or(g, "ioctlsocket", 0); });
    in.put(import_slot::kSetSockOpt, "setsockopt", 5, [this](CpuContext& g) { return fail_or(g, "setsockopt", 0); });
    in.put(import_slot::kCloseSocket, "closesocket", 1, [this](CpuContext& g) {
      closed.push_back(arg(g, 1));
      return 0u;
    });
    in.put(import_slot::kBind, "bind", 3, [this](CpuContext& g) -> uint32_t {
      const uint32_t length = arg(g, 3);
      binds.push_back({arg(g, 1), bytes(arg(g, 2), length), length});
      const uint16_t family = r16(g, arg(g, 2));
      const uint16_t port = ntohs(r16(g, arg(g, 2) + (family == 6 ? 12 : 2)));
      if (taken_ports.count(port)) {
        last_error = 10048;
        return 0xFFFFFFFFu;
      }
      return 0;
    });
    in.put(import_slot::kRecvFrom, "recvfrom", 6, [this](CpuContext& g) -> uint32_t {
      const uint32_t socket = arg(g, 1);
      for (auto it = incoming.begin(); it != incoming.end(); ++it) {
        if (it->socket != socket) continue;
        const uint32_t room = arg(g, 3);
        const uint32_t n = std::min<uint32_t>(room, static_cast<uint32_t>(it->bytes.size()));
        Bytes b(it->bytes.begin(), it->bytes.begin() + n);
        put(arg(g, 2), b);
        put(arg(g, 5), it->sender);
        w32(g, arg(g, 6), 16);
        incoming.erase(it);
        return n;
      }
      last_error = 10035;
      return 0xFFFFFFFFu;
    });
    in.put(import_slot::kSendTo, "sendto", 6, [this](CpuContext& g) -> uint32_t {
      const uint32_t length = arg(g, 3), to_length = arg(g, 6);
      sent.push_back({arg(g, 1), bytes(arg(g, 2), length), bytes(arg(g, 5), 16), to_length});
      if (auto it = failing.find("sendto"); it != failing.end()) {
        last_error = static_cast<int32_t>(it->second);
        return 0xFFFFFFFFu;
      }
      return length;
    });
    in.put(import_slot::kConnect, "connect", 3, [this](CpuContext& g) { return fail_or(g, "connect", 0); });
    in.put(import_slot::kSend, "send", 4, [this](CpuContext& g) -> uint32_t {
      relay_requests.push_back(bytes(arg(g, 2), arg(g, 3)));
      return fail_or(g, "send", arg(g, 3));
    });
    in.put(import_slot::kRecv, "recv", 4, [this](CpuContext& g) -> uint32_t {
      if (relay_replies.empty()) {
        last_error = 10054;
        return 0xFFFFFFFFu;
      }
      const Bytes reply = relay_replies.front();
      relay_replies.pop_front();
      put(arg(g, 2), reply);
      return static_cast<uint32_t>(reply.size());
    });
  }
};

}  // namespace recomp::engine::testing
