#include "mods/video_modes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/video/host_window.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "src/overrides/runtime_links.h"

namespace recomp::mods {
namespace {

// Engine functions called as the guest calls them.
constexpr uint32_t kAllocateFileMemory = 0x4392A0;
constexpr uint32_t kFreeFileMemory = 0x4392B0;
constexpr uint32_t kSetConsoleVariable = 0x42F2A0;
constexpr uint32_t kCustomModeVariable = 0x4DF828;  // the variable's name text
constexpr uint32_t kVideoWidth = 0xB12868;
constexpr uint32_t kVideoHeight = 0xB1286C;

constexpr VideoMode kStandardModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}};
constexpr VideoMode kAddedModes[] = {{1280, 720},  {1600, 900},  {1680, 1050}, {1920, 1080},
                                     {1920, 1200}, {2560, 1080}, {2560, 1440}, {3840, 2160}};

constexpr std::string_view kListAnchor = "linkstring 9 \"1600 x 1200\"";
constexpr std::string_view kPopupAnchor = "addpopup \"MENU\" \"1600 x 1200\"";

// The host window's answer; none when the display can't be asked.
DesktopMode host_desktop() {
  const std::optional<DesktopSize> size = desktop_mode();
  if (!size || size->width > INT32_MAX || size->height > INT32_MAX) return {};
  return {true, static_cast<int32_t>(size->width), static_cast<int32_t>(size->height)};
}
DesktopQuery desktop_query = &host_desktop;

bool is_standard(const VideoMode& mode) {
  return std::find(std::begin(kStandardModes), std::end(kStandardModes), mode) != std::end(kStandardModes);
}

// Where the line holding the first match of anchor ends (before its CR LF or LF), or none.
std::optional<size_t> end_of_anchor_line(std::string_view text, std::string_view anchor) {
  const size_t match = text.find(anchor);
  if (match == std::string_view::npos) return std::nullopt;
  size_t end = text.find('\n', match);
  if (end == std::string_view::npos) end = text.size();
  if (end > 0 && text[end - 1] == '\r') --end;
  return end;
}

// The name compared as "ui/options.urc", "\" read as "/" and A-Z ignoring case; read byte by
// byte so that every other file costs no more than this.
bool is_options_menu(const CpuContext& c, uint32_t name) {
  constexpr std::string_view kName = "ui/options.urc";
  for (uint32_t i = 0; i < kName.size(); ++i) {
    uint8_t b = r8(c, name + i);
    if (b == '\\') b = '/';
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
    if (b != static_cast<uint8_t>(kName[i])) return false;
  }
  return r8(c, name + static_cast<uint32_t>(kName.size())) == 0;
}

}  // namespace

DesktopQuery set_desktop_query(DesktopQuery query) {
  const DesktopQuery previous = desktop_query;
  desktop_query = query ? query : &host_desktop;
  return previous;
}

std::vector<VideoMode> menu_modes(const DesktopMode& desktop) {
  std::vector<VideoMode> modes(std::begin(kAddedModes), std::end(kAddedModes));
  if (desktop.ok && desktop.width > 639 && desktop.height > 479) modes.push_back({desktop.width, desktop.height});
  std::erase_if(modes, is_standard);
  std::sort(modes.begin(), modes.end());
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

std::optional<std::string> patch_menu_text(std::string_view text, const DesktopMode& desktop) {
  const std::optional<size_t> e1 = end_of_anchor_line(text, kListAnchor);
  const std::optional<size_t> e2 = end_of_anchor_line(text, kPopupAnchor);
  if (!e1 || !e2 || *e2 < *e1) return std::nullopt;

  std::string a, b;
  int index = 20;
  for (const VideoMode& m : menu_modes(desktop)) {
    const std::string size = std::to_string(m.width) + " x " + std::to_string(m.height);
    a += "\r\nlinkstring " + std::to_string(index) + " \"" + size + "\"";
    b += "\r\naddpopup \"MENU\" \"" + size + "\" command \"set ui_newvidmode " + std::to_string(index) +
         "; set r_customwidth " + std::to_string(m.width) + "; set r_customheight " + std::to_string(m.height) +
         "; set r_mode -1; vid_restart\"";
    ++index;
  }

  std::string out;
  out.reserve(text.size() + a.size() + b.size());
  out.append(text.substr(0, *e1));
  out.append(a);
  out.append(text.substr(*e1, *e2 - *e1));
  out.append(b);
  out.append(text.substr(*e2));
  return out;
}

void patch_options_menu(CpuContext& c) {
  const uint32_t name = arg(c, 1);
  const uint32_t out = arg(c, 2);
  overrides::call_replaced(c, kReadWholeFile);
  const auto n = static_cast<int32_t>(c.eax);
  if (name == 0 || out == 0 || n <= 0 || !is_options_menu(c, name)) return;

  const uint32_t block = r32(c, out);
  const uint8_t* bytes = guest_span(c, block, static_cast<uint32_t>(n));
  const std::optional<std::string> text =
      patch_menu_text({reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)}, desktop_query());
  if (!text) return;

  // Engine functions are called with this override's address as the return address.
  const ReturnTo from{kReadWholeFile};
  const auto m = static_cast<uint32_t>(text->size());
  const uint32_t fresh = call_c<uint32_t>(c, from, kAllocateFileMemory, m + 1);
  if (fresh == 0) {
    c.eax = static_cast<uint32_t>(n);
    return;
  }
  uint8_t* dest = guest_span(c, fresh, uint64_t{m} + 1);
  std::memcpy(dest, text->data(), m);
  dest[m] = 0;
  call_c(c, from, kFreeFileMemory, block);
  w32(c, out, fresh);
  c.eax = m;
}

void show_custom_mode_label(CpuContext& c) {
  overrides::call_replaced(c, kVideoMenuRefresh);
  const uint32_t w = r32(c, kVideoWidth), h = r32(c, kVideoHeight);
  if (is_standard({w, h})) return;

  // The label lives in 64 bytes of guest stack that end at ESP rounded down to 4; the setter
  // takes its copy before it returns.
  struct RestoreEsp {
    CpuContext& c;
    uint32_t esp;
    ~RestoreEsp() { c.esp = esp; }
  } restore{c, c.esp};
  c.esp &= ~3u;
  Local area(c, 64);
  write_guest_string(c, area.address(), std::to_string(w) + " x " + std::to_string(h));
  call_c<uint32_t>(c, ReturnTo{kVideoMenuRefresh}, kSetConsoleVariable, kCustomModeVariable, area.address());
}

}  // namespace recomp::mods
