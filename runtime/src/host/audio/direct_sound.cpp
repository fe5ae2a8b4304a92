#include "runtime/src/host/audio/direct_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/audio/audio_output.h"
#include "runtime/src/host/mod/com_object.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

AudioState& audio(CpuContext& c) { return c.runtime->audio; }
// A buffer that was never created gets an all-zero record.
SoundBuffer& buffer(CpuContext& c) { return audio(c).buffers[arg(c, 1)]; }

uint32_t to_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

uint32_t to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
  return static_cast<uint32_t>(static_cast<int32_t>(t));
}

uint32_t create_sound_buffer(CpuContext& c) {
  const uint32_t desc = arg(c, 2);
  const uint8_t* d = guest_span(c, desc, 20);
  uint32_t flags, bytes, format;
  std::memcpy(&flags, d + 4, 4);
  std::memcpy(&bytes, d + 8, 4);
  std::memcpy(&format, d + 16, 4);

  const uint32_t object = guest_heap_alloc(c, 8);
  w32(c, object, audio(c).direct_sound_buffer_vtable);
  SoundBuffer record;
  record.frequency = 22050;
  record.channels = 2;
  record.bits_per_sample = 16;
  if (format) {
    record.channels = r16(c, format + 2);
    record.frequency = r32(c, format + 4);
    record.bits_per_sample = r16(c, format + 14);
  }
  if (!(flags & 1)) {  // not DSBCAPS_PRIMARYBUFFER
    record.data = guest_heap_alloc(c, std::max<uint32_t>(bytes, 1));
    std::memset(guest_span(c, record.data, bytes), 0, bytes);
  }
  record.length = bytes;
  audio(c).buffers[object] = record;
  w32(c, arg(c, 3), object);
  return 0;
}

uint32_t get_current_position(CpuContext& c) {
  const uint32_t position = to_u32(buffer(c).position);
  if (const uint32_t play = arg(c, 2)) w32(c, play, position);
  if (const uint32_t write = arg(c, 3)) w32(c, write, position);
  return 0;
}

uint32_t get_volume(CpuContext& c) {
  w32(c, arg(c, 2), to_i32(buffer(c).volume));
  return 0;
}

uint32_t get_pan(CpuContext& c) {
  w32(c, arg(c, 2), to_i32(buffer(c).pan));
  return 0;
}

uint32_t get_frequency(CpuContext& c) {
  w32(c, arg(c, 2), to_u32(buffer(c).frequency));
  return 0;
}

uint32_t get_status(CpuContext& c) {
  const SoundBuffer& b = buffer(c);
  w32(c, arg(c, 2), b.playing ? 1u + (b.looping ? 4u : 0u) : 0u);
  return 0;
}

uint32_t lock(CpuContext& c) {
  const SoundBuffer& b = buffer(c);
  const uint32_t length = b.length;
  const uint32_t start = arg(c, 2) % std::max<uint32_t>(length, 1);
  const uint32_t bytes = std::min(arg(c, 3), length);
  const uint32_t first = std::min(length - start, bytes);
  w32(c, arg(c, 4), b.data + start);
  w32(c, arg(c, 5), first);
  if (const uint32_t second = arg(c, 6)) w32(c, second, length - start < bytes ? b.data : 0);
  if (const uint32_t second_bytes = arg(c, 7)) w32(c, second_bytes, bytes - first);
  return 0;
}

uint32_t play(CpuContext& c) {
  SoundBuffer& b = buffer(c);
  b.playing = true;
  b.looping = (arg(c, 4) & 1) != 0;  // DSBPLAY_LOOPING
  return 0;
}

uint32_t set_current_position(CpuContext& c) {
  buffer(c).position = arg(c, 2);
  return 0;
}

uint32_t set_volume(CpuContext& c) {
  buffer(c).volume = static_cast<int32_t>(arg(c, 2));
  return 0;
}

uint32_t set_pan(CpuContext& c) {
  buffer(c).pan = static_cast<int32_t>(arg(c, 2));
  return 0;
}

uint32_t set_frequency(CpuContext& c) {
  if (const uint32_t frequency = arg(c, 2)) buffer(c).frequency = frequency;
  return 0;
}

uint32_t stop_buffer(CpuContext& c) {
  buffer(c).playing = false;
  return 0;
}

uint32_t touch(CpuContext& c) {
  buffer(c);
  return 0;
}

constexpr ComSlotEntry kDirectSound[] = {
    {4, 1, &com_method<1, &answer<1>>},
    {8, 1, &com_method<1, &answer<0>>},
    {12, 4, &com_method<4, &create_sound_buffer>},
    {24, 3, &com_method<3, &answer<0>>},
};

constexpr ComSlotEntry kDirectSoundBuffer[] = {
    {4, 1, &com_method<1, &answer<1>>},
    {8, 1, &com_method<1, &answer<0>>},
    {16, 3, &com_method<3, &get_current_position>},
    {24, 2, &com_method<2, &get_volume>},
    {28, 2, &com_method<2, &get_pan>},
    {32, 2, &com_method<2, &get_frequency>},
    {36, 2, &com_method<2, &get_status>},
    {44, 8, &com_method<8, &lock>},
    {48, 4, &com_method<4, &play>},
    {52, 2, &com_method<2, &set_current_position>},
    {60, 2, &com_method<2, &set_volume>},
    {64, 2, &com_method<2, &set_pan>},
    {68, 2, &com_method<2, &set_frequency>},
    {72, 1, &com_method<1, &stop_buffer>},
    {76, 5, &com_method<5, &touch>},
    {80, 1, &com_method<1, &touch>},
};

uint32_t direct_sound_create(CpuContext& c) {
  AudioState& a = audio(c);
  if (a.direct_sound_vtable == 0) {
    a.direct_sound_vtable = make_com_object(c, "IDirectSound", 11, kDirectSound);
    a.direct_sound_buffer_vtable = make_com_object(c, "IDirectSoundBuffer", 21, kDirectSoundBuffer);
    open_audio_device(*c.runtime);
  }
  const uint32_t object = guest_heap_alloc(c, 8);
  w32(c, object, a.direct_sound_vtable);
  w32(c, arg(c, 2), object);
  return 0;
}

}  // namespace

GuestApiHandler resolve_dsound(std::string_view name) {
  if (name == "DirectSoundCreate") return &com_method<3, &direct_sound_create>;
  return nullptr;
}

}  // namespace recomp
