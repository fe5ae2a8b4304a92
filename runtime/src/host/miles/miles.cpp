#include "runtime/src/host/miles/miles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/audio/audio_output.h"
#include "runtime/src/host/miles/decode.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {
namespace {

MilesState& miles(CpuContext& c) { return c.runtime->miles; }
// Handlers that act on a sample make its record when the handle is new.
MilesSample& sample(CpuContext& c, uint32_t handle) { return miles(c).samples[handle]; }
float float_arg(const CpuContext& c, uint32_t k) { return load<float>(c, c.esp + 4 * k); }

// Offsets are in 16-bit PCM of the sound's channels, whatever the file held.
double block_size(const MilesSample& s) { return s.sound ? static_cast<double>(s.channels) * 2.0 : 2.0; }

uint32_t clamp_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

float volume_from(uint32_t value) { return static_cast<float>(std::min<uint32_t>(value, 127)) / 127.0f; }

void write_if(CpuContext& c, uint32_t pointer, uint32_t value) {
  if (pointer) w32(c, pointer, value);
}

uint32_t shutdown(CpuContext& c) {
  miles(c).samples.clear();
  return 0;
}

uint32_t wave_out_open(CpuContext& c) {
  write_if(c, arg(c, 1), kMilesDriver);
  write_if(c, arg(c, 2), 0);
  if (!c.runtime->audio.stream) open_audio_device(*c.runtime);
  return 0;
}

uint32_t digital_configuration(CpuContext& c) {
  write_if(c, arg(c, 2), 44100);
  write_if(c, arg(c, 3), 3);
  if (const uint32_t text = arg(c, 4)) {
    static constexpr char kDevice[] = "Device: SDL";
    std::memcpy(guest_span(c, text, sizeof kDevice), kDevice, sizeof kDevice);
  }
  return 0;
}

uint32_t set_master_volume(CpuContext& c) {
  miles(c).master_volume = volume_from(arg(c, 2));
  return 0;
}

uint32_t enumerate_providers(CpuContext& c) {
  const uint32_t state = arg(c, 1);
  if (r32(c, state) != 0) return 0;
  w32(c, state, 1);
  w32(c, arg(c, 2), kMilesProvider);
  MilesState& m = miles(c);
  if (!m.provider_name) {
    static constexpr char kName[] = "Miles Fast 2D Positional Audio";
    m.provider_name = guest_heap_alloc(c, sizeof kName);
    std::memcpy(guest_span(c, m.provider_name, sizeof kName), kName, sizeof kName);
  }
  w32(c, arg(c, 3), m.provider_name);
  return 1;
}

uint32_t provider_attribute(CpuContext& c) {
  if (const uint32_t out = arg(c, 3)) w32(c, out, read_guest_string(c, arg(c, 2)) == "Maximum supported samples" ? 64 : 0);
  return 0;
}

uint32_t set_orientation(CpuContext& c) {
  if (arg(c, 1) == kMilesListener) {
    MilesState& m = miles(c);
    m.listener_front = {float_arg(c, 2), float_arg(c, 3), float_arg(c, 4)};
    m.listener_up = {float_arg(c, 5), float_arg(c, 6), float_arg(c, 7)};
  }
  return 0;
}

MilesVector& position_of(CpuContext& c, uint32_t object) {
  return object == kMilesListener ? miles(c).listener_position : sample(c, object).position_3d;
}

uint32_t set_position(CpuContext& c) {
  position_of(c, arg(c, 1)) = {float_arg(c, 2), float_arg(c, 3), float_arg(c, 4)};
  return 0;
}

uint32_t get_position(CpuContext& c) {
  const MilesVector v = position_of(c, arg(c, 1));
  const float values[3] = {v.x, v.y, v.z};
  for (uint32_t k = 0; k < 3; ++k)
    if (const uint32_t out = arg(c, 2 + k)) store(c, out, values[k]);
  return 0;
}

uint32_t last_error(CpuContext& c) {
  MilesState& m = miles(c);
  if (!m.last_error_text) {
    m.last_error_text = guest_heap_alloc(c, 1);
    w8(c, m.last_error_text, 0);
  }
  return m.last_error_text;
}

template <bool Is3d>
uint32_t allocate_sample(CpuContext& c) {
  MilesState& m = miles(c);
  const uint32_t handle = m.next_handle++;
  MilesSample fresh;
  fresh.is_3d = Is3d;
  m.samples[handle] = std::move(fresh);
  return handle;
}

uint32_t release_sample(CpuContext& c) {
  miles(c).samples.erase(arg(c, 1));
  return 0;
}

uint32_t init_sample(CpuContext& c) {
  sample(c, arg(c, 1)) = MilesSample{};
  return 0;
}

uint32_t attach(MilesSample& s, std::shared_ptr<const DecodedSound> sound) {
  s.channels = sound ? sound->channels : 0;
  s.rate = sound ? sound->rate : 0;
  s.sound = std::move(sound);
  s.loop_end_set = false;
  s.position = 0;
  s.loop_start = 0;
  s.status = kMilesStatusDone;
  return s.sound ? 1 : 0;
}

uint32_t set_named_file(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  return attach(s, decode_guest_sound(c, arg(c, 3), true, arg(c, 4)));
}

uint32_t set_3d_file(CpuContext& c) {
  const uint32_t handle = arg(c, 1);
  sample(c, handle);
  auto sound = decode_guest_sound(c, arg(c, 2), false, 0);
  MilesSample& s = sample(c, handle);
  s.loop_count = 1;
  return attach(s, std::move(sound));
}

uint32_t start_sample(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  if (s.sound) {
    s.position = 0;
    s.status = kMilesStatusPlaying;
  }
  return 0;
}

uint32_t stop_sample(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  if (s.status == kMilesStatusPlaying) s.status = kMilesStatusStopped;
  return 0;
}

uint32_t resume_sample(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  if (s.sound && (s.status == kMilesStatusStopped || s.status == kMilesStatusDone)) s.status = kMilesStatusPlaying;
  return 0;
}

uint32_t end_sample(CpuContext& c) {
  sample(c, arg(c, 1)).status = kMilesStatusDone;
  return 0;
}

uint32_t sample_status(CpuContext& c) {
  const auto& samples = miles(c).samples;
  const auto it = samples.find(arg(c, 1));
  return it == samples.end() ? 1 : it->second.status;
}

uint32_t active_count(CpuContext& c) {
  uint32_t n = 0;
  for (const auto& [handle, s] : miles(c).samples) n += s.status == kMilesStatusPlaying;
  return n;
}

uint32_t set_volume(CpuContext& c) {
  sample(c, arg(c, 1)).volume = volume_from(arg(c, 2));
  return 0;
}

uint32_t set_pan(CpuContext& c) {
  sample(c, arg(c, 1)).pan = volume_from(arg(c, 2));
  return 0;
}

uint32_t set_loop_count(CpuContext& c) {
  sample(c, arg(c, 1)).loop_count = arg(c, 2);
  return 0;
}

uint32_t set_loop_block(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  const auto start = static_cast<int32_t>(arg(c, 2));
  const auto end = static_cast<int32_t>(arg(c, 3));
  const double b = block_size(s);
  s.loop_start = std::max(start, 0) / b;
  s.loop_end_set = end >= 0;
  s.loop_end = end / b;
  return 0;
}

uint32_t set_sample_position(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  s.position = arg(c, 2) / block_size(s);
  return 0;
}

uint32_t set_ms_position(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  const double rate = s.sound ? s.rate : 22050.0;
  s.position = arg(c, 2) * rate / 1000.0;
  return 0;
}

uint32_t ms_position(CpuContext& c) {
  const MilesSample& s = sample(c, arg(c, 1));
  uint32_t total = 0, current = 0;
  if (s.sound) {
    const uint64_t frames = s.sound->samples.size() / std::max<uint64_t>(s.channels, 1);
    total = clamp_u32(static_cast<double>(frames) * 1000.0 / s.rate);
    current = clamp_u32(s.position * 1000.0 / s.rate);
  }
  write_if(c, arg(c, 2), total);
  write_if(c, arg(c, 3), current);
  return 0;
}

uint32_t playback_rate(CpuContext& c) {
  const MilesSample& s = sample(c, arg(c, 1));
  return s.sound ? clamp_u32(s.rate) : 22050;
}

uint32_t granularity(CpuContext& c) { return static_cast<uint32_t>(block_size(sample(c, arg(c, 1)))); }

uint32_t sample_length(CpuContext& c) {
  const MilesSample& s = sample(c, arg(c, 1));
  return s.sound ? static_cast<uint32_t>(s.sound->samples.size() * 2) : 0;
}

uint32_t set_distances(CpuContext& c) {
  MilesSample& s = sample(c, arg(c, 1));
  s.max_distance = float_arg(c, 2);
  const float minimum = float_arg(c, 3);
  s.min_distance = minimum > 0.001f ? minimum : 0.001f;
  return 0;
}

uint32_t sample_attribute(CpuContext& c) {
  sample(c, arg(c, 1));
  write_if(c, arg(c, 3), 0);
  return 0;
}

struct Named {
  std::string_view name;
  GuestFn handler;
};

constexpr Named kHandlers[] = {
    {"_AIL_startup@0", &stdcall_body<0, &answer<1>>},
    {"_AIL_shutdown@0", &stdcall_body<0, &shutdown>},
    {"_AIL_waveOutOpen@16", &stdcall_body<16, &wave_out_open>},
    {"_AIL_waveOutClose@4", &stdcall_body<4, &answer<0>>},
    {"_AIL_digital_CPU_percent@4", &stdcall_body<4, &answer<0>>},
    {"_AIL_open_3D_provider@4", &stdcall_body<4, &answer<0>>},
    {"_AIL_close_3D_provider@4", &stdcall_body<4, &answer<0>>},
    {"_AIL_close_3D_listener@4", &stdcall_body<4, &answer<0>>},
    {"_AIL_digital_handle_release@4", &stdcall_body<4, &answer<1>>},
    {"_AIL_digital_handle_reacquire@4", &stdcall_body<4, &answer<1>>},
    {"_AIL_digital_configuration@16", &stdcall_body<16, &digital_configuration>},
    {"_AIL_set_digital_master_volume@8", &stdcall_body<8, &set_master_volume>},
    {"_AIL_set_preference@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_speaker_type@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_room_type@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_sample_effects_level@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_sample_obstruction@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_sample_occlusion@8", &stdcall_body<8, &answer<0>>},
    {"_AIL_set_3D_provider_preference@12", &stdcall_body<12, &answer<0>>},
    {"_AIL_set_3D_sample_preference@12", &stdcall_body<12, &answer<0>>},
    {"_AIL_set_3D_velocity_vector@16", &stdcall_body<16, &answer<0>>},
    {"_AIL_enumerate_3D_providers@12", &stdcall_body<12, &enumerate_providers>},
    {"_AIL_3D_provider_attribute@12", &stdcall_body<12, &provider_attribute>},
    {"_AIL_open_3D_listener@4", &stdcall_body<4, &answer<kMilesListener>>},
    {"_AIL_set_3D_orientation@28", &stdcall_body<28, &set_orientation>},
    {"_AIL_set_3D_position@16", &stdcall_body<16, &set_position>},
    {"_AIL_3D_position@16", &stdcall_body<16, &get_position>},
    {"_AIL_last_error@0", &stdcall_body<0, &last_error>},
    {"_AIL_allocate_sample_handle@4", &stdcall_body<4, &allocate_sample<false>>},
    {"_AIL_allocate_3D_sample_handle@4", &stdcall_body<4, &allocate_sample<true>>},
    {"_AIL_release_sample_handle@4", &stdcall_body<4, &release_sample>},
    {"_AIL_release_3D_sample_handle@4", &stdcall_body<4, &release_sample>},
    {"_AIL_init_sample@4", &stdcall_body<4, &init_sample>},
    {"_AIL_set_named_sample_file@20", &stdcall_body<20, &set_named_file>},
    {"_AIL_set_3D_sample_file@8", &stdcall_body<8, &set_3d_file>},
    {"_AIL_start_sample@4", &stdcall_body<4, &start_sample>},
    {"_AIL_start_3D_sample@4", &stdcall_body<4, &start_sample>},
    {"_AIL_stop_sample@4", &stdcall_body<4, &stop_sample>},
    {"_AIL_stop_3D_sample@4", &stdcall_body<4, &stop_sample>},
    {"_AIL_resume_sample@4", &stdcall_body<4, &resume_sample>},
    {"_AIL_resume_3D_sample@4", &stdcall_body<4, &resume_sample>},
    {"_AIL_end_sample@4", &stdcall_body<4, &end_sample>},
    {"_AIL_end_3D_sample@4", &stdcall_body<4, &end_sample>},
    {"_AIL_sample_status@4", &stdcall_body<4, &sample_status>},
    {"_AIL_3D_sample_status@4", &stdcall_body<4, &sample_status>},
    {"_AIL_active_sample_count@4", &stdcall_body<4, &active_count>},
    {"_AIL_set_sample_volume@8", &stdcall_body<8, &set_volume>},
    {"_AIL_set_3D_sample_volume@8", &stdcall_body<8, &set_volume>},
    {"_AIL_set_sample_pan@8", &stdcall_body<8, &set_pan>},
    {"_AIL_set_sample_loop_count@8", &stdcall_body<8, &set_loop_count>},
    {"_AIL_set_3D_sample_loop_count@8", &stdcall_body<8, &set_loop_count>},
    {"_AIL_set_sample_loop_block@12", &stdcall_body<12, &set_loop_block>},
    {"_AIL_set_3D_sample_loop_block@12", &stdcall_body<12, &set_loop_block>},
    {"_AIL_set_sample_position@8", &stdcall_body<8, &set_sample_position>},
    {"_AIL_set_3D_sample_offset@8", &stdcall_body<8, &set_sample_position>},
    {"_AIL_set_sample_ms_position@8", &stdcall_body<8, &set_ms_position>},
    {"_AIL_sample_ms_position@12", &stdcall_body<12, &ms_position>},
    {"_AIL_sample_playback_rate@4", &stdcall_body<4, &playback_rate>},
    {"_AIL_sample_granularity@4", &stdcall_body<4, &granularity>},
    {"_AIL_3D_sample_length@4", &stdcall_body<4, &sample_length>},
    {"_AIL_set_3D_sample_distances@12", &stdcall_body<12, &set_distances>},
    {"_AIL_3D_sample_attribute@12", &stdcall_body<12, &sample_attribute>},
};
static_assert(std::size(kHandlers) == 62);

}  // namespace

bool is_miles_dll(std::string_view module_name) { return is_library_name(module_name, "mss32"); }

GuestFn miles_handler(std::string_view name) {
  for (const Named& entry : kHandlers)
    if (entry.name == name) return entry.handler;
  return nullptr;
}

uint32_t resolve_miles(std::vector<ImportThunk>& thunks, std::string_view name) {
  const GuestFn handler = miles_handler(name);
  if (!handler) {
    std::printf("mss32: no %.*s\n", static_cast<int>(name.size()), name.data());
    std::fflush(stdout);
  }
  thunks.push_back(ImportThunk{"mss32.dll!" + std::string(name), handler});
  return kThunkBase + static_cast<uint32_t>(thunks.size() - 1);
}

}  // namespace recomp
