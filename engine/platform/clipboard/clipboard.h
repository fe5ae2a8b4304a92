#pragma once
// Plain text to and from the Windows clipboard, for the interface library: the clipboard's
// carriage-return/line-feed pairs are the engine's single line feeds.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Both texts stop short of this many bytes.
inline constexpr uint32_t kClipboardLimit = 4096;

uint32_t GetClipboardText(CpuContext& c);
void SetClipboardText(CpuContext& c, uint32_t text);

inline constexpr DispatchEntry kGetClipboardText = c_entry<0x4584e0, &GetClipboardText>;
inline constexpr DispatchEntry kSetClipboardText = c_entry<0x458560, &SetClipboardText>;

std::vector<DispatchEntry> clipboard_entries();

}  // namespace recomp::engine
