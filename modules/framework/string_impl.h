#pragma once
// Bodies of string.h, included only where a module instantiates them.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "modules/framework/string.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::fw {
namespace string_detail {

using View = StringRep::View;

template <class P>
using Crt = crt::api<typename P::Crt>;

template <class P>
[[noreturn]] void no_room(int64_t bytes) {
  stop(std::string(P::kName) + ": the C runtime heap gave no " + std::to_string(bytes) + " bytes for a String");
}

// A buffer size the guest code computed in 32 bits (length + count + 1): past 2^31 it wrapped
// negative, Reserve kept the old buffer and the copy ran past it. No heap holds such a text.
template <class P>
int32_t size_or_stop(int64_t size) {
  if (size > std::numeric_limits<int32_t>::max()) no_room<P>(size);
  return static_cast<int32_t>(size);
}

// A fresh representation: 16 bytes, all four fields 0.
template <class P>
uint32_t new_rep(CpuContext& c) {
  const uint32_t rep = new_block<P>(c, StringRep::kSize, "a String");
  const View v{c, rep};
  v.set_data(0);
  v.set_extra_owners(0);
  v.set_capacity(0);
  v.set_length(0);
  return rep;
}

// A null word (a destroyed string) is outside every routine's domain; the guest code counted the
// owner at guest address 4. Nothing is written for it here.
inline void add_owner(CpuContext& c, uint32_t rep) {
  if (rep != 0) View{c, rep}.set_extra_owners(View{c, rep}.extra_owners() + 1);
}

// Drops one owner; the drop that makes the count negative frees the buffer and the representation.
template <class P>
bool release(CpuContext& c, uint32_t rep) {
  const View v{c, rep};
  const int32_t owners = v.extra_owners() - 1;
  v.set_extra_owners(owners);
  if (owners >= 0) return false;
  if (v.data() != 0) Crt<P>::operator_delete(c, v.data());
  Crt<P>::operator_delete(c, rep);
  return true;
}

inline int32_t length_of(CpuContext& c, uint32_t self) {
  const uint32_t rep = r32(c, self);
  return rep == 0 ? 0 : View{c, rep}.length();
}

// The appending step: Reserve(L + n + 1, keep), then the operand's bytes up to its zero byte at
// the first zero byte of the current text, and length L + n (n need not be the operand's length:
// a String operand gives its stored length).
template <class P>
void append_step(CpuContext& c, uint32_t self, uint32_t operand, int64_t n) {
  const uint32_t rep = r32(c, self);
  const int32_t before = rep == 0 ? 0 : View{c, rep}.length();
  // The guest code read the operand after Reserve, which may free the buffer it lies in, and
  // copied it over itself when it lay in the same buffer; taken first, s += s doubles.
  const std::string bytes = read_guest_bytes(c, operand);
  if (rep != 0) {
    const View v{c, rep};
    if (v.extra_owners() <= 0 && operand >= v.data() &&
        uint64_t{operand} < uint64_t{v.data()} + static_cast<uint32_t>(v.capacity()))
      trace_note(std::string(P::kName) + ": a String appended its own text, copied first");
  }
  const int32_t total = size_or_stop<P>(before + n);
  call_this<void, kReserve<P>>(c, self, size_or_stop<P>(int64_t{total} + 1), 1u);
  const View v{c, r32(c, self)};
  const uint32_t end = v.data() + Crt<P>::strlen(c, v.data());
  uint8_t* out = guest_span(c, end, bytes.size() + 1);
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
  v.set_length(total);
}

template <class P>
void append_text_at(CpuContext& c, uint32_t self, uint32_t text) {
  append_step<P>(c, self, text, Crt<P>::strlen(c, text));
}

// A number formatted into the routine's stack buffer of `size` bytes. The guest code's sprintf
// had no bound, and the format texts are module data ("%f" of 1e30 is 38 characters): cut.
template <class P, class V>
void format_number(CpuContext& c, uint32_t buffer, uint32_t size, uint32_t format, V value, const char* routine) {
  const int32_t n = format_cut<typename P::Crt>(c, buffer, size, format, value);
  if (n >= static_cast<int32_t>(size))
    trace_note(std::string(P::kName) + ": " + routine + " cut a number of " + std::to_string(n) +
               " characters to " + std::to_string(size - 1));
}

template <class P, class V>
uint32_t append_formatted(CpuContext& c, uint32_t self, uint32_t format, V value, const char* routine) {
  Local buffer(c, 20);
  format_number<P>(c, buffer.address(), 20, format, value, routine);
  append_text_at<P>(c, self, buffer.address());
  return self;
}

// The constructor from a text: a text of 0 is the empty text.
template <class P>
uint32_t construct_text(CpuContext& c, uint32_t self, uint32_t text) {
  w32(c, self, 0);
  if (text == 0) {
    call_this<void, kReserve<P>>(c, self, 1, 1u);
    const View v{c, r32(c, self)};
    w8(c, v.data(), 0);
    v.set_length(0);
    return self;
  }
  const uint32_t n = Crt<P>::strlen(c, text);
  call_this<void, kReserve<P>>(c, self, size_or_stop<P>(int64_t{n} + 1), 1u);
  const View v{c, r32(c, self)};
  Crt<P>::memcpy(c, v.data(), text, n + 1);
  v.set_length(static_cast<int32_t>(n));
  return self;
}

template <class P, class V>
uint32_t construct_number(CpuContext& c, uint32_t self, uint32_t format, V value, const char* routine) {
  w32(c, self, 0);
  Local buffer(c, 32);
  format_number<P>(c, buffer.address(), 32, format, value, routine);
  return construct_text<P>(c, self, buffer.address());
}

}  // namespace string_detail

