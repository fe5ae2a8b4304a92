#include "engine/core/frame/tests/frame_guest.h"

#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <unistd.h>

#include "engine/core/commands/commands.h"
#include "engine/platform/events/events.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

// Callees of other folders, at their addresses.
constexpr uint32_t kCursorUpdateAt = 0x41e100;
constexpr uint32_t kHandleJoystickAxisEventAt = 0x41e190;
constexpr uint32_t kWriteKeyBindingsAt = 0x41f790;
constexpr uint32_t kHandleKeyEventAt = 0x41f9c0;
constexpr uint32_t kHandleCharEventAt = 0x41fec0;
constexpr uint32_t kClientPacketEventAt = 0x421d50;
constexpr uint32_t kRunClientFrameAt = 0x421f30;
constexpr uint32_t kInitClientAt = 0x422440;
constexpr uint32_t kInitCommandBufferAt = 0x42c440;
constexpr uint32_t kApplyStartupSettingsAt = 0x42d5e0;
constexpr uint32_t kCloseFileAt = 0x42ffa0;
constexpr uint32_t kOpenFileForWriteAt = 0x430020;
constexpr uint32_t kOpenFileForReadAt = 0x4302c0;
constexpr uint32_t kReadFromFileAt = 0x430a00;
constexpr uint32_t kWriteToFileAt = 0x430b00;
constexpr uint32_t kPrintToFileAt = 0x430bc0;
constexpr uint32_t kGetLoopbackPacketAt = 0x43b810;
constexpr uint32_t kServerPacketEventAt = 0x4472c0;
constexpr uint32_t kRunServerFrameAt = 0x447650;
constexpr uint32_t kReceivePacketAt = 0x4597c0;
constexpr uint32_t kFormatBufferSize = 4096;

