#pragma once
// Shared pieces of the audio tests: the sound files made at test time, a clock the test
// moves, an output sink with a queue the test sets, and environment switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/testing/test_guest.h"

namespace recomp::testing {

// CTest makes the files before the tests and names their folder; a binary run by hand uses the
// build's folder and makes them there the first time.
inline std::filesystem::path audio_fixture(const std::string& name) {
  if (const char* folder = std::getenv("RECOMP_AUDIO_FIXTURES")) return std::filesystem::path(folder) / name;
  static const bool made = [] {
    namespace fs = std::filesystem;
    const fs::path folder = RECOMP_AUDIO_FIXTURES_DIR;
    if (fs::exists(folder / "mono.mp3")) return true;
    // Made aside and renamed into place: another binary may be making them at the same time.
    const std::string part = folder.string() + ".part" + std::to_string(getpid());
    if (std::system(("sh '" RECOMP_AUDIO_FIXTURES_SCRIPT "' '" + part + "'").c_str()) != 0) return false;
    std::error_code error;
    fs::rename(part, folder, error);
    if (error) fs::remove_all(part, error);
    return fs::exists(folder / "mono.mp3");
  }();
  if (!made) ADD_FAILURE() << "the sound files couldn't be made in " RECOMP_AUDIO_FIXTURES_DIR;
  return std::filesystem::path(RECOMP_AUDIO_FIXTURES_DIR) / name;
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "can't read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies bytes into fresh guest heap memory; returns the address.
inline uint32_t place(TestGuest& g, const std::vector<uint8_t>& bytes) {
  const uint32_t address = g.alloc(static_cast<uint32_t>(bytes.size() + 1));
  if (!bytes.empty()) std::memcpy(g.c.memory + address, bytes.data(), bytes.size());
  return address;
}

struct FakeClock {
  static inline std::chrono::steady_clock::time_point now_value{};
  static std::chrono::steady_clock::time_point now() { return now_value; }
  static void advance(double seconds) {
    // Rounded up, so that n / 44,100 s always makes n whole frames.
    now_value += std::chrono::ceil<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  // Points the state at the fake clock, with the last mix at its current time.
  static void install(AudioState& audio) {
    now_value = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    audio.now = &FakeClock::now;
    audio.last_mix = now_value;
  }
};

// Stands in for the SDL stream: keeps what is put, answers a queued amount the test sets.
struct CaptureSink {
  std::vector<float> samples;
  int queued_bytes = 0;  // negative: the query fails
  int puts = 0;

  static bool put(SDL_AudioStream* stream, const void* buffer, int bytes) {
    auto* sink = reinterpret_cast<CaptureSink*>(stream);
    const auto* first = static_cast<const float*>(buffer);
    sink->samples.insert(sink->samples.end(), first, first + bytes / 4);
    ++sink->puts;
    return true;
  }
  static int queued(SDL_AudioStream* stream) { return reinterpret_cast<CaptureSink*>(stream)->queued_bytes; }

  void attach(AudioState& audio, bool with_queue) {
    audio.stream = reinterpret_cast<SDL_AudioStream*>(this);
    audio.put = &CaptureSink::put;
    audio.queued = with_queue ? &CaptureSink::queued : nullptr;
  }
  size_t frames() const { return samples.size() / 2; }
};

// Sets (or, with no value, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline double rms(const std::vector<float>& v, size_t first, size_t stride) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = first; i < v.size(); i += stride, ++n) sum += double{v[i]} * v[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Sign changes per sample of one channel.
inline double zero_crossing_rate(const std::vector<float>& v, size_t first, size_t stride) {
  size_t changes = 0, n = 0;
  for (size_t i = first + stride; i < v.size(); i += stride, ++n)
    if ((v[i - stride] < 0) != (v[i] < 0)) ++changes;
  return n ? static_cast<double>(changes) / static_cast<double>(n) : 0.0;
}

}  // namespace recomp::testing
