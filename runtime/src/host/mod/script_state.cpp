#include "runtime/src/host/mod/script_state.h"

#include <string_view>

namespace recomp {

ScriptState load_script_settings(const char* script, const char* out_dir) {
  ScriptState s;
  const auto now = std::chrono::steady_clock::now();
  s.wait_until = now;
  s.fps_time = now;
  if (out_dir) s.out_dir = out_dir;
  if (script) {
    const std::string_view text(script);
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    for (size_t start = text.find_first_not_of(kBlanks); start != std::string_view::npos;) {
      const size_t end = text.find_first_of(kBlanks, start);
      s.steps.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      start = end == std::string_view::npos ? end : text.find_first_not_of(kBlanks, end);
    }
  }
  s.active = !s.steps.empty();
  return s;
}

}  // namespace recomp
