#include <cstdio>

#include "runtime/src/sys/stop.h"

int main() {
  recomp::install_default_stop_handler("vorn2-recomp");
  std::printf("vorn2-recomp %s\n", "0.1.0");
  std::printf("the start-up road isn't built yet\n");
  return 0;
}
