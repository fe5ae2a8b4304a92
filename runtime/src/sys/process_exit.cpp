#include "runtime/src/sys/process_exit.h"

#include <unistd.h>

#include <cstdio>

namespace recomp {

void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace recomp