std::filesystem::path fresh_folder() {
  static int serial = 0;
  auto path = std::filesystem::temp_directory_path() /
              ("engine_frame_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{time " << e.time << ", type " << e.type << ", " << e.value << ", " << e.value2 << ", data \""
            << e.data << "\"}";
}

FrameGuest::FrameGuest(std::filesystem::path shared) : imports(*this), pump(imports) {
  own_folder_ = shared.empty();
  folder = own_folder_ ? fresh_folder() : shared;
  format_buffer_ = alloc(kFormatBufferSize);

  imports.put(import_slot::kTimeGetTime, "timeGetTime", 0, [this](CpuContext&) {
    if (!times.empty()) {
      now = times.front();
      times.pop_front();
      return now;
    }
    now += step;
    return now;
  });
  stub_at(kReceivePacketAt, [](CpuContext& g) {
    g.eax = 0;
    ret(g);
  });
  call_c(kInitCommandBufferAt);

  // The core variables, as start-up makes them; names the natives pass are the image's.
  text(kConsoleWindowVariableName, "console");
  const struct {
    uint32_t global;
    uint32_t name;
    const char* value;
    uint32_t flags;
  } variables[] = {
      {kFrameRateCapVariable, put_text("maxfps"), "0", 0x1},
      {kToggleGuardVariable, put_text("guard"), "0", 0},
      {kToggledFlagVariable, kToggledFlagVariableName, "0", 0x40},
      {kFrameRateVariable, put_text("showfps"), "0", 0x1},
      {kTimeScaleVariable, put_text("timescale"), "1", 0x208},
      {kFixedFrameTimeVariable, put_text("fixedtime"), "0", 0x200},
      {kTraceStatisticsVariable, put_text("tracestats"), "0", 0x200},
      {kPacketDropVariable, put_text("packetdrop"), "0", 0x200},
      {kConsoleWindowVariable, kConsoleWindowVariableName, "0", 0x200},
      {kTimingVariable, put_text("timing"), "0", 0},
      {kFrameRateCapOffVariable, put_text("capoff"), "0", 0x200},
      {kServerOnlyVariable, kServerOnlyVariableName, "0", 0x20},
      {kServerRunningVariable, put_text("serverrunning"), "0", 0x40},
      {kConfigurationFileVariable, put_text("configfile"), "", 0},
      {kEventJournalVariable, kEventJournalVariableName, "0", 0x10},
  };
  for (const auto& v : variables)
    w32(c, v.global, call_c<uint32_t>(at::kGetConsoleVariable, v.name, put_text(v.value), v.flags));
  w32(c, kModifiedVariableFlags, 0);

  const auto record = [this](uint32_t address, std::string name, uint32_t words) {
    stub_at(address, [this, name, words](CpuContext& g) {
      std::string line = name;
      for (uint32_t k = 1; k <= words; ++k) line += " " + std::to_string(static_cast<int32_t>(arg(g, k)));
      if (words == 3) line = line.substr(0, line.rfind(' ')) + " @" + std::to_string(static_cast<int32_t>(arg(g, 3)));
      seen.push_back(line);
      ret(g);
    });
  };
  record(kHandleKeyEventAt, "key", 3);
  record(kHandleCharEventAt, "char", 1);
  record(kCursorUpdateAt, "mouse", 3);
  record(kHandleJoystickAxisEventAt, "axis", 3);
  record(kRunClientFrameAt, "client frame", 1);
  record(kInitClientAt, "InitClient", 0);
  stub_at(kRunServerFrameAt, [this](CpuContext& g) {
    seen.push_back("server frame " + std::to_string(static_cast<int32_t>(arg(g, 1))));
    if (on_server_frame) on_server_frame(g);
    ret(g);
  });
  // (sender by value, message)
  stub_at(kServerPacketEventAt, [this](CpuContext& g) {
    seen.push_back("server packet " + sender_of(g.esp + 4) + " " + message_of(arg(g, 6)));
    ret(g);
  });
  stub_at(kClientPacketEventAt, [this](CpuContext& g) {
    seen.push_back("client packet " + sender_of(g.esp + 4) + " " + message_of(arg(g, 6)));
    ret(g);
  });
  // (channel, sender, message) -> 1 when a packet came
  stub_at(kGetLoopbackPacketAt, [this](CpuContext& g) {
    auto& queue = loopback[arg(g, 1) & 1];
    g.eax = 0;
    if (!queue.empty()) {
      const auto [tag, bytes] = queue.front();
      queue.pop_front();
      for (uint32_t k = 0; k < 20; ++k) w8(g, arg(g, 2) + k, static_cast<uint8_t>(tag + k));
      const uint32_t message = arg(g, 3);
      text(r32(g, message + MessageBuffer::kData), bytes);
      w32(g, message + MessageBuffer::kCurSize, static_cast<uint32_t>(bytes.size()));
      g.eax = 1;
    }
    ret(g);
  });
  stub_at(kApplyStartupSettingsAt, [this](CpuContext& g) {
    seen.push_back("ApplyStartupSettings " + text_at(arg(g, 1)));
    ret(g);
  });
  // The key bindings write one line, as the client's routine does, through PrintToFile.
  stub_at(kWriteKeyBindingsAt, [this](CpuContext& g) {
    recomp::call_c(g, kPrintToFileAt, arg(g, 1), put_text("bind %s \"%s\"\n"), put_text("x"), put_text("jump"));
    ret(g);
  });

  // The file routines over host files in the folder.
  stub_at(kOpenFileForWriteAt, [this](CpuContext& g) {
    const std::string name = text_at(arg(g, 1));
    opened_for_write.push_back(name);
    g.eax = refuse_writes ? 0 : open(name, "wb");
    ret(g);
  });
  // (name, handle out, own reader, quiet) -> length, or -1 with the handle 0
  stub_at(kOpenFileForReadAt, [this](CpuContext& g) {
    const std::string name = text_at(arg(g, 1));
    const uint32_t handle = open(name, "rb");
    w32(g, arg(g, 2), handle);
    g.eax = handle == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::filesystem::file_size(folder / name));
    ret(g);
  });
  stub_at(kReadFromFileAt, [this](CpuContext& g) {
    const auto length = static_cast<int32_t>(arg(g, 2));
    std::FILE* f = open_.at(arg(g, 3));
    const size_t n = length > 0 ? std::fread(guest_span(g, arg(g, 1), static_cast<uint32_t>(length)), 1,
                                             static_cast<size_t>(length), f)
                                : 0;
    g.eax = static_cast<uint32_t>(n);
    ret(g);
  });
  stub_at(kWriteToFileAt, [this](CpuContext& g) {
    const uint32_t length = arg(g, 2);
    std::FILE* f = open_.at(arg(g, 3));
    g.eax = static_cast<uint32_t>(std::fwrite(guest_span(g, arg(g, 1), length), 1, length, f));
    ret(g);
  });
  // (file, format, ...) -> what WriteToFile returned
  stub_at(kPrintToFileAt, [this](CpuContext& g) {
    const auto n = static_cast<uint32_t>(
        crt::body::format_cut(g, format_buffer_, kFormatBufferSize, arg(g, 2), VaArgs{g.esp + 12}));
    g.eax = static_cast<uint32_t>(std::fwrite(guest_span(g, format_buffer_, n), 1, n, open_.at(arg(g, 1))));
    ret(g);
  });
  stub_at(kCloseFileAt, [this](CpuContext& g) {
    const auto found = open_.find(arg(g, 1));
    if (found != open_.end()) {
      std::fclose(found->second);
      open_.erase(found);
    }
    ret(g);
  });
  // The journals' handles are this fixture's own, so a fatal report's file-system shutdown is one
  // too: the real one would close handles the table never held.
  stub_at(service::kShutdownFileSystem, [this](CpuContext& g) {
    called.push_back("ShutdownFileSystem");
    ret(g);
  });
}

