#include "runtime/src/host/miles/decode.h"

#include <gtest/gtest.h>

#include "runtime/src/host/audio/tests/audio_test_support.h"
#include "runtime/src/host/miles/miles_mix.h"

namespace recomp {
namespace {

using testing::audio_fixture;
using testing::capture_stdout;
using testing::place;
using testing::read_bytes;
using testing::TestGuest;

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// A RIFF/WAVE image: "fmt " (format tag, channels, rate, bits) and the given chunks after it.
std::vector<uint8_t> wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  const uint32_t block = channels * bits / 8;
  const uint8_t fmt[16] = {static_cast<uint8_t>(tag),      static_cast<uint8_t>(tag >> 8),
                           static_cast<uint8_t>(channels), 0,
                           static_cast<uint8_t>(rate),     static_cast<uint8_t>(rate >> 8),
                           static_cast<uint8_t>(rate >> 16), 0,
                           0, 0, 0, 0,
                           static_cast<uint8_t>(block),    0,
                           static_cast<uint8_t>(bits),     0};
  out.insert(out.end(), fmt, fmt + 16);
  for (const auto& [id, body] : chunks) {
    out.insert(out.end(), id.begin(), id.end());
    const size_t at = out.size();
    out.resize(at + 4);
    put32(out, at, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
  }
  put32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

// The data chunk of a plain 44-byte-header WAVE made by sox (without its pad byte).
std::vector<uint8_t> data_of(const std::vector<uint8_t>& file) {
  uint32_t size;
  std::memcpy(&size, file.data() + 40, 4);
  return {file.begin() + 44, file.begin() + 44 + size};
}

TEST(Decode, PcmWaves) {
  TestGuest g;
  const auto st16 = read_bytes(audio_fixture("st16.wav"));
  auto sound = decode_guest_sound(g.c, place(g, st16), false, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->samples.size(), 5000u);
  EXPECT_EQ(sound->channels, 2u);
  EXPECT_EQ(sound->rate, 22050.0);
  const auto pcm = data_of(st16);
  for (size_t k = 0; k < 5000; ++k) {
    const auto v = static_cast<int16_t>(pcm[2 * k] | pcm[2 * k + 1] << 8);
    ASSERT_EQ(sound->samples[k], v / 32768.0f) << k;
  }

  const auto m8 = read_bytes(audio_fixture("m8.wav"));
  sound = decode_guest_sound(g.c, place(g, m8), false, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->channels, 1u);
  EXPECT_EQ(sound->rate, 11025.0);
  const auto bytes = data_of(m8);
  ASSERT_EQ(sound->samples.size(), bytes.size());
  for (size_t k = 0; k < bytes.size(); ++k) ASSERT_EQ(sound->samples[k], (bytes[k] - 128) / 128.0f) << k;
}

TEST(Decode, ChunkWalkCuts) {
  TestGuest g;
  const auto st16 = read_bytes(audio_fixture("st16.wav"));
  // A size given shorter than the file cuts the data chunk; an odd cut loses its last byte.
  const uint32_t at = place(g, st16);
  auto cut = decode_guest_sound(g.c, at, true, 44 + 1001);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->samples.size(), 500u);

  // An odd-sized chunk and its pad byte before "data" change nothing.
  const auto pcm = data_of(st16);
  const auto plain = wave(1, 2, 22050, 16, {{"data", pcm}});
  const auto padded = wave(1, 2, 22050, 16, {{"LIST", {1, 2, 3}}, {"data", pcm}});
  auto a = decode_guest_sound(g.c, place(g, plain), false, 0);
  auto b = decode_guest_sound(g.c, place(g, padded), false, 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->samples, b->samples);
  EXPECT_EQ(a->samples.size(), 5000u);
}

TEST(Decode, FailuresPrintTheirLine) {
  TestGuest g;
  const auto adpcm = read_bytes(audio_fixture("adpcm.wav"));
  const uint32_t a = place(g, adpcm);
  EXPECT_EQ(capture_stdout([&] { EXPECT_FALSE(decode_guest_sound(g.c, a, false, 0)); }),
            "mss32: can't decode a " + std::to_string(adpcm.size()) + "-byte sound at " + hex(a) + "\n");

  const uint32_t b = g.alloc(64);
  EXPECT_EQ(capture_stdout([&] { EXPECT_FALSE(decode_guest_sound(g.c, b, true, 0)); }),
            "mss32: can't decode a 0-byte sound at " + hex(b) + "\n");

  const std::string text = "This is plain text, not a sound file of any kind at all.";
  const uint32_t t = place(g, std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(capture_stdout([&] { EXPECT_FALSE(decode_guest_sound(g.c, t, true, static_cast<uint32_t>(text.size()))); }),
            "mss32: can't decode a " + std::to_string(text.size()) + "-byte sound at " + hex(t) + "\n");

  // Without a size, an image that isn't RIFF is quietly nothing; so is address 0.
  EXPECT_EQ(capture_stdout([&] {
              EXPECT_FALSE(decode_guest_sound(g.c, t, false, 0));
              EXPECT_FALSE(decode_guest_sound(g.c, 0, true, 100));
            }),
            "");
}

void expect_like_source(const DecodedSound& sound, const std::vector<uint8_t>& wav, uint64_t channels, double rate) {
  EXPECT_EQ(sound.channels, channels);
  EXPECT_EQ(sound.rate, rate);
  const std::vector<float> source = [&] {
    const auto pcm = data_of(wav);
    std::vector<float> out(pcm.size() / 2);
    for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<int16_t>(pcm[2 * k] | pcm[2 * k + 1] << 8) / 32768.0f;
    return out;
  }();
  const double source_frames = static_cast<double>(source.size() / channels);
  const double frames = static_cast<double>(sound.samples.size() / channels);
  EXPECT_NEAR(frames, source_frames, 1152);
  // The encoder itself lowers this near-full-scale tone by about 5 per cent.
  EXPECT_NEAR(testing::rms(sound.samples, 0, channels), testing::rms(source, 0, channels),
              0.08 * testing::rms(source, 0, channels));
  EXPECT_NEAR(testing::zero_crossing_rate(sound.samples, 0, channels),
              testing::zero_crossing_rate(source, 0, channels),
              0.03 * testing::zero_crossing_rate(source, 0, channels));
}

TEST(Decode, Mp3BareAndInWave) {
  TestGuest g;
  const auto tone = read_bytes(audio_fixture("tone.mp3"));
  const auto mono = read_bytes(audio_fixture("mono.mp3"));
  auto stereo_sound = decode_guest_sound(g.c, place(g, tone), true, static_cast<uint32_t>(tone.size()));
  auto mono_sound = decode_guest_sound(g.c, place(g, mono), true, static_cast<uint32_t>(mono.size()));
  ASSERT_TRUE(stereo_sound && mono_sound);
  expect_like_source(*stereo_sound, read_bytes(audio_fixture("tone44.wav")), 2, 44100);
  expect_like_source(*mono_sound, read_bytes(audio_fixture("mono22.wav")), 1, 22050);

  // Tag 0x55 around the same bytes: the PCM walk fails and the MP3 walk decodes the data.
  const auto wrapped = wave(0x55, 2, 44100, 0, {{"data", tone}});
  auto from_wave = decode_guest_sound(g.c, place(g, wrapped), false, 0);
  ASSERT_TRUE(from_wave);
  EXPECT_EQ(from_wave->samples, stereo_sound->samples);
}

TEST(Decode, ImageClampedAtTheEndOfGuestMemory) {
  TestGuest g;
  // A 16-bit mono WAVE at 0xFFFF0000 whose sizes claim 1 MiB: only 64 KiB exist.
  std::vector<uint8_t> header = wave(1, 1, 22050, 16, {});
  header.insert(header.end(), {'d', 'a', 't', 'a', 0, 0, 0x10, 0});
  put32(header, 4, 1u << 20);
  const uint32_t at = 0xFFFF0000u;
  std::memcpy(g.c.memory + at, header.data(), header.size());
  for (uint32_t k = static_cast<uint32_t>(header.size()); k < 0x10000; k += 2) w16(g.c, at + k, 0x1000);
  uint8_t* tail = g.c.memory + (uint64_t{1} << 32);
  std::memset(tail, 0x5A, 4096);

  auto sound = decode_guest_sound(g.c, at, false, 0);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->samples.size(), (0x10000 - header.size()) / 2);
  for (float v : sound->samples) ASSERT_EQ(v, 0x1000 / 32768.0f);
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(tail[k], 0x5A) << k;

  // A claim beyond 64 MiB is refused.
  std::vector<uint8_t> huge = header;
  put32(huge, 4, 80u << 20);
  const uint32_t h = place(g, huge);
  EXPECT_EQ(capture_stdout([&] { EXPECT_FALSE(decode_guest_sound(g.c, h, false, 0)); }),
            "mss32: can't decode a " + std::to_string((80u << 20) + 8) + "-byte sound at " + hex(h) + "\n");
}

// ---- the cache ----

TEST(DecodeCache, ExactHitsOnly) {
  TestGuest g;
  const auto st16 = read_bytes(audio_fixture("st16.wav"));
  const uint32_t at = place(g, st16);
  auto first = decode_guest_sound(g.c, at, false, 0);
  auto again = decode_guest_sound(g.c, at, false, 0);
  EXPECT_EQ(first.get(), again.get());  // decoded once

  // Two sounds of one length whose first 64 bytes agree (same header, leading silence), placed in
  // turn at one address, are two sounds.
  const std::vector<uint8_t> quiet_then_a = [] {
    std::vector<uint8_t> pcm(400, 0);
    pcm[300] = 0x40;
    return wave(1, 1, 22050, 16, {{"data", pcm}});
  }();
  std::vector<uint8_t> quiet_then_b = quiet_then_a;
  quiet_then_b[44 + 300] = 0x20;
  const uint32_t slot = g.alloc(static_cast<uint32_t>(quiet_then_a.size()));
  std::memcpy(g.c.memory + slot, quiet_then_a.data(), quiet_then_a.size());
  auto a = decode_guest_sound(g.c, slot, false, 0);
  std::memcpy(g.c.memory + slot, quiet_then_b.data(), quiet_then_b.size());
  auto b = decode_guest_sound(g.c, slot, false, 0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->samples, b->samples);
  EXPECT_EQ(b->samples[150], 0x20 / 32768.0f);

  // A different first byte decodes again too.
  g.c.memory[at + 44] ^= 1;
  auto changed = decode_guest_sound(g.c, at, false, 0);
  EXPECT_NE(changed.get(), first.get());
}

TEST(DecodeCache, EvictsLeastRecentlyUsedWhileAPlayingSampleKeepsItsSound) {
  TestGuest g;
  MilesState& miles = g.runtime.miles;
  const std::vector<uint8_t> pcm(4000, 0x10);
  const auto image = wave(1, 1, 22050, 16, {{"data", pcm}});
  const size_t entry = image.size() + 2000 * sizeof(float);
  miles.decode_cache.set_limit(2 * entry);

  const uint32_t a = place(g, image), b = place(g, image), c = place(g, image);
  auto sound_a = decode_guest_sound(g.c, a, false, 0);
  MilesSample& playing = miles.samples[1];
  playing.sound = sound_a;
  playing.channels = 1;
  playing.rate = 22050;
  playing.status = kMilesStatusPlaying;
  sound_a.reset();

  decode_guest_sound(g.c, b, false, 0);
  decode_guest_sound(g.c, c, false, 0);  // a is the least recently used: out
  EXPECT_EQ(miles.decode_cache.entry_count(), 2u);
  EXPECT_LE(miles.decode_cache.size_in_bytes(), 2 * entry);
  EXPECT_NE(decode_guest_sound(g.c, a, false, 0).get(), playing.sound.get());

  std::vector<float> frames(2 * 100);
  float peak = 0;
  mix_miles_samples(miles, frames, peak);
  EXPECT_NE(frames[0], 0.0f);
  EXPECT_EQ(playing.status, kMilesStatusPlaying);
}

}  // namespace
}  // namespace recomp
