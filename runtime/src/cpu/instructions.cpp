#include "runtime/src/cpu/instructions.h"

#include <cstdio>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

void untranslated_instruction(uint32_t address, std::string_view mnemonic) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08x", address);
  stop(std::string(mnemonic) + " at " + text + " isn't translated yet");
}

}  // namespace recomp
