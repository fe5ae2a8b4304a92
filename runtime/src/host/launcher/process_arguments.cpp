#include "runtime/src/host/launcher/process_arguments.h"

#include <mutex>

namespace recomp {
namespace {

std::mutex g_mutex;
std::vector<std::string>* g_arguments = new std::vector<std::string>;

}  // namespace

void set_process_arguments(std::vector<std::string> arguments) {
  std::lock_guard lock(g_mutex);
  *g_arguments = std::move(arguments);
}

std::vector<std::string> process_arguments() {
  std::lock_guard lock(g_mutex);
  return *g_arguments;
}

}  // namespace recomp
