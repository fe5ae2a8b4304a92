// libFuzzer target: any bytes through the module reader and a rebase. The seed corpus is the
// fixture game's three files (build/fuzz/fixture-game).
#include <cstddef>
#include <cstdint>

#include "runtime/src/pe/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::optional<recomp::ParsedImage> parsed = recomp::parse_pe({data, size})) {
    recomp::rebase_image(*parsed, 0x11000000);
    for (const recomp::ImageImport& i : parsed->imports) (void)recomp::lower_case_text(i.dll);
  }
  return 0;
}