FrameGuest::~FrameGuest() {
  for (auto& [handle, f] : open_) std::fclose(f);
  std::error_code ignored;
  if (own_folder_) std::filesystem::remove_all(folder, ignored);
}

uint32_t FrameGuest::open(const std::string& name, const char* mode) {
  std::FILE* f = std::fopen((folder / name).c_str(), mode);
  if (f == nullptr) return 0;
  uint32_t handle = 1;
  while (open_.contains(handle)) ++handle;
  open_[handle] = f;
  return handle;
}

std::string FrameGuest::file(const std::string& name) {
  std::ifstream in(folder / name, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void FrameGuest::set(uint32_t global, const std::string& value) {
  call_c(at::kSetConsoleVariable, r32(c, variable(global) + ConsoleVariable::kName), put_text(value));
}

void FrameGuest::queue(int32_t time, int32_t type, int32_t value, int32_t value2, const std::string& data) {
  uint32_t block = 0;
  if (!data.empty()) {
    block = call_c<uint32_t>(at::kAllocateGeneralMemory, static_cast<int32_t>(data.size()));
    std::memcpy(guest_span(c, block, static_cast<uint32_t>(data.size())), data.data(), data.size());
  }
  call_c(at::kQueueSystemEvent, time, type, value, value2, static_cast<int32_t>(data.size()), block);
}

void FrameGuest::queue_packet(uint8_t tag, const std::string& bytes, int32_t length) {
  std::string data;
  for (uint8_t k = 0; k < 20; ++k) data.push_back(static_cast<char>(tag + k));
  data += bytes;
  const uint32_t block = call_c<uint32_t>(at::kAllocateGeneralMemory, static_cast<int32_t>(data.size()));
  std::memcpy(guest_span(c, block, static_cast<uint32_t>(data.size())), data.data(), data.size());
  call_c(at::kQueueSystemEvent, 1, event_type::kPacket, 0, 0, length < 0 ? static_cast<int32_t>(data.size()) : length,
         block);
}

Event FrameGuest::engine_event() {
  const uint32_t out = alloc(SystemEvent::kSize);
  EXPECT_EQ(call_c<uint32_t>(at::kGetEngineEvent, out), out);
  Event e{word(out), word(out + 4), word(out + 8), word(out + 12), ""};
  const int32_t length = word(out + SystemEvent::kDataLength);
  if (length > 0)
    e.data.assign(reinterpret_cast<const char*>(guest_span(c, r32(c, out + SystemEvent::kData),
                                                           static_cast<uint32_t>(length))),
                  static_cast<size_t>(length));
  return e;
}

std::string FrameGuest::queued_commands() {
  const uint32_t size = r32(c, kCommandBuffer + MessageBuffer::kCurSize);
  return std::string(reinterpret_cast<const char*>(guest_span(c, kCommandBufferText, size)), size);
}

int32_t FrameGuest::general_blocks() {
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kGeneral;
  int32_t n = 0;
  for (uint32_t b = r32(c, head + MemoryBlockHeader::kNext); b != head; b = r32(c, b + MemoryBlockHeader::kNext)) ++n;
  return n;
}

// The sender's first byte (the tag) and the message's text.
std::string FrameGuest::sender_of(uint32_t at) {
  std::ostringstream out;
  out << static_cast<int>(r8(c, at)) << "-" << static_cast<int>(r8(c, at + 19));
  return out.str();
}

std::string FrameGuest::message_of(uint32_t message) {
  const uint32_t size = r32(c, message + MessageBuffer::kCurSize);
  return "\"" +
         std::string(reinterpret_cast<const char*>(guest_span(c, r32(c, message + MessageBuffer::kData), size)), size) +
         "\"";
}

}  // namespace recomp::engine::testing
