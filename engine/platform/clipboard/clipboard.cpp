#include "engine/platform/clipboard/clipboard.h"

#include <cstring>

#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/services.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

constexpr uint32_t kClipboardTextFormat = 1;          // CF_TEXT
constexpr uint32_t kMovableShared = 0x2002;  // GMEM_MOVEABLE | GMEM_DDESHARE
constexpr uint8_t kReturn = 13;
constexpr uint8_t kLineFeed = 10;

}  // namespace

uint32_t GetClipboardText(CpuContext& c) {
  w8(c, kClipboardText, 0);
  if (call_import<uint32_t>(c, import_slot::kOpenClipboard, 0u) == 0) return kClipboardText;
  const uint32_t handle = call_import<uint32_t>(c, import_slot::kGetClipboardData, kClipboardTextFormat);
  if (handle != 0) {
    const uint32_t text = call_import<uint32_t>(c, import_slot::kGlobalLock, handle);
    if (text != 0) {
      uint32_t length = 0;
      while (length < kClipboardLimit && r8(c, text + length) != 0) ++length;
      // A text of the limit or longer is not taken at all.
      if (length < kClipboardLimit) {
        uint32_t to = kClipboardText;
        for (uint32_t i = 0; i < length; ++i) {
          const uint8_t ch = r8(c, text + i);
          if (ch != kReturn) w8(c, to++, ch);
        }
        w8(c, to, 0);
      }
      call_import<uint32_t>(c, import_slot::kGlobalUnlock, handle);
    }
  }
  call_import<uint32_t>(c, import_slot::kCloseClipboard);
  return kClipboardText;
}

void SetClipboardText(CpuContext& c, uint32_t text) {
  // A line feed at the limit takes two bytes: 4,097 and the terminator.
  Local converted(c, kClipboardLimit + 2);
  const uint32_t buffer = converted.address();
  uint32_t count = 0;
  for (uint32_t from = text;; ++from) {
    const uint8_t ch = r8(c, from);
    if (ch == 0 || count >= kClipboardLimit) break;
    if (ch == kLineFeed) w8(c, buffer + count++, kReturn);
    w8(c, buffer + count++, ch);
  }
  if (count == kClipboardLimit) return;
  w8(c, buffer + count, 0);

  if (call_import<uint32_t>(c, import_slot::kOpenClipboard, 0u) == 0) return;
  const uint32_t handle = call_import<uint32_t>(c, import_slot::kGlobalAlloc, kMovableShared, count + 1);
  bool taken = false;
  if (handle != 0) {
    const uint32_t block = call_import<uint32_t>(c, import_slot::kGlobalLock, handle);
    if (block != 0) {
      std::memcpy(guest_span(c, block, count + 1), guest_span(c, buffer, count + 1), count + 1);
      call_import<uint32_t>(c, import_slot::kGlobalUnlock, handle);
      call_import<uint32_t>(c, import_slot::kEmptyClipboard);
      taken = call_import<uint32_t>(c, import_slot::kSetClipboardData, kClipboardTextFormat, handle) != 0;
    }
  }
  call_import<uint32_t>(c, import_slot::kCloseClipboard);
  // A block the clipboard took is the clipboard's.
  if (handle != 0 && !taken) call_import<uint32_t>(c, import_slot::kGlobalFree, handle);
}

std::vector<DispatchEntry> clipboard_entries() { return {kGetClipboardText, kSetClipboardText}; }

}  // namespace recomp::engine
