#include <string>
#include <vector>

#include "runtime/src/loader/start_up.h"
#include "runtime/src/sys/process_exit.h"
#include "runtime/src/sys/stop.h"
#include "src/game_description.h"

int main(int argc, char** argv) {
  // Until start-up has opened the log and installed the crash report, a stop reports plainly.
  recomp::install_default_stop_handler("vorn2-recomp");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  recomp::start_up(game::description(), arguments, recomp::production_start_up_services());
  recomp::end_process(0);
}
