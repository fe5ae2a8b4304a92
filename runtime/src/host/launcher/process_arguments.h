#pragma once
// The process argument list: start-up (and tests) store the arguments here once; the install
// flows and the settings reader read them.
#include <string>
#include <vector>

namespace recomp {

void set_process_arguments(std::vector<std::string> arguments);
// Every argument, the program's name first.
std::vector<std::string> process_arguments();

}  // namespace recomp
