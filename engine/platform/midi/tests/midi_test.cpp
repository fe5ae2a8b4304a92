// MIDI input: the callback's notes, the device table and its listing.
#include "engine/platform/midi/midi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kMidiInfoCommand = 0x457c20;
constexpr uint32_t kStartMidiInput = 0x457d40;
constexpr uint32_t kMidiInputCallback = 0x457e10;
constexpr uint32_t kStopMidiInput = 0x457f10;
constexpr uint32_t kQueueSystemEvent = 0x4589a0;
constexpr uint32_t kGetVariableValue = 0x42ed60;

constexpr int32_t kTime = 31;
constexpr uint32_t kData = 963;

struct Key {
  int32_t key, down;
  bool operator==(const Key&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Key& k) { return os << "{" << k.key << ", " << k.down << "}"; }

class MidiGuest : public EngineGuest {
 public:
  MidiGuest() {
    midi = setting(kMidiVariable, 1);
    channel = setting(kMidiChannelVariable, 1);
    device = setting(kMidiDeviceVariable, 0);
    w32(c, kLastMessageTime, kTime);
    stub_at(kQueueSystemEvent, [this](CpuContext& g) {
      EXPECT_EQ(arg(g, 1), static_cast<uint32_t>(kTime));
      EXPECT_EQ(arg(g, 2), 1u);
      EXPECT_EQ(arg(g, 5), 0u);
      EXPECT_EQ(arg(g, 6), 0u);
      keys.push_back({static_cast<int32_t>(arg(g, 3)), static_cast<int32_t>(arg(g, 4))});
      ret(g);
    });
    stub_at(kGetVariableValue, [this](CpuContext& g) {
      const std::string name = text_at(arg(g, 1));
      const uint32_t record = name == "midi" ? midi : name == "mididevice" ? device : 0;
      EXPECT_NE(record, 0u) << name;
      fpush(g, record != 0 ? ldf(g, record + ConsoleVariable::kFloat) : 0.0);
      ret(g);
    });
    slot(import_slot::kMidiInGetNumDevs, "winmm.dll!midiInGetNumDevs", [this](CpuContext& g) {
      log.push_back("count");
      g.eax = devices;
      ret(g);
    });
    slot(import_slot::kMidiInGetDevCaps, "winmm.dll!midiInGetDevCapsA", [this](CpuContext& g) {
      const uint32_t i = arg(g, 1), record = arg(g, 2);
      EXPECT_EQ(arg(g, 3), 44u);
      log.push_back("caps " + std::to_string(i));
      words(record, {(i + 1) | (i + 0x100) << 16, 0x0102});
      text(record + 8, "Keys " + std::to_string(i));
      g.eax = 0;
      ret(g, 12);
    });
    slot(import_slot::kMidiInOpen, "winmm.dll!midiInOpen", [this](CpuContext& g) {
      log.push_back("open " + std::to_string(arg(g, 2)));
      EXPECT_EQ(arg(g, 1), kMidiHandle);
      EXPECT_EQ(arg(g, 3), kMidiInputCallback);
      EXPECT_EQ(arg(g, 4), 0u);
      EXPECT_EQ(arg(g, 5), 0x30000u);
      if (open_result == 0) w32(g, arg(g, 1), 0x55);
      g.eax = open_result;
      ret(g, 20);
    });
    slot(import_slot::kMidiInStart, "winmm.dll!midiInStart", [this](CpuContext& g) {
      log.push_back("start " + std::to_string(arg(g, 1)));
      g.eax = 0;
      ret(g, 4);
    });
    slot(import_slot::kMidiInClose, "winmm.dll!midiInClose", [this](CpuContext& g) {
      log.push_back("close " + std::to_string(arg(g, 1)));
      g.eax = 0;
      ret(g, 4);
    });
  }

