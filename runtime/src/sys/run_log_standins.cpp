// Stand-in for the run log's headless test until start-up's run log lands; same rule.
#include <cstdlib>
#include <string_view>

#include "runtime/src/sys/run_log.h"

namespace recomp {

bool is_headless_run() {
  const char* script = std::getenv("RECOMP_SCRIPT");
  const bool blank = !script || std::string_view(script).find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
  return !blank || std::getenv("RECOMP_HEADLESS") != nullptr;
}

}  // namespace recomp
