#include "modules/framework/testing/module_guest.h"

#include <utility>

#include "modules/crt/api.h"

namespace recomp::fw::testing {
namespace {

constexpr uint32_t kScratchSize = 0x10000;

}  // namespace

std::vector<DispatchEntry> crt_entries(crt::Module module) {
  switch (module) {
    case crt::Module::Engine:
      return crt::engine_crt_entries();
    case crt::Module::Game:
      return crt::game_crt_entries();
    case crt::Module::Cgame:
      return crt::cgame_crt_entries();
  }
  return {};
}

ModuleGuestBase::ModuleGuestBase(crt::Module module) {
  install(crt_entries(module));
  scratch_ = alloc(kScratchSize);
}

uint32_t ModuleGuestBase::put_text(std::string_view bytes) {
  const uint32_t address = alloc(static_cast<uint32_t>(bytes.size()) + 1);
  write_guest_string(c, address, bytes);
  return address;
}

HostFn ModuleGuestBase::printer(std::string channel, uint32_t format_arg) {
  return [this, channel = std::move(channel), format_arg](CpuContext& g) {
    const uint32_t format = r32(g, g.esp + 4 * format_arg);
    crt::body::format_cut(g, scratch_, kScratchSize, format, VaArgs{g.esp + 4 * (format_arg + 1)});
    printed.push_back({channel, read_guest_bytes(g, scratch_)});
    ret(g);
  };
}

HostFn ModuleGuestBase::reporter() {
  return [this](CpuContext& g) {
    const auto code = static_cast<int32_t>(r32(g, g.esp + 4));
    crt::body::format_cut(g, scratch_, kScratchSize, r32(g, g.esp + 8), VaArgs{g.esp + 12});
    throw Reported{code, read_guest_bytes(g, scratch_)};
  };
}

uint32_t ModuleGuestBase::print_stub(std::string channel, uint32_t format_arg) {
  return stub(printer(std::move(channel), format_arg));
}
uint32_t ModuleGuestBase::print_at(uint32_t address, std::string channel, uint32_t format_arg) {
  return stub_at(address, printer(std::move(channel), format_arg));
}
uint32_t ModuleGuestBase::error_stub() { return stub(reporter()); }
uint32_t ModuleGuestBase::error_at(uint32_t address) { return stub_at(address, reporter()); }

}  // namespace recomp::fw::testing
