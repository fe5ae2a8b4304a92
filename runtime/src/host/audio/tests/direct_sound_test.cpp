#include "runtime/src/host/audio/direct_sound.h"

#include <gtest/gtest.h>

#include "runtime/src/host/audio/tests/audio_test_support.h"

namespace recomp {
namespace {

using testing::ScopedEnv;
using testing::TestGuest;

// A guest with DirectSound bound, its SDL replaced by a table that counts opens and refuses.
struct DirectSoundGuest {
  TestGuest g;
  ScopedEnv headless{"RECOMP_HEADLESS", std::nullopt};
  int opens = 0;
  uint32_t create = 0;

  DirectSoundGuest() {
    g.runtime.audio.sdl_lookup = [this](std::string_view name) -> void* {
      if (name == "SDL_InitSubSystem") ++opens;
      return nullptr;
    };
    create = g.thunk("dsound.dll!DirectSoundCreate", resolve_dsound("DirectSoundCreate"));
  }
  uint32_t direct_sound() {
    const uint32_t out = g.alloc(4);
    EXPECT_EQ(g.call_std<uint32_t>(create, 0u, out, 0u), 0u);
    return r32(g.c, out);
  }
  uint32_t method(uint32_t object, uint32_t offset) { return r32(g.c, r32(g.c, object) + offset); }
  // CreateSoundBuffer with flags, bytes and an optional format (channels, rate, bits).
  uint32_t buffer(uint32_t ds, uint32_t flags, uint32_t bytes, bool with_format = false) {
    const uint32_t desc = g.alloc(20);
    uint32_t format = 0;
    if (with_format) {
      format = g.alloc(18);
      w16(g.c, format + 2, 1);
      w32(g.c, format + 4, 11025);
      w16(g.c, format + 14, 8);
    }
    g.words(desc, {20, flags, bytes, 0, format});
    const uint32_t out = g.alloc(4);
    EXPECT_EQ(g.call_std<uint32_t>(method(ds, 12), ds, desc, out, 0u), 0u);
    return r32(g.c, out);
  }
  const SoundBuffer& record(uint32_t object) { return g.runtime.audio.buffers.at(object); }
};

TEST(DirectSound, CreateSoundBufferFormats) {
  DirectSoundGuest d;
  const uint32_t ds = d.direct_sound();
  const uint32_t with = d.buffer(ds, 0, 1000, true);
  const uint32_t without = d.buffer(ds, 0, 1000);
  const uint32_t primary = d.buffer(ds, 1, 0);

  EXPECT_EQ(d.record(with).channels, 1u);
  EXPECT_EQ(d.record(with).frequency, 11025.0);
  EXPECT_EQ(d.record(with).bits_per_sample, 8u);
  EXPECT_EQ(d.record(without).channels, 2u);
  EXPECT_EQ(d.record(without).frequency, 22050.0);
  EXPECT_EQ(d.record(without).bits_per_sample, 16u);
  EXPECT_NE(d.record(without).data, 0u);
  EXPECT_EQ(d.record(without).length, 1000u);
  EXPECT_EQ(d.record(primary).data, 0u);
  EXPECT_EQ(r32(d.g.c, with), d.g.runtime.audio.direct_sound_buffer_vtable);
}

TEST(DirectSound, LockRegions) {
  struct Case {
    uint32_t offset, bytes;
    uint32_t first_at, first_bytes;
    uint32_t second_at, second_bytes;  // second_at relative to data, 0xFFFFFFFF for none
  };
  const Case cases[] = {
      {900, 300, 900, 100, 0, 200},                 // wraps past the end
      {2500, 100, 500, 100, 0xFFFFFFFF, 0},         // offset taken modulo the length
      {0, 5000, 0, 1000, 0xFFFFFFFF, 0},            // at most the whole buffer
      {200, 5000, 200, 800, 0, 200},
  };
  DirectSoundGuest d;
  const uint32_t ds = d.direct_sound();
  const uint32_t b = d.buffer(ds, 0, 1000);
  const uint32_t data = d.record(b).data;
  const uint32_t out = d.g.alloc(16);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << k.offset << " bytes " << k.bytes);
    d.g.words(out, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
    EXPECT_EQ(d.g.call_std<uint32_t>(d.method(b, 44), b, k.offset, k.bytes, out, out + 4, out + 8, out + 12, 0u), 0u);
    EXPECT_EQ(r32(d.g.c, out), data + k.first_at);
    EXPECT_EQ(r32(d.g.c, out + 4), k.first_bytes);
    EXPECT_EQ(r32(d.g.c, out + 8), k.second_at == 0xFFFFFFFF ? 0u : data + k.second_at);
    EXPECT_EQ(r32(d.g.c, out + 12), k.second_bytes);
  }
  // Without the optional second pointers nothing is written there.
  EXPECT_EQ(d.g.call_std<uint32_t>(d.method(b, 44), b, 900u, 300u, out, out + 4, 0u, 0u, 0u), 0u);
  EXPECT_EQ(r32(d.g.c, out + 4), 100u);
}

TEST(DirectSound, SettersGettersAndStatus) {
  DirectSoundGuest d;
  const uint32_t ds = d.direct_sound();
  const uint32_t b = d.buffer(ds, 0, 4000);
  const uint32_t out = d.g.alloc(8);
  auto call = [&](uint32_t offset, auto... args) { return d.g.call_std<uint32_t>(d.method(b, offset), b, args...); };

  call(68, 11025u);
  call(68, 0u);  // 0 keeps the frequency
  call(32, out);
  EXPECT_EQ(r32(d.g.c, out), 11025u);

  call(60, static_cast<uint32_t>(-20000));
  call(24, out);
  EXPECT_EQ(static_cast<int32_t>(r32(d.g.c, out)), -20000);  // kept as set; the mixer floors it
  call(64, static_cast<uint32_t>(-300));
  call(28, out);
  EXPECT_EQ(static_cast<int32_t>(r32(d.g.c, out)), -300);

  call(48, 0u, 0u, 1u);  // DSBPLAY_LOOPING
  call(36, out);
  EXPECT_EQ(r32(d.g.c, out), 5u);
  call(72);
  call(36, out);
  EXPECT_EQ(r32(d.g.c, out), 0u);

  call(52, 1234u);
  d.g.words(out, {0xAAAAAAAA, 0xAAAAAAAA});
  call(16, out, 0u);
  EXPECT_EQ(r32(d.g.c, out), 1234u);
  EXPECT_EQ(r32(d.g.c, out + 4), 0xAAAAAAAAu);
}

TEST(DirectSound, SecondCreateSharesTablesAndOpensOnce) {
  DirectSoundGuest d;
  const uint32_t first = d.direct_sound();
  const size_t thunks = d.g.c.thunks.size();
  const uint32_t second = d.direct_sound();
  EXPECT_NE(first, second);
  EXPECT_EQ(r32(d.g.c, first), r32(d.g.c, second));
  EXPECT_EQ(d.g.c.thunks.size(), thunks);
  EXPECT_EQ(d.opens, 1);
}

TEST(DirectSound, UnservedSlotStops) {
  DirectSoundGuest d;
  const uint32_t ds = d.direct_sound();
  const uint32_t b = d.buffer(ds, 0, 100);
  EXPECT_STOP(d.g.call_std<uint32_t>(d.method(b, 0x38), b, 0u), "the runtime doesn't have IDirectSoundBuffer method 0x38 yet");
}

}  // namespace
}  // namespace recomp
