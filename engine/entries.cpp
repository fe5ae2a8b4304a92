#include "engine/entries.h"

#include "engine/framework/profile.h"
#include "engine/platform/clipboard/clipboard.h"
#include "engine/platform/input/input.h"
#include "engine/platform/midi/midi.h"
#include "engine/utilities/lexer/lexer.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/paths/paths.h"
#include "engine/utilities/random/random.h"

namespace recomp::engine {

std::vector<DispatchEntry> engine_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, EngineFw::entries());
  fw::append(out, memory_entries());
  fw::append(out, message_entries());
  fw::append(out, random_entries());
  fw::append(out, lexer_entries());
  fw::append(out, paths_entries());
  fw::append(out, maths_entries());
  fw::append(out, input_entries());
  fw::append(out, midi_entries());
  fw::append(out, clipboard_entries());
  return out;
}

}  // namespace recomp::engine
