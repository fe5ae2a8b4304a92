#include "engine/core/commands/tests/command_guest.h"

#include <cstring>

#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {

CommandGuest::CommandGuest() {
  call_c(kInitBufferAt);
  const auto offer = [this](const char* step, const int32_t* answer) {
    return [this, step, answer](CpuContext& g) {
      offered.push_back(std::string(step) + " " + text_at(recomp::call_c<uint32_t>(g, kArgAt, 0)));
      g.eax = static_cast<uint32_t>(*answer);
      ret(g);
    };
  };
  stub_at(kVariableCommandAt, offer("variable", &answer_variable));
  stub_at(kClientGameCommandAt, offer("client", &answer_client));
  stub_at(kGameCommandAt, offer("game", &answer_game));
  static const int32_t kNone = 0;
  stub_at(kForwardAt, offer("forward", &kNone));
}

std::vector<std::string> CommandGuest::args() {
  std::vector<std::string> out;
  const auto n = call_c<int32_t>(kArgCountAt);
  for (int32_t i = 0; i < n; ++i) out.push_back(text_at(call_c<uint32_t>(kArgAt, i)));
  return out;
}

uint32_t CommandGuest::add_recorder(const std::string& name) {
  const uint32_t handler = stub([this](CpuContext& g) {
    ran.push_back(args());
    ret(g);
  });
  add(name, handler);
  return handler;
}

void CommandGuest::set_running(uint32_t pointer_at, int32_t value) {
  const uint32_t variable = alloc(ConsoleVariable::kSize);
  std::memset(guest_span(c, variable, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
  w32(c, variable + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  w32(c, pointer_at, variable);
}

std::string CommandGuest::queued() {
  const uint32_t size = r32(c, kCommandBuffer + MessageBuffer::kCurSize);
  const uint8_t* bytes = guest_span(c, r32(c, kCommandBuffer + MessageBuffer::kData), size);
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

int32_t CommandGuest::command_blocks() {
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kCommands;
  int32_t n = 0;
  for (uint32_t b = r32(c, head + MemoryBlockHeader::kNext); b != head && n < 100000;
       b = r32(c, b + MemoryBlockHeader::kNext))
    ++n;
  return n;
}

}  // namespace recomp::engine::testing
