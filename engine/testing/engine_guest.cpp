#include "engine/testing/engine_guest.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>
#include <utility>

#include "engine/core/variables/console_variable.h"
#include "engine/entries.h"
#include "engine/globals.h"
#include "mods/video_modes.h"
#include "modules/crt/api.h"
#include "src/overrides/runtime_links.h"
#include "src/overrides/view_input.h"

namespace recomp::engine::testing {
namespace {

// The engine's routines that other folders build, written out here rather than taken from
// engine/services.h, so that a wrong address there shows.
constexpr uint32_t kPrintMessage = 0x42d110;
constexpr uint32_t kPrintDeveloperMessage = 0x42d2a0;
constexpr uint32_t kReportError = 0x42d340;
constexpr uint32_t kGetCommandArgCount = 0x42cb50;
constexpr uint32_t kAddCommand = 0x42cd30;
constexpr uint32_t kReadWholeFile = 0x430df0;
constexpr uint32_t kFreeFile = 0x431090;
constexpr uint32_t kCopyStringBounded = 0x43dd10;
constexpr uint32_t kCompareNoCase = 0x43de00;
constexpr uint32_t kFormatString = 0x43de20;
constexpr uint32_t kGetMilliseconds = 0x45a670;
// Natives of this image that the stand-ins call as the real routines do.
constexpr uint32_t kFreeMemory = 0x438de0;
constexpr uint32_t kInitMemory = 0x439200;
constexpr uint32_t kAllocateFileMemory = 0x4392a0;

std::string fold(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

EngineGuest::EngineGuest() {
  install(engine_entries());
  write_supplied_data(c);

  // Engine image data the utilities read where it lies; the values are the tests' own.
  text(kEmptyText, "");
  text(kMemoryGuardText, "tracked memory: a trailing guard is damaged");  // 44 bytes here
  text(kMemoryTouchFormat, "touched %d KB in %d ms\n");
  text(kMemoryCommandName, "memoryreport");
  f32(kRandomFractionScale, 1.0f / 65536.0f);
  f32(kColorByteScale, 255.0f);
  f32(kFloatZero, 0.0f);
  f32(kFloatOne, 1.0f);
  f64(kDoubleOne, 1.0);
  f64(kDoubleNearZero, 0.0);
  f64(kSlerpThreshold, 1e-6);
  f64(kDegreesToRadians, std::numbers::pi / 180.0);
  // The input devices' and MIDI's texts.
  static constexpr std::pair<uint32_t, const char*> kInputTexts[] = {
      {kZeroText, "0"},
      {kOneText, "1"},
      {kMinusOneText, "-1"},
      {kEndOfLineText, "\n"},
      {kInputReadyText, "input ready"},
      {kMouseReadyText, "mouse device ready"},
      {kMouseBufferSizeFailedText, "mouse buffer size failed"},
      {kMouseCooperationFailedText, "mouse cooperation failed"},
      {kMouseDataFormatFailedText, "mouse data format failed"},
      {kMouseDeviceFailedText, "mouse device failed"},
      {kInputRootFailedText, "input root failed"},
      {kInputEntryMissingText, "input entry missing"},
      {kInputEntryName, "CreateInput"},
      {kInputLoadFailedText, "input library failed"},
      {kInputLibraryName, "input.dll"},
      {kInputLibraryStartText, "input library start"},
      {kMouseModeName, "mousemode"},
      {kMouseFallbackText, "window-system mouse instead"},
      {kMouseWindowSystemText, "window-system mouse"},
      {kMouseModeForcedText, "mouse mode forced"},
      {kMouseOffText, "mouse off"},
      {kInputStartText, "input start"},
      {kMidiCommandName, "midiinfo"},
      {kJoystickThresholdName, "joythreshold"},
      {kJoystickThresholdDefault, "0.15"},
      {kJoystickPrintName, "joyprint"},
      {kJoystickMouseFactorName, "joyfactor"},
      {kJoystickMouseFactorDefault, "0.01"},
      {kJoystickName, "joystick"},
      {kMidiDeviceName, "mididevice"},
      {kMidiChannelName, "midichannel"},
      {kMidiName, "midi"},
      {kJoystickNoHatText, "no hat"},
      {kJoystickHatText, "hat"},
      {kJoystickCapsFormat, "caps %x"},
      {kJoystickAxesFormat, "axes %d of %d"},
      {kJoystickButtonsFormat, "buttons %d of %d"},
      {kJoystickKeyFormat, "key %s"},
      {kJoystickDriverFormat, "driver %s"},
      {kJoystickProductFormat, "product %s"},
      {kJoystickFoundText, "joystick found"},
      {kJoystickCapsFailedFormat, "joystick caps failed %d"},
      {kJoystickNotFoundFormat, "no joystick answers %d"},
      {kJoystickNoDevicesText, "no joystick devices"},
      {kJoystickOffText, "joystick off"},
      {kJoystickStateFormat, "%x %d %.2f %.2f %.2f %.2f %d %d"},
      {kMidiProductFormat, "product %d"},
      {kMidiMakerFormat, "maker %d"},
      {kMidiDeviceFormat, "%d: %s"},
      {kMidiOtherMark, " "},
      {kMidiChosenMark, "*"},
      {kMidiCountFormat, "devices %d"},
      {kMidiDeviceNumberFormat, "device %d"},
      {kMidiChannelFormat, "channel %d"},
      {kMidiSwitchFormat, "midi %s"},
      {kMidiOnText, "on"},
      {kMidiOffText, "off"},
      // The record's first three words after the device: ids, driver version, name's first bytes.
      {kMidiOpenFailedFormat, "midi device %d failed: %x %x %x"},
  };
  for (const auto& [address, t] : kInputTexts) text(address, t);
  f64(kJoystickAxisScale, 1.0 / 32768.0);
  f32(kJoystickAxisLowest, -1.0f);
  developer_variable = alloc(ConsoleVariable::kSize);
  std::memset(guest_span(c, developer_variable, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
  w32(c, kDeveloperVariable, developer_variable);

  print_at(kPrintMessage, kConsole);
  print_at(kPrintDeveloperMessage, kDeveloper);
  error_at(kReportError);
  stub_at(kGetMilliseconds, [this](CpuContext& g) {
    g.eax = static_cast<uint32_t>(clock);
    clock += clock_step;
    ret(g);
  });
  stub_at(kAddCommand, [this](CpuContext& g) {
    commands.push_back({text_at(arg(g, 1)), arg(g, 2)});
    ret(g);
  });
  stub_at(kGetCommandArgCount, [this](CpuContext& g) {
    g.eax = static_cast<uint32_t>(arg_count);
    ret(g);
  });
  // (destination, source, size): at most size - 1 characters, always terminated.
  stub_at(kCopyStringBounded, [this](CpuContext& g) {
    const uint32_t to = arg(g, 1), from = arg(g, 2);
    const auto size = static_cast<int32_t>(arg(g, 3));
    if (from == 0 || size < 1) throw Reported{0, "CopyStringBounded: no source or no room"};
    std::string s = text_at(from);
    if (s.size() > static_cast<size_t>(size - 1)) s.resize(static_cast<size_t>(size - 1));
    text(to, s);
    ret(g);
  });
  stub_at(kCompareNoCase, [this](CpuContext& g) {
    const std::string a = fold(text_at(arg(g, 1))), b = fold(text_at(arg(g, 2)));
    g.eax = a == b ? 0u : (a < b ? static_cast<uint32_t>(-1) : 1u);
    ret(g);
  });
  // (destination, size, format, ...): cut to size - 1 characters, with a warning when cut.
  stub_at(kFormatString, [this](CpuContext& g) {
    const uint32_t to = arg(g, 1), size = arg(g, 2);
    const int32_t n = crt::body::format_cut(g, to, size, arg(g, 3), VaArgs{g.esp + 16});
    if (n >= static_cast<int32_t>(size)) printed.push_back({kConsole, "FormatString: text cut"});
    g.eax = to;
    ret(g);
  });
  stub_at(kFreeFile, [this](CpuContext& g) {
    files_freed.push_back(arg(g, 1));
    recomp::call_c(g, kFreeMemory, arg(g, 1));
    ret(g);
  });

  // (name, buffer pointer or 0, quiet) -> length, or -1 with the pointer cleared. It sits behind
  // the options-menu override, as the engine's own native does in a run.
  const uint32_t reader = stub([this](CpuContext& g) {
    const uint32_t name = arg(g, 1), out = arg(g, 2);
    files_asked.push_back(text_at(name));
    const auto found = files.find(text_at(name));
    if (found == files.end()) {
      if (out != 0) w32(g, out, 0);
      g.eax = static_cast<uint32_t>(-1);
    } else {
      const std::string& bytes = found->second;
      const auto n = static_cast<uint32_t>(bytes.size());
      if (out != 0) {
        const uint32_t block = recomp::call_c<uint32_t>(g, kAllocateFileMemory, n + 1);
        uint8_t* to = guest_span(g, block, uint64_t{n} + 1);
        std::memcpy(to, bytes.data(), n);
        to[n] = 0;
        w32(g, out, block);
      }
      g.eax = n;
    }
    ret(g);
  });
  // The mouse-button native sits behind the click override, as in a run.
  static MergedDispatch merged;
  const DispatchEntry list[] = {{kReadWholeFile, c.dispatch.find(reader)},
                                {overrides::kMouseButtonEvent, c.dispatch.find(overrides::kMouseButtonEvent)}};
  const DispatchEntry override_entry[] = {raw_entry(mods::kReadWholeFile, &mods::patch_options_menu),
                                          raw_entry(overrides::kMouseButtonEvent, &overrides::sticky_click)};
  const std::span<const DispatchEntry> lists[] = {list};
  merged = merge_dispatch(lists, override_entry);
  recomp::overrides::use_merged_dispatch(merged);
  install(merged.entries);

  call_c(kInitMemory);
}

void EngineGuest::set_developer(int32_t value) {
  w32(c, developer_variable + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
}

std::string EngineGuest::trace_of(const std::function<void()>& call) {
  const char* before = std::getenv("RECOMP_TRACE");
  const std::string saved = before ? before : "";
  setenv("RECOMP_TRACE", "1", 1);
  std::string out = recomp::testing::capture_stdout([&] {
    try {
      call();
    } catch (const Reported&) {
    }
  });
  if (before)
    setenv("RECOMP_TRACE", saved.c_str(), 1);
  else
    unsetenv("RECOMP_TRACE");
  return out;
}

std::vector<std::string> EngineGuest::printed_on(const std::string& channel) const {
  std::vector<std::string> out;
  for (const Printed& p : printed)
    if (p.channel == channel) out.push_back(p.text);
  return out;
}

}  // namespace recomp::engine::testing
