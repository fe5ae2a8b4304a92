#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/cpu.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/stack_words.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

thread_local std::unordered_map<uint64_t, ImportTime> import_times;

namespace {

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

MonotonicClock import_clock = &monotonic_ns;

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

std::string hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

[[noreturn]] void no_code(CpuContext& c, uint32_t target) {
  stop("no recompiled code at 0x" + hex8(target) + ", called from 0x" + hex(r32(c, c.esp)) + ": discovery missed it");
}

void watched_call(CpuContext& c, GuestFn fn, const std::string& name) {
  uint32_t words[7];
  for (uint32_t k = 0; k < 7; ++k) words[k] = arg(c, k + 1);
  std::string args;
  for (uint32_t k = 0; k < 7; ++k) args += (k ? ", " : "") + hex(words[k]);
  std::printf("%s(%s) floats (%s)\n", name.c_str(), args.c_str(), format_guest_floats(words, 7).c_str());
  const std::vector<uint32_t> pointers = scan_guest_backtrace(c, c.esp, 1, 5);
  fn(c);
  std::printf("  = eax %x st0 %.4f top %u\n", c.eax, st(c, 0), c.top & 7);
  for (uint32_t p : pointers) {
    std::string line;
    for (const std::string& w : format_stack_words(c, p, 0, 9)) line += (line.empty() ? "" : " ") + w;
    std::printf("    [%x]: %s\n", p, line.c_str());
  }
}

void import_call(CpuContext& c, uint32_t target) {
  const uint32_t index = target - kThunkBase;
  if (index >= c.thunks.size())
    stop("no import thunk at 0x" + hex8(target) + " (" + std::to_string(c.thunks.size()) + " thunks)");
  const ImportThunk& thunk = c.thunks[index];
  if (c.import_log && (!c.import_filter || c.import_filter->empty() ||
                       thunk.name.find(*c.import_filter) != std::string::npos)) {
    std::printf("%s [%x, %x, %x] from 0x%x\n", thunk.name.c_str(), arg(c, 1), arg(c, 2), arg(c, 3), r32(c, c.esp));
  }
  GuestFn handler = thunk.handler;
  if (!handler) stop("the runtime doesn't have " + thunk.name + " yet");
  if (c.profile) {
    const uint64_t start = import_clock();
    handler(c);
    record_import_time(index, import_clock() - start);
  } else {
    handler(c);
  }
}

}  // namespace

DispatchMap::DispatchMap(const std::vector<DispatchEntry>& entries) {
  size_t capacity = 2;
  while (capacity < entries.size() * 2) capacity *= 2;
  slots_.resize(capacity);
  mask_ = static_cast<uint32_t>(capacity - 1);
  shift_ = 64 - static_cast<uint32_t>(__builtin_ctzll(capacity));
  for (const DispatchEntry& e : entries) {
    const uint32_t key = static_cast<uint32_t>(e.address);
    if (!e.fn) continue;
    for (uint32_t i = hash(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.fn == nullptr) {
        s = Slot{key, e.fn};
        ++count_;
        break;
      }
      if (s.address == key) {
        s.fn = e.fn;
        break;
      }
    }
  }
}

DispatchMap build_dispatch_map(const std::vector<DispatchEntry>& entries) { return DispatchMap(entries); }

void dispatch_indirect(CpuContext& c, uint32_t target) {
  if (target < kThunkBase) [[likely]] {
    GuestFn fn = c.dispatch.find(target);
    if (!fn) [[unlikely]]
      no_code(c, target);
    if (!c.watch.empty()) [[unlikely]] {
      auto it = c.watch.find(target);
      if (it != c.watch.end()) {
        uint32_t& count = c.watch_counts[target];
        // Saturates: a hot watched function must not wrap back into printing.
        if (count != UINT32_MAX) ++count;
        if (count < 4) {
          watched_call(c, fn, it->second);
          return;
        }
      }
    }
    fn(c);
    return;
  }
  import_call(c, target);
}

void trace_entry(CpuContext& c, uint32_t address) {
  ++c.entry_counts[address];
  if (c.watched_function && *c.watched_function == address) {
    std::string words;
    for (uint32_t k = 1; k <= 5; ++k) {
      const uint32_t w = arg(c, k);
      if (k > 1) words += " | ";
      if (w >= 0x400000 && w < 0x70000000) {
        std::string text = read_guest_string(c, w);
        // Cut at 80 characters, not bytes: the text is UTF-8.
        size_t chars = 0, i = 0;
        while (i < text.size() && chars < 80) {
          i += (static_cast<uint8_t>(text[i]) < 0x80) ? 1 : 2;
          ++chars;
        }
        words += text.substr(0, i);
      } else {
        words += "0x" + hex(w);
      }
    }
    std::printf("game error from 0x%x: %s\n", r32(c, c.esp), words.c_str());
  }
}

void record_import_time(uint64_t thunk_index, uint64_t nanoseconds) {
  ImportTime& t = import_times[thunk_index];
  t.calls += 1;
  t.nanoseconds += nanoseconds;
}

MonotonicClock set_import_clock(MonotonicClock clock) {
  MonotonicClock previous = import_clock;
  import_clock = clock ? clock : &monotonic_ns;
  return previous;
}

namespace detail {

void unbalanced_stack(uint32_t target, uint32_t esp_after, uint32_t esp_expected) {
  stop("unbalanced call of 0x" + hex8(target) + ": ESP 0x" + hex8(esp_after) + " afterwards, expected 0x" +
       hex8(esp_expected));
}

void unbalanced_x87(uint32_t target, uint32_t top_after, uint32_t top_expected) {
  stop("unbalanced call of 0x" + hex8(target) + ": x87 top " + std::to_string(top_after) + " afterwards, expected " +
       std::to_string(top_expected));
}

}  // namespace detail

}  // namespace recomp
