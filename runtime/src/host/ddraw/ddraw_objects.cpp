#include "runtime/src/host/ddraw/ddraw_objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/ddraw/ddraw_pixels.h"
#include "runtime/src/host/mod/com_object.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

constexpr uint32_t kDescSize = 108;
constexpr uint32_t kEFail = 0x80004005u;

DirectDrawState& dd(CpuContext& c) { return c.runtime->ddraw; }

uint32_t new_object(CpuContext& c, uint32_t table) {
  const uint32_t object = guest_heap_alloc(c, 8);
  w32(c, object, table);
  w32(c, object + 4, 0);
  return object;
}

void write_pixel_format(CpuContext& c, uint32_t at, uint32_t bytes_per_pixel) {
  uint8_t* p = guest_span(c, at, 32);
  std::memset(p, 0, 32);
  const std::array<uint32_t, 8> words = bytes_per_pixel == 1
                                            ? std::array<uint32_t, 8>{32, 0x60, 0, 8, 0, 0, 0, 0}
                                            : std::array<uint32_t, 8>{32, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
  std::memcpy(p, words.data(), 32);
}

void write_description(CpuContext& c, uint32_t at, uint32_t width, uint32_t height, uint32_t bytes_per_pixel,
                       uint32_t pixels) {
  uint8_t* p = guest_span(c, at, kDescSize);
  std::memset(p, 0, kDescSize);
  const uint32_t head[4] = {kDescSize, 0x100F, height, width};
  std::memcpy(p, head, 16);
  const uint32_t pitch = width * bytes_per_pixel;
  std::memcpy(p + 16, &pitch, 4);
  std::memcpy(p + 36, &pixels, 4);
  write_pixel_format(c, at + 72, bytes_per_pixel);
}

uint32_t query_interface(CpuContext& c) {
  w32(c, arg(c, 3), arg(c, 1));
  return 0;
}

constexpr ComSlotEntry kUnknown[] = {
    {0, 3, &com_method<3, &query_interface>}, {4, 1, &com_method<1, &answer<1>>}, {8, 1, &com_method<1, &answer<0>>}};

// ---- IDirectDraw ----

uint32_t create_clipper(CpuContext& c) {
  w32(c, arg(c, 3), new_object(c, dd(c).table_clipper));
  return 0;
}

uint32_t create_palette(CpuContext& c) {
  const uint32_t object = new_object(c, dd(c).table_palette);
  dd(c).palettes[object] = DdPalette{};
  if (const uint32_t table = arg(c, 3)) set_palette_entries(dd(c), c, object, 0, 256, table);
  w32(c, arg(c, 4), object);
  return 0;
}

uint32_t make_surface(CpuContext& c, uint32_t width, uint32_t height) {
  DirectDrawState& state = dd(c);
  SurfaceRecord s;
  s.width = width;
  s.height = height;
  s.bytes_per_pixel = state.depth / 8;
  const uint64_t size = uint64_t{width} * height * s.bytes_per_pixel;
  if (size > 0xFFFFFFF0u) stop("the game's heap is full");
  const uint32_t object = new_object(c, state.table_surface);
  s.pixels = guest_heap_alloc(c, static_cast<uint32_t>(size));
  std::memset(guest_span(c, s.pixels, size), 0, size);
  state.surfaces[object] = s;
  state.guest = &c;
  return object;
}

uint32_t create_surface(CpuContext& c) {
  const uint32_t desc = arg(c, 2);
  const uint32_t flags = r32(c, desc + 4);
  const uint32_t caps = r32(c, desc + 104);
  uint32_t object;
  if (caps & 0x200) {
    object = make_surface(c, c.runtime->screen_width, c.runtime->screen_height);
    dd(c).primary = object;
    if (flags & 0x20) {
      const uint32_t back = make_surface(c, c.runtime->screen_width, c.runtime->screen_height);
      dd(c).surfaces[object].attached = back;
    }
  } else {
    object = make_surface(c, r32(c, desc + 12), r32(c, desc + 8));
  }
  w32(c, arg(c, 3), object);
  return 0;
}

uint32_t enum_display_modes(CpuContext& c) {
  const uint32_t context = arg(c, 4);
  const uint32_t callback = arg(c, 5);
  const uint32_t desc = guest_heap_alloc(c, kDescSize);
  for (uint32_t bytes : {1u, 2u}) {
    write_description(c, desc, 640, 480, bytes, 0);
    const uint32_t ebx = c.ebx, ebp = c.ebp, esi = c.esi, edi = c.edi;
    const uint32_t result = call_std<uint32_t>(c, ReturnTo{0}, callback, desc, context);
    c.ebx = ebx;
    c.ebp = ebp;
    c.esi = esi;
    c.edi = edi;
    if (result == 0) break;
  }
  guest_heap_free(c, desc);
  return 0;
}

uint32_t get_caps(CpuContext& c) {
  for (uint32_t k : {2u, 3u}) {
    const uint32_t caps = arg(c, k);
    if (caps == 0) continue;
    const uint32_t size = r32(c, caps);
    // A size below 4 would wrap to nearly 4 GiB: nothing is zeroed then.
    if (size > 4) std::memset(guest_span(c, caps + 4, size - 4), 0, size - 4);
    w32(c, caps + 4, 0x04000040);
  }
  return 0;
}

uint32_t set_display_mode(CpuContext& c) {
  c.runtime->screen_width = arg(c, 2);
  c.runtime->screen_height = arg(c, 3);
  dd(c).depth = arg(c, 4) == 8 ? 8 : 16;
  return 0;
}

constexpr ComSlotEntry kDirectDraw[] = {
    kUnknown[0],
    kUnknown[1],
    kUnknown[2],
    {16, 4, &com_method<4, &create_clipper>},
    {20, 5, &com_method<5, &create_palette>},
    {24, 4, &com_method<4, &create_surface>},
    {32, 5, &com_method<5, &enum_display_modes>},
    {40, 1, &com_method<1, &answer<0>>},
    {44, 3, &com_method<3, &get_caps>},
    {76, 1, &com_method<1, &answer<0>>},
    {80, 3, &com_method<3, &answer<0>>},
    {84, 6, &com_method<6, &set_display_mode>},
    {88, 3, &com_method<3, &answer<0>>},
};

// ---- IDirectDrawSurface ----

SurfaceRecord& self(CpuContext& c) { return find_surface(dd(c), arg(c, 1)); }

GuestRect read_rect(CpuContext& c, uint32_t at, const SurfaceRecord& whole) {
  if (at == 0) return {0, 0, static_cast<int32_t>(whole.width), static_cast<int32_t>(whole.height)};
  const uint8_t* p = guest_span(c, at, 16);
  GuestRect r;
  std::memcpy(&r, p, 16);
  return r;
}

uint32_t blt(CpuContext& c) {
  const SurfaceRecord dest = self(c);
  const GuestRect rect = read_rect(c, arg(c, 2), dest);
  const uint32_t source_object = arg(c, 3);
  const uint32_t flags = arg(c, 5);
  if (flags & 0x400) {
    fill_surface(c, dest, rect, r32(c, arg(c, 6) + 80));
  } else if (source_object != 0) {
    const SurfaceRecord source = find_surface(dd(c), source_object);
    blit_surface(c, dest, static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top), source,
                 read_rect(c, arg(c, 4), source), (flags & 0x8000) != 0, source.colour_key);
  }
  return 0;
}