// ---------------------------------------------------------------- core

template <class P>
void Strings<P>::Reserve(CpuContext& c, uint32_t self, int32_t size, uint32_t keep_contents) {
  using namespace string_detail;
  if (r32(c, self) == 0) w32(c, self, new_rep<P>(c));
  call_this<void, kDetach<P>>(c, self);
  const View v{c, r32(c, self)};
  const int32_t capacity = v.capacity();
  const bool had_buffer = capacity != 0;
  if (size < capacity) return;
  // 1, or the size rounded up to a multiple of 20. In 64 bits: the guest code's
  // size + 20 - size % 20 wrapped negative for sizes past 2^31 - 20.
  const int64_t rounded = size == 1 ? 1 : (size % 20 == 0 ? size : int64_t{size} + 20 - size % 20);
  if (rounded > std::numeric_limits<int32_t>::max()) no_room<P>(rounded);
  v.set_capacity(static_cast<int32_t>(rounded));
  const uint32_t buffer = new_block<P>(c, static_cast<uint64_t>(rounded), "a String");
  const uint32_t old = v.data();
  // By scanning, not by length: an embedded zero byte ends the copy.
  if (had_buffer && (keep_contents & 0xFF) != 0) Crt<P>::strcpy(c, buffer, old);
  if (old != 0) Crt<P>::operator_delete(c, old);
  v.set_data(buffer);
}

template <class P>
void Strings<P>::Detach(CpuContext& c, uint32_t self) {
  using namespace string_detail;
  const uint32_t old = r32(c, self);
  if (old == 0) return;
  const View was{c, old};
  if (was.extra_owners() == 0) return;
  const int32_t n = was.length();
  w32(c, self, new_rep<P>(c));
  call_this<void, kReserve<P>>(c, self, n + 1, 0u);
  const View now{c, r32(c, self)};
  Crt<P>::strncpy(c, now.data(), was.data(), static_cast<uint32_t>(n + 1));
  now.set_length(n);
  release<P>(c, old);
}

template <class P>
void Strings<P>::Truncate(CpuContext& c, uint32_t self, int32_t count) {
  using namespace string_detail;
  if (length_of(c, self) <= count) return;
  if (count < 0) {
    // The guest code wrote a zero byte before the buffer and stored the negative length.
    trace_note(std::string(P::kName) + ": String::Truncate to " + std::to_string(count) + " gives the empty text");
    if (r32(c, self) == 0) return;
    count = 0;
  }
  call_this<void, kDetach<P>>(c, self);
  const View v{c, r32(c, self)};
  w8(c, v.data() + static_cast<uint32_t>(count), 0);
  v.set_length(count);
}

