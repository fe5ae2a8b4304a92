#include "runtime/src/host/hotkeys/hotkeys.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "disc/src/text.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/host/launcher/text_case.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

std::mutex g_mutex;
std::vector<HotkeyCode>* g_codes = new std::vector<HotkeyCode>;

std::optional<uint32_t> parse_number(std::string_view text, unsigned base) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// The value grammar; none when the value is rejected.
std::optional<HotkeyCode> parse_value(std::string_view value) {
  if (value.empty()) return 0;
  if (equals_ignoring_ascii_case(value, "none")) return 0;
  if (value.starts_with("pad:")) {
    const std::string_view name = value.substr(4);
    for (size_t n = 0; n < GamepadButtonNames.size(); ++n) {
      if (equals_ignoring_ascii_case(name, GamepadButtonNames[n])) return kHotkeyPadBit + static_cast<uint32_t>(n);
    }
    return std::nullopt;
  }
  if ((value[0] == 'F' || value[0] == 'f') && value.size() > 1) {
    if (auto n = parse_number(value.substr(1), 10); n && *n >= 1 && *n <= 12) return kKeyF1 - 1 + *n;
  }
  if (value.starts_with("0x")) {
    auto n = parse_number(value.substr(2), 16);
    if (!n || *n == 0) return std::nullopt;
    return *n;
  }
  if (value.size() == 1) {
    const char c = value[0];
    if (c >= '0' && c <= '9') return static_cast<HotkeyCode>(c);
    if (c >= 'a' && c <= 'z') return static_cast<HotkeyCode>(c);
    if (c >= 'A' && c <= 'Z') return static_cast<HotkeyCode>(c - 'A' + 'a');
  }
  return std::nullopt;
}

bool is_named_pad(HotkeyCode code) { return (code & kHotkeyPadBit) && (code & ~kHotkeyPadBit) <= 20; }

}  // namespace

std::vector<HotkeyCode> hotkey_get() {
  std::lock_guard lock(g_mutex);
  if (g_codes->size() == HOTKEY_DEFINITIONS.size()) return *g_codes;
  std::vector<HotkeyCode> defaults;
  for (const HotkeyDefinition& d : HOTKEY_DEFINITIONS) defaults.push_back(d.default_code);
  return defaults;
}

void hotkey_set(std::vector<HotkeyCode> codes) {
  std::lock_guard lock(g_mutex);
  *g_codes = std::move(codes);
}

void hotkey_set_exclusive(size_t index, HotkeyCode code) {
  std::vector<HotkeyCode> codes = hotkey_get();
  if (index >= codes.size()) stop("hotkey index " + std::to_string(index) + " is out of range");
  if (code != 0) {
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == code) {
        codes[i] = codes[index];
        break;
      }
    }
  }
  codes[index] = code;
  hotkey_set(std::move(codes));
}

bool parse_hotkey_setting(std::string_view key, std::string_view value) {
  if (!key.starts_with("hotkey.")) return false;
  std::optional<size_t> index;
  for (size_t i = 0; i < HOTKEY_DEFINITIONS.size(); ++i) {
    if (key.substr(7) == HOTKEY_DEFINITIONS[i].id) index = i;
  }
  if (!index) return true;
  if (std::optional<HotkeyCode> code = parse_value(trim_unicode_space(value))) hotkey_set_exclusive(*index, *code);
  return true;
}

std::string hotkey_setting_text(HotkeyCode code) {
  if (code == 0) return "none";
  if (code >= kKeyF1 && code <= kKeyF12) return "F" + std::to_string(code - (kKeyF1 - 1));
  if (is_named_pad(code)) return "pad:" + std::string(GamepadButtonNames[code & ~kHotkeyPadBit]);
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", code);
  return hex;
}

std::string hotkey_display_name(HotkeyCode code) {
  if (code == 0) return "None";
  if (is_named_pad(code)) return "Pad " + std::string(GamepadButtonNames[code & ~kHotkeyPadBit]);
  std::string text = hotkey_setting_text(code);
  if (text.size() <= 1 || !text.starts_with("0x")) return text;
  void* sdl = sys_dlopen_sdl3();
  if (!sdl) return text;
  using GetKeyName = const char* (*)(uint32_t);
  auto get_key_name = reinterpret_cast<GetKeyName>(sys_dlsym(sdl, "SDL_GetKeyName"));
  if (!get_key_name) stop("this SDL3 has no SDL_GetKeyName");
  const char* name = get_key_name(code);
  if (!name || !*name) return text;
  return lossy_utf8(name);
}

std::string hotkey_settings_lines(std::span<const HotkeyDefinition> definitions, std::span<const HotkeyCode> codes) {
  std::string out;
  for (size_t i = 0; i < definitions.size() && i < codes.size(); ++i) {
    out += "hotkey." + std::string(definitions[i].id) + "=" + hotkey_setting_text(codes[i]) + "\n";
  }
  return out;
}

}  // namespace recomp