uint32_t blt_fast(CpuContext& c) {
  const SurfaceRecord dest = self(c);
  const SurfaceRecord source = find_surface(dd(c), arg(c, 4));
  blit_surface(c, dest, arg(c, 2), arg(c, 3), source, read_rect(c, arg(c, 5), source), (arg(c, 6) & 1) != 0,
               source.colour_key);
  return 0;
}

uint32_t flip(CpuContext& c) {
  SurfaceRecord& s = self(c);
  if (s.attached != 0) std::swap(s.pixels, find_surface(dd(c), s.attached).pixels);
  dd(c).frame_counter++;
  dd(c).drawdib.reset();
  const DdrawFrameHooks& hooks = ddraw_frame_hooks();
  if (hooks.pace_frame) hooks.pace_frame(*c.runtime);
  if (hooks.pump_video) hooks.pump_video(*c.runtime);
  return 0;
}

uint32_t get_attached_surface(CpuContext& c) {
  const uint32_t attached = self(c).attached;
  w32(c, arg(c, 3), attached);
  return attached != 0 ? 0 : kEFail;
}

uint32_t get_pixel_format(CpuContext& c) {
  write_pixel_format(c, arg(c, 2), self(c).bytes_per_pixel);
  return 0;
}

void describe(CpuContext& c, uint32_t at) {
  const SurfaceRecord& s = self(c);
  write_description(c, at, s.width, s.height, s.bytes_per_pixel, s.pixels);
}