  uint32_t setting(uint32_t global, int32_t value) {
    const uint32_t record = alloc(ConsoleVariable::kSize);
    std::memset(guest_span(c, record, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
    f32(record + ConsoleVariable::kFloat, static_cast<float>(value));
    w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
    w32(c, global, record);
    return record;
  }
  void set(uint32_t record, int32_t value) {
    f32(record + ConsoleVariable::kFloat, static_cast<float>(value));
    w32(c, record + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  }
  void slot(uint32_t address, std::string name, recomp::testing::HostFn fn) {
    w32(c, address, thunk(std::move(name), std::move(fn)));
  }
  void callback(uint32_t message, uint32_t status, uint32_t note, uint32_t velocity) {
    call_std(kMidiInputCallback, 0x55u, message, 0u, status | note << 8 | velocity << 16, 0u);
  }

  uint32_t midi, channel, device;
  uint32_t devices = 2;
  uint32_t open_result = 0;
  std::vector<std::string> log;
  std::vector<Key> keys;
};

TEST(MidiCallback, NotesOfTheChosenChannelBecomeKeys) {
  struct Case {
    uint32_t message, status, note, velocity;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {kData, 0x90, 59, 100, {}},       {kData, 0x90, 60, 100, {{217, 1}}}, {kData, 0x90, 98, 100, {{255, 1}}},
      {kData, 0x90, 99, 100, {}},       {kData, 0x80, 60, 64, {{217, 0}}},  {kData, 0x80, 99, 64, {}},
      {kData, 0x90, 70, 0, {{227, 0}}},                              // a note-on without velocity releases
      {kData, 0x91, 60, 100, {}},                                    // channel 2
      {kData, 0x81, 60, 100, {}},       {kData, 0xb0, 60, 100, {}},  // a controller
      {0x3c1, 0x90, 60, 100, {}},                                    // open
      {0x3c4, 0x90, 60, 100, {}},                                    // long data
  };
  for (const Case& k : cases) {
    MidiGuest g;
    const uint32_t esp = g.c.esp;
    g.callback(k.message, k.status, k.note, k.velocity);
    EXPECT_EQ(g.c.esp, esp);
    EXPECT_EQ(g.keys, k.keys) << std::hex << k.message << " " << k.status << std::dec << " " << k.note;
  }
  // Channel 16 listens to the status bytes ending in f.
  MidiGuest g;
  g.set(g.channel, 16);
  g.callback(kData, 0x9f, 60, 1);
  g.callback(kData, 0x90, 61, 1);
  EXPECT_EQ(g.keys, (std::vector<Key>{{217, 1}}));
}

TEST(MidiStart, OpensTheChosenDeviceWithTheCallbackAndStartsIt) {
  MidiGuest g;
  g.set(g.device, 1);
  g.call_c(kStartMidiInput);
  EXPECT_EQ(g.log, (std::vector<std::string>{"count", "caps 0", "caps 1", "open 1", "start 85"}));
  EXPECT_EQ(g.word(kMidiDeviceCount), 2);
  EXPECT_EQ(g.text_at(kMidiDeviceCaps + 44 + 8), "Keys 1");
  EXPECT_TRUE(g.printed.empty());
}

TEST(MidiStart, SwitchedOffItAsksForNothing) {
  MidiGuest g;
  g.set(g.midi, 0);
  g.call_c(kStartMidiInput);
  EXPECT_TRUE(g.log.empty());
  EXPECT_EQ(g.word(kMidiDeviceCount), 0);
}

TEST(MidiStart, AFailedOpenPrintsTheDeviceRecordAndKeepsTheTable) {
  MidiGuest g;
  g.open_result = 2;  // a bad device
  g.set(g.device, 1);
  g.call_c(kStartMidiInput);
  // The record's first three words: the two identifiers, the driver version, "Keys".
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"midi device 1 failed: 1010002 102 7379654b"});
  EXPECT_EQ(g.word(kMidiHandle), 0);
  g.printed.clear();
  g.call_c(kMidiInfoCommand);
  EXPECT_EQ(g.printed_on(kConsole),
            (std::vector<std::string>{"midi on", "channel 1", "device 1", "devices 2", " ", "0: Keys 0", "maker 1",
                                      "product 256", "\n", "*", "1: Keys 1", "maker 2", "product 257", "\n"}));
}

TEST(MidiStart, TwelveDevicesFillEightRecordsAndAnUnlistedNumberPrintsNoName) {
  MidiGuest g;
  g.devices = 12;
  g.open_result = 2;
  g.set(g.device, 11);
  const std::string trace = g.trace_of([&] { g.call_c(kStartMidiInput); });
  EXPECT_EQ(g.log, (std::vector<std::string>{"count", "caps 0", "caps 1", "caps 2", "caps 3", "caps 4", "caps 5",
                                             "caps 6", "caps 7", "open 11"}));
  EXPECT_EQ(g.word(kMidiDeviceCount), 8);
  EXPECT_EQ(g.word(kMidiHandle), 0);  // the word after the table is untouched
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"midi device 11 failed: 0 0 0"});
  EXPECT_NE(trace.find("StartMidiInput: 12 MIDI devices reported, the table keeps 8"), std::string::npos) << trace;
  EXPECT_NE(trace.find("StartMidiInput: device 11 has no record"), std::string::npos) << trace;
  // A negative number names no record either.
  MidiGuest h;
  h.open_result = 2;
  h.set(h.device, -1);
  h.call_c(kStartMidiInput);
  EXPECT_EQ(h.printed_on(kConsole), std::vector<std::string>{"midi device -1 failed: 0 0 0"});
}

TEST(MidiStop, ClosesTheDeviceAndForgetsTheTable) {
  MidiGuest g;
  g.call_c(kStartMidiInput);
  g.log.clear();
  g.call_c(kStopMidiInput);
  EXPECT_EQ(g.log, std::vector<std::string>{"close 85"});
  EXPECT_EQ(g.word(kMidiDeviceCount), 0);
  EXPECT_EQ(g.word(kMidiHandle), 0);
  EXPECT_EQ(g.text_at(kMidiDeviceCaps + 8), "");
  g.call_c(kStopMidiInput);  // nothing open: nothing closed
  EXPECT_EQ(g.log.size(), 1u);
  g.set(g.midi, 0);
  g.call_c(kMidiInfoCommand);
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"midi off", "channel 1", "device 0", "devices 0"}));
}

}  // namespace
}  // namespace recomp::engine::testing
