#include "engine/entries.h"

#include "engine/core/browsing/browsing.h"
#include "engine/core/commands/commands.h"
#include "engine/core/files/files.h"
#include "engine/core/frame/frame.h"
#include "engine/core/printing/printing.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/startup/init.h"
#include "engine/core/text/text.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/platform/clipboard/clipboard.h"
#include "engine/platform/console/console.h"
#include "engine/platform/events/events.h"
#include "engine/platform/folders/folders.h"
#include "engine/platform/input/input.h"
#include "engine/platform/midi/midi.h"
#include "engine/platform/sockets/sockets.h"
#include "engine/platform/startup/startup.h"
#include "engine/platform/window/window.h"
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/world/world.h"
#include "engine/utilities/delta/delta.h"
#include "engine/utilities/lexer/lexer.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/message/message.h"
#include "engine/utilities/network/network.h"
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
  fw::append(out, text_entries());
  fw::append(out, variables_entries());
  fw::append(out, commands_entries());
  fw::append(out, printing_entries());
  fw::append(out, events_entries());
  fw::append(out, console_entries());
  fw::append(out, window_entries());
  fw::append(out, input_entries());
  fw::append(out, midi_entries());
  fw::append(out, clipboard_entries());
  fw::append(out, frame_entries());
  fw::append(out, files_entries());
  fw::append(out, searchpath_entries());
  fw::append(out, folders_entries());
  fw::append(out, browsing_entries());
  fw::append(out, startup_entries());
  fw::append(out, init_entries());
  fw::append(out, network_entries());
  fw::append(out, delta_entries());
  fw::append(out, renderer_gl_entries());
  fw::append(out, renderer_entry_entries());
  fw::append(out, renderer_images_entries());
  fw::append(out, renderer_display_entries());
  fw::append(out, renderer_view_entries());
  fw::append(out, sockets_entries());
  fw::append(out, renderer_shaders_entries());
  fw::append(out, renderer_models_entries());
  fw::append(out, renderer_shader_registry_entries());
  fw::append(out, renderer_scene_entries());
  fw::append(out, renderer_backend_entries());
  fw::append(out, renderer_world_entries());
  return out;
}

}  // namespace recomp::engine