template <class P>
uint32_t Strings<P>::AppendNumber(CpuContext& c, uint32_t self, int32_t value) {
  return string_detail::append_formatted<P>(c, self, P::kString.number_format, value, "String::AppendNumber");
}

template <class P>
uint32_t Strings<P>::AppendNumberVariantB(CpuContext& c, uint32_t self, int32_t value) {
  return string_detail::append_formatted<P>(c, self, P::kString.number_format_b, value, "String::AppendNumberVariantB");
}

template <class P>
uint32_t Strings<P>::AppendFloat(CpuContext& c, uint32_t self, float value) {
  return string_detail::append_formatted<P>(c, self, P::kString.float_format, static_cast<double>(value),
                                         "String::AppendFloat");
}

template <class P>
void Strings<P>::BackslashesToSlashes(CpuContext& c, uint32_t self) {
  call_this<void, kDetach<P>>(c, self);
  // By the length, not by the terminator.
  const StringRep::View v{c, r32(c, self)};
  const uint32_t data = v.data();
  for (int32_t i = 0; i < v.length(); ++i) {
    const uint32_t at = data + static_cast<uint32_t>(i);
    if (r8(c, at) == '\\') w8(c, at, '/');
  }
}

template <class P>
uint32_t Strings<P>::ConcatenateNumber(CpuContext& c, uint32_t result, uint32_t source, int32_t value) {
  using namespace string_detail;
  Local temp(c, String::kSize);
  const uint32_t rep = r32(c, source);
  add_owner(c, rep);
  w32(c, temp.address(), rep);
  append_formatted<P>(c, temp.address(), P::kString.number_format, value, "String::ConcatenateNumber");
  const uint32_t made = r32(c, temp.address());
  add_owner(c, made);
  w32(c, result, made);
  release<P>(c, made);
  return result;
}

template <class P>
uint32_t Strings<P>::ToLowerText(CpuContext& c, uint32_t text) {
  for (uint32_t at = text; r8(c, at) != 0; ++at)
    w8(c, at, static_cast<uint8_t>(string_detail::Crt<P>::tolower(c, static_cast<int8_t>(r8(c, at)))));
  return text;
}

template <class P>
uint32_t Strings<P>::ToUpperText(CpuContext& c, uint32_t text) {
  for (uint32_t at = text; r8(c, at) != 0; ++at)
    w8(c, at, static_cast<uint8_t>(string_detail::Crt<P>::toupper(c, static_cast<int8_t>(r8(c, at)))));
  return text;
}

template <class P>
int32_t Strings<P>::CompareNoCaseN(CpuContext& c, uint32_t a, uint32_t b, int32_t count) {
  return string_detail::compare_texts<true, true>(c, a, b, count);
}

template <class P>
int32_t Strings<P>::CompareNoCase(CpuContext& c, uint32_t a, uint32_t b) {
  return string_detail::compare_texts<true, false>(c, a, b, 0);
}

template <class P>
int32_t Strings<P>::CompareN(CpuContext& c, uint32_t a, uint32_t b, int32_t count) {
  return string_detail::compare_texts<false, true>(c, a, b, count);
}

template <class P>
int32_t Strings<P>::Compare(CpuContext& c, uint32_t a, uint32_t b) {
  return string_detail::compare_texts<false, false>(c, a, b, 0);
}