uint32_t get_surface_desc(CpuContext& c) {
  describe(c, arg(c, 2));
  return 0;
}

uint32_t lock(CpuContext& c) {
  describe(c, arg(c, 3));
  return 0;
}

uint32_t set_colour_key(CpuContext& c) {
  SurfaceRecord& s = self(c);
  if (const uint32_t key = arg(c, 3)) s.colour_key = static_cast<uint16_t>(r32(c, key));
  return 0;
}

uint32_t set_palette(CpuContext& c) {
  self(c);
  if (const uint32_t palette = arg(c, 2)) dd(c).attached_palette = palette;
  return 0;
}

constexpr ComSlotEntry kSurface[] = {
    kUnknown[0],
    kUnknown[1],
    kUnknown[2],
    {20, 6, &com_method<6, &blt>},
    {28, 6, &com_method<6, &blt_fast>},
    {44, 3, &com_method<3, &flip>},
    {48, 3, &com_method<3, &get_attached_surface>},
    {52, 2, &com_method<2, &answer<0>>},
    {72, 2, &com_method<2, &answer<0>>},
    {84, 2, &com_method<2, &get_pixel_format>},
    {88, 2, &com_method<2, &get_surface_desc>},
    {96, 1, &com_method<1, &answer<0>>},
    {100, 5, &com_method<5, &lock>},
    {108, 1, &com_method<1, &answer<0>>},
    {112, 2, &com_method<2, &answer<0>>},
    {116, 3, &com_method<3, &set_colour_key>},
    {124, 2, &com_method<2, &set_palette>},
    {128, 2, &com_method<2, &answer<0>>},
};

// ---- IDirectDrawClipper and IDirectDrawPalette ----

constexpr ComSlotEntry kClipper[] = {kUnknown[0], kUnknown[1], kUnknown[2], {32, 3, &com_method<3, &answer<0>>}};

uint32_t get_entries(CpuContext& c) {
  const auto it = dd(c).palettes.find(arg(c, 1));
  const uint32_t base = arg(c, 3);
  const uint32_t count = arg(c, 4);
  const uint32_t entries = arg(c, 5);
  if (it == dd(c).palettes.end() || base >= 256) return 0;
  const uint32_t n = std::min(count, 256 - base);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = &it->second[(base + i) * 3];
    w32(c, entries + 4 * i, uint32_t{e[0]} | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16);
  }
  return 0;
}

uint32_t set_entries(CpuContext& c) {
  set_palette_entries(dd(c), c, arg(c, 1), arg(c, 3), arg(c, 4), arg(c, 5));
  return 0;
}

constexpr ComSlotEntry kPalette[] = {
    kUnknown[0], kUnknown[1], kUnknown[2], {16, 5, &com_method<5, &get_entries>}, {24, 5, &com_method<5, &set_entries>}};

void build_tables(CpuContext& c) {
  DirectDrawState& state = dd(c);
  if (state.table_ddraw != 0) return;
  state.table_ddraw = make_com_object(c, "IDirectDraw", 23, kDirectDraw);
  state.table_surface = make_com_object(c, "IDirectDrawSurface", 36, kSurface);
  state.table_clipper = make_com_object(c, "IDirectDrawClipper", 9, kClipper);
  state.table_palette = make_com_object(c, "IDirectDrawPalette", 7, kPalette);
  state.table_ddraw2 = make_com_object(c, "IDirectDraw2", 24, kDirectDraw);
  state.guest = &c;
}

uint32_t direct_draw_create(CpuContext& c) {
  build_tables(c);
  w32(c, arg(c, 2), new_object(c, dd(c).table_ddraw));
  return 0;
}

uint32_t direct_draw_create_clipper(CpuContext& c) {
  build_tables(c);
  w32(c, arg(c, 2), new_object(c, dd(c).table_clipper));
  return 0;
}

}  // namespace

DdrawFrameHooks& ddraw_frame_hooks() {
  static DdrawFrameHooks hooks;
  return hooks;
}

GuestApiHandler resolve_ddraw(std::string_view name) {
  if (name == "DirectDrawCreate") return &com_method<3, &direct_draw_create>;
  if (name == "DirectDrawCreateClipper") return &com_method<3, &direct_draw_create_clipper>;
  return nullptr;
}

}  // namespace recomp
