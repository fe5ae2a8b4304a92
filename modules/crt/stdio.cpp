// The printf and scanf entries: the formatter and scanner cores over guest memory.
#include <cstdio>
#include <cstring>
#include <string>

#include "modules/crt/api.h"
#include "modules/crt/format.h"
#include "modules/crt/scan.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::crt::body {
namespace {

// A guest text, at most max bytes; the top of guest memory ends it with a stop.
std::string guest_text(CpuContext& c, uint32_t address, uint32_t max = UINT32_MAX) {
  std::string out;
  for (uint64_t a = address; out.size() < max; ++a) {
    if (a >= (1ull << 32)) guest_span(c, address, a - address + 1);
    const uint8_t b = c.memory[a];
    if (b == 0) break;
    out += static_cast<char>(b);
  }
  return out;
}

class GuestArgs final : public FormatArgs {
 public:
  GuestArgs(CpuContext& c, VaArgs args) : c_(c), args_(args) {}
  uint32_t next_u32() override { return args_.next_u32(c_); }
  uint64_t next_u64() override {
    const uint64_t lo = args_.next_u32(c_);
    return lo | uint64_t{args_.next_u32(c_)} << 32;
  }
  double next_double() override { return args_.next_double(c_); }
  std::optional<std::string> next_string(uint32_t max_bytes) override {
    const uint32_t p = args_.next_u32(c_);
    if (p == 0) return std::nullopt;
    return guest_text(c_, p, max_bytes);
  }
  void store_count(uint32_t count, uint32_t bytes) override {
    const uint32_t p = args_.next_u32(c_);
    std::memcpy(guest_span(c_, p, bytes), &count, bytes);
  }

 private:
  CpuContext& c_;
  VaArgs args_;
};

// Unbounded like the guest's; every write is checked against the top of guest memory.
class GuestBufferSink final : public FormatSink {
 public:
  GuestBufferSink(CpuContext& c, uint32_t at) : c_(c), at_(at) {}
  void put(std::string_view bytes) override {
    if (bytes.empty()) return;
    std::memcpy(guest_span(c_, at_, bytes.size()), bytes.data(), bytes.size());
    at_ += static_cast<uint32_t>(bytes.size());
  }
  void terminate() { *guest_span(c_, at_, 1) = 0; }

 private:
  CpuContext& c_;
  uint32_t at_;
};

// At most size - 1 characters and a terminator.
class CutSink final : public FormatSink {
 public:
  CutSink(CpuContext& c, uint32_t at, uint32_t size) : c_(c), at_(at), room_(size == 0 ? 0 : size - 1), size_(size) {}
  void put(std::string_view bytes) override {
    const size_t n = bytes.size() < room_ ? bytes.size() : room_;
    if (n == 0) return;
    std::memcpy(guest_span(c_, at_, n), bytes.data(), n);
    at_ += static_cast<uint32_t>(n);
    room_ -= static_cast<uint32_t>(n);
  }
  void terminate() {
    if (size_ != 0) *guest_span(c_, at_, 1) = 0;
  }

 private:
  CpuContext& c_;
  uint32_t at_;
  uint32_t room_;
  uint32_t size_;
};

class StringSink final : public FormatSink {
 public:
  void put(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

class StdoutSink final : public FormatSink {
 public:
  void put(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
};

class GuestTargets final : public ScanTargets {
 public:
  GuestTargets(CpuContext& c, VaArgs args) : c_(c), args_(args) {}
  void store_int(uint64_t value, uint32_t bytes) override {
    const uint32_t p = args_.next_u32(c_);
    std::memcpy(guest_span(c_, p, bytes), &value, bytes);
  }
  void store_real(double value, bool as_double) override {
    const uint32_t p = args_.next_u32(c_);
    if (as_double) {
      std::memcpy(guest_span(c_, p, 8), &value, 8);
    } else {
      guest_span(c_, p, 4);
      stf(c_, p, value);
    }
  }
  void store_bytes(std::string_view bytes, bool terminate) override {
    const uint32_t p = args_.next_u32(c_);
    uint8_t* out = guest_span(c_, p, bytes.size() + (terminate ? 1 : 0));
    std::memcpy(out, bytes.data(), bytes.size());
    if (terminate) out[bytes.size()] = 0;
  }

 private:
  CpuContext& c_;
  VaArgs args_;
};

}  // namespace

int32_t vsprintf(CpuContext& c, uint32_t dst, uint32_t fmt, VaArgs args) {
  GuestArgs source(c, args);
  GuestBufferSink sink(c, dst);
  const int32_t n = format(guest_text(c, fmt), source, sink);
  sink.terminate();
  return n;
}

int32_t format_cut(CpuContext& c, uint32_t dst, uint32_t size, uint32_t fmt, VaArgs args) {
  GuestArgs source(c, args);
  CutSink sink(c, dst, size);
  const int32_t n = format(guest_text(c, fmt), source, sink);
  sink.terminate();
  return n;
}

int32_t printf(CpuContext& c, uint32_t fmt, VaArgs args) {
  GuestArgs source(c, args);
  StdoutSink sink;
  const int32_t n = format(guest_text(c, fmt), source, sink);
  std::fflush(stdout);
  return n;
}

int32_t fprintf(CpuContext& c, Module m, uint32_t f, uint32_t fmt, VaArgs args) {
  GuestArgs source(c, args);
  StringSink sink;
  const int32_t n = format(guest_text(c, fmt), source, sink);
  return stream_write(c, m, f, sink.text) ? n : -1;
}

int32_t sscanf(CpuContext& c, uint32_t input, uint32_t fmt, VaArgs args) {
  GuestTargets targets(c, args);
  return scan(guest_text(c, input), guest_text(c, fmt), targets);
}

}  // namespace recomp::crt::body
