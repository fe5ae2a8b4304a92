#pragma once
// Small text routines beside the window code.
#include <span>
#include <string>
#include <string_view>

#include "runtime/src/host/hotkeys/hotkeys.h"

namespace recomp {

// Every code point 32..126 as itself, every other one (a whole UTF-8 sequence, or one invalid
// byte) as "?": SDL's debug text draws ASCII only.
void printable_ascii(std::string_view utf8, std::string& out);

// Appends the settings file's "hotkey.<id>=<binding>" lines, one per hotkey of the table, in its order.
void format_hotkey_lines(std::span<const HotkeyCode> bindings, std::string& out);

}  // namespace recomp
