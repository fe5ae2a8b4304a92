// Runs the start-up road to a game folder as start-up does: flow_tool FOLDER [PATCH] [ARGUMENTS...].
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/launcher/testing/test_game.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<std::string> arguments(argv, argv + argc);
  recomp::set_process_arguments(arguments);
  const std::string patch = argc > 2 ? argv[2] : "";
  const std::string folder = recomp::settle_game_folder_at_start(recomp::testing::test_game(), argv[1], patch, "");
  std::printf("game folder: %s\n", folder.c_str());
  return 0;
}
