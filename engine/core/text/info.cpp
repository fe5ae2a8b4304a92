// The key/value text: "\key\value" pairs, at most 1,023 characters, keys compared byte for byte.
// GetInfoValue is the framework's FindValueInKeyText (EngineFw::kText).
#include "engine/core/text/text.h"

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {

namespace {

using InfoCrt = crt::api<crt::EngineCrt>;

// Copies a key or value (up to a backslash or the end) into a 512-byte area and returns where it
// ended. The guest code copies without a bound; a longer one keeps its first 511 characters and
// is still read to its end.
uint32_t copy_info_segment(CpuContext& c, uint32_t from, uint32_t area, bool& cut) {
  uint32_t n = 0;
  for (uint8_t ch = r8(c, from); ch != 0 && ch != '\\'; ch = r8(c, ++from)) {
    if (n + 1 < kInfoSegmentSize)
      w8(c, area + n++, ch);
    else
      cut = true;
  }
  w8(c, area + n, 0);
  return from;
}

}  // namespace

void RemoveInfoKey(CpuContext& c, uint32_t info, uint32_t key) {
  if (InfoCrt::strlen(c, info) >= kInfoTextLimit) report_error(c, "RemoveInfoKey", 1, kInfoRemoveTooLongText);
  if (InfoCrt::strstr(c, key, kInfoKeyRefusedText) != 0) {
    print_message(c, kInfoRemoveRefusedText);
    return;
  }
  Local pair_key(c, kInfoSegmentSize);
  Local pair_value(c, kInfoSegmentSize);
  bool cut = false;
  uint32_t at = info;
  for (;;) {
    const uint32_t start = at;  // the pair's leading backslash, or the text's start
    if (r8(c, at) == '\\') ++at;
    at = copy_info_segment(c, at, pair_key.address(), cut);
    if (r8(c, at) == 0) break;
    at = copy_info_segment(c, at + 1, pair_value.address(), cut);
    if (InfoCrt::strcmp(c, key, pair_key.address()) == 0) {
      InfoCrt::memmove(c, start, at, InfoCrt::strlen(c, at) + 1);
      break;
    }
    if (r8(c, at) == 0) break;
  }
  if (cut) note_mended("RemoveInfoKey", "a key or value cut to 511 characters");
}

// A changed key moves to the end of the text. A value of 0 counts as empty: it is not searched.
void SetInfoValue(CpuContext& c, uint32_t info, uint32_t key, uint32_t value) {
  if (InfoCrt::strlen(c, info) >= kInfoTextLimit) report_error(c, "SetInfoValue", 1, kInfoSetTooLongText);
  struct Refusal {
    uint8_t ch;
    uint32_t text;
  };
  static constexpr Refusal kRefusals[] = {
      {'\\', kInfoBackslashRefusedText}, {';', kInfoSemicolonRefusedText}, {'"', kInfoQuoteRefusedText}};
  for (const Refusal& r : kRefusals) {
    if (InfoCrt::strchr(c, key, r.ch) != 0 || (value != 0 && InfoCrt::strchr(c, value, r.ch) != 0)) {
      print_message(c, r.text);
      return;
    }
  }
  call_c<void, kRemoveInfoKey>(c, info, key);
  if (value == 0 || r8(c, value) == 0) return;

  Local pair(c, kInfoTextLimit);
  call_c<uint32_t, fw::kFormatString<EngineFw>>(c, pair.address(), static_cast<int32_t>(kInfoTextLimit),
                                                kInfoPairFormat, key, value);
  if (InfoCrt::strlen(c, pair.address()) + InfoCrt::strlen(c, info) >= kInfoTextLimit) {
    print_message(c, kInfoSetNoRoomText);
    return;
  }
  InfoCrt::strcat(c, info, pair.address());
}

// The caller's buffers hold the longest key and value of the text (a text is at most 1,023
// characters). The cursor ends on the next pair's backslash or on the terminator.
void NextInfoPair(CpuContext& c, uint32_t cursor, uint32_t key, uint32_t value) {
  uint32_t at = r32(c, cursor);
  if (r8(c, at) == '\\') ++at;
  w8(c, key, 0);
  w8(c, value, 0);
  uint32_t n = 0;
  for (uint8_t ch = r8(c, at); ch != '\\'; ch = r8(c, ++at)) {
    if (ch == 0) {
      w8(c, key + n, 0);
      w32(c, cursor, at);
      return;
    }
    w8(c, key + n++, ch);
  }
  w8(c, key + n, 0);
  ++at;
  n = 0;
  for (uint8_t ch = r8(c, at); ch != 0 && ch != '\\'; ch = r8(c, ++at)) w8(c, value + n++, ch);
  w8(c, value + n, 0);
  w32(c, cursor, at);
}

}  // namespace recomp::engine
