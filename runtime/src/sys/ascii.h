#pragma once
// ASCII-only case folding: file and option names are compared the way the game's own code
// compared them, whatever the host locale.
#include <string>
#include <string_view>

namespace recomp {

inline char ascii_lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = ascii_lower(ch);
  return out;
}

// Same length and equal bytes, ASCII letters compared without regard to case.
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Whether a library path (any folder, "\\" or "/") names `base`, with or without ".dll",
// ASCII letters compared without case.
inline bool is_library_name(std::string_view path, std::string_view base) {
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  if (path.size() == base.size() + 4 && equals_ignoring_ascii_case(path.substr(base.size()), ".dll"))
    path.remove_suffix(4);
  return equals_ignoring_ascii_case(path, base);
}

}  // namespace recomp
