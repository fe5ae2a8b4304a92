#pragma once
// The engine fixture with byte order and the channel variables set up, a resolver stand-in that
// answers from a table, and a recording stand-in for the platform's packet sender.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/network/network.h"

namespace recomp::engine::testing {

using A = NetAddress;
using M = MessageBuffer;

inline constexpr uint32_t kInitByteOrderAt = 0x43d540;

class NetGuest : public EngineGuest {
 public:
  struct Sent {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> to;
  };
  std::vector<Sent> platform_sent;
  std::map<std::string, std::string> hosts = {{"x", "5.6.7.8"}, {"LOCALHOST", "127.0.0.1"}};

  NetGuest() {
    call_c(kInitByteOrderAt);
    recomp::call_c<void, kInitNetChannelVariables>(c, 0x12345);
    // (text, address) -> 1: numbers through the host's parser, names through the table.
    stub_at(service::kResolveNetAddress, [this](CpuContext& g) {
      std::string text = text_at(arg(g, 1));
      if (auto it = hosts.find(text); it != hosts.end()) text = it->second;
      in_addr ip{};
      g.eax = 0;
      if (inet_aton(text.c_str(), &ip) != 0) {
        const uint32_t out = arg(g, 2);
        std::memset(guest_span(g, out, A::kSize), 0, A::kSize);
        w32(g, out + A::kType, kAddressIp);
        std::memcpy(guest_span(g, out + A::kIp, 4), &ip.s_addr, 4);
        g.eax = 1;
      }
      ret(g);
    });
    stub_at(service::kSendPacket, [this](CpuContext& g) {
      const uint32_t length = arg(g, 1);
      const uint8_t* data = guest_span(g, arg(g, 2), length);
      const uint8_t* to = guest_span(g, g.esp + 12, A::kSize);
      platform_sent.push_back({{data, data + length}, {to, to + A::kSize}});
      ret(g);
    });
  }

  uint32_t address(int32_t type, std::vector<uint8_t> ip = {}, uint16_t port = 0, std::vector<uint8_t> ipx = {}) {
    const uint32_t at = alloc(A::kSize);
    std::memset(guest_span(c, at, A::kSize), 0, A::kSize);
    w32(c, at + A::kType, static_cast<uint32_t>(type));
    for (size_t k = 0; k < ip.size(); ++k) w8(c, at + A::kIp + static_cast<uint32_t>(k), ip[k]);
    for (size_t k = 0; k < ipx.size(); ++k) w8(c, at + A::kIpx + static_cast<uint32_t>(k), ipx[k]);
    w16(c, at + A::kPort, htons(port));
    return at;
  }

  uint32_t message(int32_t max_size) {
    const uint32_t data = alloc(static_cast<uint32_t>(max_size) + 4);
    const uint32_t msg = alloc(M::kSize);
    recomp::call_c<void, kInitMessageBuffer>(c, msg, data, max_size);
    return msg;
  }
  std::vector<uint8_t> contents(uint32_t msg) {
    const uint32_t size = r32(c, msg + M::kCurSize);
    const uint8_t* p = guest_span(c, r32(c, msg + M::kData), size);
    return {p, p + size};
  }
  void fill(uint32_t msg, const std::vector<uint8_t>& bytes) {
    std::memcpy(guest_span(c, r32(c, msg + M::kData), static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    w32(c, msg + M::kCurSize, static_cast<uint32_t>(bytes.size()));
    w32(c, msg + M::kReadCount, 0);
  }
  uint32_t bytes_at(const std::vector<uint8_t>& bytes) {
    const uint32_t at = alloc(static_cast<uint32_t>(bytes.size()) + 1);
    if (!bytes.empty()) std::memcpy(guest_span(c, at, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    return at;
  }
  void set_variable(uint32_t global, int32_t value) {
    w32(c, r32(c, global) + 32, static_cast<uint32_t>(value));  // ConsoleVariable's integer
  }
  // Takes every packet waiting for side into messages of max_size.
  std::vector<std::vector<uint8_t>> drain(int32_t side, int32_t max_size = 49152) {
    std::vector<std::vector<uint8_t>> out;
    const uint32_t msg = message(max_size);
    const uint32_t from = alloc(A::kSize);
    while (recomp::call_c<int32_t, kGetLoopbackPacket>(c, side, from, msg) == 1) out.push_back(contents(msg));
    return out;
  }
};

}  // namespace recomp::engine::testing