template <class P>
bool Strings<P>::IsNumberText(CpuContext& c, uint32_t text) {
  uint32_t at = text;
  if (r8(c, at) == '-') ++at;
  bool point = false;
  for (; r8(c, at) != 0; ++at) {
    const uint8_t ch = r8(c, at);
    if (string_detail::Crt<P>::isdigit(c, static_cast<int8_t>(ch)) != 0) continue;
    if (ch == '.' && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return true;
}

template <class P>
uint32_t Strings<P>::FormatIntoBuffer(CpuContext& c, uint32_t dst, int32_t size, uint32_t format, VaArgs args) {
  constexpr uint32_t kBuffer = 65536;
  Local buffer(c, kBuffer);
  // The guest code's vsprintf had no bound: a longer text ran past its stack frame.
  const int32_t n = string_detail::Crt<P>::format_cut(c, buffer.address(), kBuffer, format, args);
  if (n >= static_cast<int32_t>(kBuffer))
    trace_note(std::string(P::kName) + ": FormatIntoBuffer cut a text of " + std::to_string(n) + " characters");
  if (size < 1) {
    // The guest code copied with the count size - 1, 4 GiB for a size of 0.
    trace_note(std::string(P::kName) + ": FormatIntoBuffer into " + std::to_string(size) + " bytes writes nothing");
    return dst;
  }
  string_detail::Crt<P>::strncpy(c, dst, buffer.address(), static_cast<uint32_t>(size - 1));
  return dst;
}

template <class P>
bool Strings<P>::StringEqualsText(CpuContext& c, uint32_t string, uint32_t text) {
  if (text == 0) return false;
  const uint32_t data = StringRep::View{c, r32(c, string)}.data();
  for (uint32_t i = 0;; ++i) {
    const uint8_t a = r8(c, data + i);
    if (a != r8(c, text + i)) return false;
    if (a == 0) return true;
  }
}

template <class P>
bool Strings<P>::Release(CpuContext& c, uint32_t rep) {
  return string_detail::release<P>(c, rep);
}

// ---------------------------------------------------------------- members

template <class P>
uint32_t Strings<P>::String(CpuContext& c, uint32_t self) {
  return string_detail::construct_text<P>(c, self, 0);
}

template <class P>
void Strings<P>::StringDestructor(CpuContext& c, uint32_t self) {
  const uint32_t rep = r32(c, self);
  if (rep == 0) return;
  string_detail::release<P>(c, rep);
  w32(c, self, 0);
}

template <class P>
uint32_t Strings<P>::ConstructFromText(CpuContext& c, uint32_t self, uint32_t text) {
  return string_detail::construct_text<P>(c, self, text);
}

template <class P>
uint32_t Strings<P>::ConstructCopy(CpuContext& c, uint32_t self, uint32_t other) {
  w32(c, self, 0);
  const uint32_t rep = r32(c, other);
  string_detail::add_owner(c, rep);
  w32(c, self, rep);
  return self;
}

template <class P>
uint32_t Strings<P>::ConstructSubstring(CpuContext& c, uint32_t self, uint32_t source, int32_t start,
                                        int32_t end) {
  using namespace string_detail;
  w32(c, self, 0);
  const int32_t n = source == 0 ? 0 : View{c, source}.length();
  if (end > n) end = n;
  if (start > n) start = n;
  int32_t count = end - start;  // wraps as the guest code's did
  if (count < 0) count = 0;
  call_this<void, kReserve<P>>(c, self, size_or_stop<P>(int64_t{count} + 1), 1u);
  const View v{c, r32(c, self)};
  const uint32_t from = source == 0 ? 0 : View{c, source}.data();
  const uint32_t data = v.data();
  // A position before the text or past its end gives a zero byte that counts in the length.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = start + k;
    const uint8_t ch = source != 0 && at >= 0 && at < n ? r8(c, from + static_cast<uint32_t>(at)) : 0;
    w8(c, data + static_cast<uint32_t>(k), ch);
  }
  w8(c, data + static_cast<uint32_t>(count), 0);
  v.set_length(count);
  if (source != 0) release<P>(c, source);
  return self;
}

template <class P>
uint32_t Strings<P>::ConstructFromChar(CpuContext& c, uint32_t self, uint32_t ch) {
  w32(c, self, 0);
  call_this<void, kReserve<P>>(c, self, 2, 1u);
  const StringRep::View v{c, r32(c, self)};
  w8(c, v.data(), static_cast<uint8_t>(ch));
  w8(c, v.data() + 1, 0);
  v.set_length(1);  // 1 also for the zero character
  return self;
}

template <class P>
uint32_t Strings<P>::ConstructFromFloat(CpuContext& c, uint32_t self, float value) {
  return string_detail::construct_number<P>(c, self, P::kString.float_format_32, static_cast<double>(value),
                                            "String::ConstructFromFloat");
}

template <class P>
uint32_t Strings<P>::ConstructFromInteger(CpuContext& c, uint32_t self, int32_t value) {
  return string_detail::construct_number<P>(c, self, P::kString.number_format, value,
                                            "String::ConstructFromInteger");
}

template <class P>
uint32_t Strings<P>::ConstructFromIntegerSecondFormat(CpuContext& c, uint32_t self, int32_t value) {
  return string_detail::construct_number<P>(c, self, P::kString.number_format_b, value,
                                            "String::ConstructFromIntegerSecondFormat");
}

template <class P>
uint32_t Strings<P>::AssignString(CpuContext& c, uint32_t self, uint32_t other) {
  // The new owner first: assigning a string to itself keeps its representation.
  const uint32_t rep = r32(c, other);
  string_detail::add_owner(c, rep);
  const uint32_t old = r32(c, self);
  if (old != 0) string_detail::release<P>(c, old);
  w32(c, self, rep);
  return self;
}

template <class P>
uint32_t Strings<P>::AssignText(CpuContext& c, uint32_t self, uint32_t text) {
  using namespace string_detail;
  if (text == 0) {
    call_this<void, kReserve<P>>(c, self, 1, 0u);
    const View v{c, r32(c, self)};
    w8(c, v.data(), 0);
    v.set_length(0);
    return self;
  }
  if (r32(c, self) != 0) {
    if (View{c, r32(c, self)}.data() == text) return self;
    call_this<void, kDetach<P>>(c, self);
    const View v{c, r32(c, self)};
    const uint32_t data = v.data();
    const int32_t n = v.length();
    if (data <= text && text <= data + static_cast<uint32_t>(n)) {
      // A tail of its own (now private) text moves to the front, from the front.
      uint32_t to = data;
      for (uint32_t from = text; r8(c, from) != 0; ++from, ++to) w8(c, to, r8(c, from));
      w8(c, to, 0);
      v.set_length(n - static_cast<int32_t>(text - data));
      return self;
    }
  }
  // Taken before Reserve, which may free the buffer the text lies in.
  const std::string bytes = read_guest_bytes(c, text);
  call_this<void, kReserve<P>>(c, self, size_or_stop<P>(static_cast<int64_t>(bytes.size()) + 1), 0u);
  const View v{c, r32(c, self)};
  write_guest_string(c, v.data(), bytes);
  v.set_length(static_cast<int32_t>(bytes.size()));
  return self;
}

template <class P>
void Strings<P>::AppendText(CpuContext& c, uint32_t self, uint32_t text) {
  if (text != 0) string_detail::append_text_at<P>(c, self, text);  // 0 leaves a shared text shared
}

template <class P>
void Strings<P>::AppendString(CpuContext& c, uint32_t self, uint32_t other) {
  const StringRep::View o{c, r32(c, other)};
  string_detail::append_step<P>(c, self, o.data(), o.length());
}

template <class P>
uint32_t Strings<P>::PlusString(CpuContext& c, uint32_t self, uint32_t other) {
  AppendString(c, self, other);
  return self;
}

template <class P>
uint32_t Strings<P>::PlusText(CpuContext& c, uint32_t self, uint32_t text) {
  AppendText(c, self, text);
  return self;
}

template <class P>
uint32_t Strings<P>::AppendChar(CpuContext& c, uint32_t self, uint32_t ch) {
  // A one-character text; the zero character appends nothing but still detaches and reserves.
  Local text(c, 4);
  w8(c, text.address(), static_cast<uint8_t>(ch));
  w8(c, text.address() + 1, 0);
  string_detail::append_text_at<P>(c, self, text.address());
  return self;
}

template <class P>
uint32_t Strings<P>::PlusTruth(CpuContext& c, uint32_t self, uint32_t value) {
  string_detail::append_text_at<P>(c, self, (value & 0xFF) != 0 ? P::kString.true_text : P::kString.false_text);
  return self;
}

template <class P>
uint32_t Strings<P>::CharAt(CpuContext& c, uint32_t self, int32_t index) {
  call_this<void, kDetach<P>>(c, self);
  const uint32_t rep = r32(c, self);
  // Every out-of-range write of every string lands in the one spare byte.
  if (rep == 0 || index < 0 || index >= StringRep::View{c, rep}.length()) return P::kString.spare_char;
  return StringRep::View{c, rep}.data() + static_cast<uint32_t>(index);
}

template <class P>
uint8_t Strings<P>::CharAtConst(CpuContext& c, uint32_t self, int32_t index) {
  const uint32_t rep = r32(c, self);
  if (rep == 0 || index < 0 || index >= StringRep::View{c, rep}.length()) return 0;
  return r8(c, StringRep::View{c, rep}.data() + static_cast<uint32_t>(index));
}

template <class P>
int32_t Strings<P>::Length(CpuContext& c, uint32_t self) {
  return string_detail::length_of(c, self);
}

template <class P>
uint32_t Strings<P>::Text(CpuContext& c, uint32_t self) {
  return StringRep::View{c, r32(c, self)}.data();
}

template <class P>
int32_t Strings<P>::CompareNoCaseNText(CpuContext& c, uint32_t self, uint32_t other, int32_t count) {
  return call_c<int32_t, kCompareNoCaseN<P>>(c, Text(c, self), other, count);
}

template <class P>
int32_t Strings<P>::CompareNoCaseNString(CpuContext& c, uint32_t self, uint32_t other, int32_t count) {
  return call_c<int32_t, kCompareNoCaseN<P>>(c, Text(c, self), Text(c, other), count);
}

template <class P>
int32_t Strings<P>::CompareNoCaseText(CpuContext& c, uint32_t self, uint32_t other) {
  return call_c<int32_t, kCompareNoCase<P>>(c, Text(c, self), other);
}

template <class P>
int32_t Strings<P>::CompareNoCaseString(CpuContext& c, uint32_t self, uint32_t other) {
  return call_c<int32_t, kCompareNoCase<P>>(c, Text(c, self), Text(c, other));
}

template <class P>
int32_t Strings<P>::CompareNText(CpuContext& c, uint32_t self, uint32_t other, int32_t count) {
  return call_c<int32_t, kCompareN<P>>(c, Text(c, self), other, count);
}

template <class P>
int32_t Strings<P>::CompareNString(CpuContext& c, uint32_t self, uint32_t other, int32_t count) {
  return call_c<int32_t, kCompareN<P>>(c, Text(c, self), Text(c, other), count);
}

template <class P>
uint32_t Strings<P>::ToLower(CpuContext& c, uint32_t self) {
  call_this<void, kDetach<P>>(c, self);
  return call_c<uint32_t, kToLowerText<P>>(c, Text(c, self));
}

template <class P>
uint32_t Strings<P>::ToUpper(CpuContext& c, uint32_t self) {
  call_this<void, kDetach<P>>(c, self);
  return call_c<uint32_t, kToUpperText<P>>(c, Text(c, self));
}

template <class P>
bool Strings<P>::IsNumber(CpuContext& c, uint32_t self) {
  return call_c<bool, kIsNumberText<P>>(c, Text(c, self));
}

template <class P>
uint32_t Strings<P>::ConcatenateText(CpuContext& c, uint32_t result, uint32_t left, uint32_t text) {
  using namespace string_detail;
  Local temp(c, String::kSize);
  const uint32_t rep = r32(c, left);
  add_owner(c, rep);
  w32(c, temp.address(), rep);
  // Its Reserve detaches: left keeps its text.
  if (text != 0) string_detail::append_text_at<P>(c, temp.address(), text);
  const uint32_t made = r32(c, temp.address());
  add_owner(c, made);
  w32(c, result, made);
  if (made != 0) release<P>(c, made);
  return result;
}

// ---------------------------------------------------------------- entries

template <class P>
std::vector<DispatchEntry> Strings<P>::entries() {
  constexpr const StringProfile& s = P::kString;
  using S = Strings<P>;
  std::vector<DispatchEntry> out;
  add_c<s.to_lower_text, &S::ToLowerText>(out);
  add_c<s.to_upper_text, &S::ToUpperText>(out);
  add_c<s.compare_no_case_n, &S::CompareNoCaseN>(out);
  add_c<s.compare_no_case, &S::CompareNoCase>(out);
  add_c<s.compare_n, &S::CompareN>(out);
  add_c<s.compare, &S::Compare>(out);
  add_c<s.is_number_text, &S::IsNumberText>(out);
  add_this<s.append_float, &S::AppendFloat, 4>(out);
  add_this<s.append_number, &S::AppendNumber, 4>(out);
  add_this<s.append_number_b, &S::AppendNumberVariantB, 4>(out);
  add_this<s.truncate, &S::Truncate, 4>(out);
  add_this<s.detach, &S::Detach, 0>(out);
  add_this<s.reserve, &S::Reserve, 8>(out);
  add_this<s.backslashes_to_slashes, &S::BackslashesToSlashes, 0>(out);
  add_c<s.format_into_buffer, &S::FormatIntoBuffer>(out);
  add_c<s.concatenate_number, &S::ConcatenateNumber>(out);
  add_c<s.string_equals_text, &S::StringEqualsText>(out);
  add_this<s.rep_release, &S::Release, 0>(out);

  add_this<s.construct, &S::String, 0>(out);
  add_this<s.destroy, &S::StringDestructor, 0>(out);
  add_this<s.construct_from_text, &S::ConstructFromText, 4>(out);
  add_this<s.construct_copy, &S::ConstructCopy, 4>(out);
  add_this<s.construct_substring, &S::ConstructSubstring, 12>(out);
  add_this<s.construct_from_char, &S::ConstructFromChar, 4>(out);
  add_this<s.construct_from_float, &S::ConstructFromFloat, 4>(out);
  add_this<s.construct_from_integer, &S::ConstructFromInteger, 4>(out);
  add_this<s.construct_from_integer_b, &S::ConstructFromIntegerSecondFormat, 4>(out);
  add_this<s.assign_string, &S::AssignString, 4>(out);
  add_this<s.assign_text, &S::AssignText, 4>(out);
  add_this<s.append_text, &S::AppendText, 4>(out);
  add_this<s.append_string, &S::AppendString, 4>(out);
  add_this<s.plus_string, &S::PlusString, 4>(out);
  add_this<s.plus_text, &S::PlusText, 4>(out);
  add_this<s.append_char, &S::AppendChar, 4>(out);
  add_this<s.plus_truth, &S::PlusTruth, 4>(out);
  add_this<s.char_at, &S::CharAt, 4>(out);
  add_this<s.char_at_const, &S::CharAtConst, 4>(out);
  add_this<s.length, &S::Length, 0>(out);
  add_this<s.text, &S::Text, 0>(out);
  add_this<s.compare_no_case_n_text, &S::CompareNoCaseNText, 8>(out);
  add_this<s.compare_no_case_n_string, &S::CompareNoCaseNString, 8>(out);
  add_this<s.compare_no_case_text, &S::CompareNoCaseText, 4>(out);
  add_this<s.compare_no_case_string, &S::CompareNoCaseString, 4>(out);
  add_this<s.compare_n_text, &S::CompareNText, 8>(out);
  add_this<s.compare_n_string, &S::CompareNString, 8>(out);
  add_this<s.to_lower, &S::ToLower, 0>(out);
  add_this<s.to_upper, &S::ToUpper, 0>(out);
  add_this<s.is_number, &S::IsNumber, 0>(out);
  add_c<s.concatenate_text, &S::ConcatenateText>(out);
  return out;
}

}  // namespace recomp::fw
