#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t kPathSize = 1024;

template <class... A>
void renderer_print(CpuContext& c, uint32_t format, const A&... args) {
  call_renderer_import(c, renderer_import::kPrint, 0, format, args...);
}

int32_t log_frames(const CpuContext& c) {
  return static_cast<int32_t>(r32(c, r32(c, kGlLogFramesVariable) + ConsoleVariable::kInteger));
}

// fprintf of a text with no values.
void log_text(CpuContext& c, uint32_t stream, uint32_t text) {
  Local none(c, 4);
  Crt::fprintf(c, stream, text, VaArgs{none.address()});
}

}  // namespace

uint32_t LoadGLFunctions(CpuContext& c, uint32_t name) {
  Local system_folder(c, kPathSize);
  Local path(c, kPathSize);
  call_import<uint32_t>(c, import_slot::kGetSystemDirectory, system_folder.address(), kPathSize);
  renderer_print(c, kGlLoadStartText);
  if (Crt::strstr(c, name, kGlCheckLibraryPart) != 0 &&
      call_import<uint32_t>(c, import_slot::kLoadLibrary, kGlCheckLibraryName) == 0) {
    renderer_print(c, kGlCheckLibraryMissingText);
    return 0;
  }
  if (r8(c, name) == '!')
    call_c<void, fw::kCopyStringBounded<EngineFw>>(c, path.address(), name, static_cast<int32_t>(kPathSize));
  else
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, path.address(), static_cast<int32_t>(kPathSize),
                                                  kDiscMarkerPathFormat, system_folder.address(), name);
  renderer_print(c, kGlLibraryLoadingFormat, path.address());
  // The bare name is loaded: the path only serves the notice.
  const uint32_t handle = call_import<uint32_t>(c, import_slot::kLoadLibrary, name);
  w32(c, kGlLibraryHandle, handle);
  if (handle == 0) {
    renderer_print(c, kGlLibraryFailedText);
    return 0;
  }
  renderer_print(c, kGlLibraryLoadedText);
  // Nothing is tested: a name the library lacks leaves 0 in its cells.
  for (uint32_t i = 0; i < kGlSlotCount; ++i) {
    const uint32_t entry =
        call_import<uint32_t>(c, import_slot::kGetProcAddress, r32(c, kGlLibraryHandle), kGlNameTexts.gl[i]);
    w32(c, kGlSlots[i].real_entry, entry);
    w32(c, kGlSlots[i].cell, entry);
  }
  for (uint32_t i = 0; i < kWglCellCount; ++i)
    w32(c, kWglCells[i].cell,
        call_import<uint32_t>(c, import_slot::kGetProcAddress, r32(c, kGlLibraryHandle), kGlNameTexts.wgl[i]));
  for (const uint32_t cell : kExtensionCells) w32(c, cell, 0);
  call_c<void, kSetGLLogging>(c, log_frames(c));
  return 1;
}

void SetGLLogging(CpuContext& c, int32_t count) {
  if (r32(c, kGlLoggingOn) != 0 && count != 0) {
    // While logging is on, every call counts the variable down by one, whatever it was given.
    const uint32_t value =
        call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, kStringNumberFormat, log_frames(c) - 1);
    call_renderer_import(c, renderer_import::kSetConsoleVariable, kGlLogVariableName, value);
    if (log_frames(c) != 0) return;
    count = 0;
  }
  if (count == 0 && r32(c, kGlLoggingOn) == 0) return;
  w32(c, kGlLoggingOn, static_cast<uint32_t>(count));

  if (count == 0) {
    const uint32_t stream = r32(c, kGlLogFile);
    if (stream != 0) {
      log_text(c, stream, kGlLogClosingText);
      Crt::fclose(c, stream);
      w32(c, kGlLogFile, 0);
    }
    for (const GlSlot& slot : kGlSlots) w32(c, slot.cell, r32(c, slot.real_entry));
    return;
  }

  if (r32(c, kGlLogFile) == 0) {
    Local name(c, kPathSize);
    Local now(c, 4);
    Crt::time(c, now.address());
    const uint32_t local = Crt::localtime(c, now.address());
    Crt::asctime(c, local);
    const uint32_t base = call_renderer_import<uint32_t>(c, renderer_import::kGetConsoleVariable, kBasePathName,
                                                         kEmptyText, 0);
    call_c<uint32_t, fw::kFormatString<EngineFw>>(c, name.address(), static_cast<int32_t>(kPathSize),
                                                  kGlLogNameFormat, r32(c, base + ConsoleVariable::kText));
    const uint32_t stream = Crt::fopen(c, name.address(), kAppendUncheckedModeText);
    w32(c, kGlLogFile, stream);
    // The wrappers would write to no stream: logging counts as on (the variable still counts
    // down to the switch-off), but the real entries stay, as after a GL shutdown closed the log.
    if (stream == 0) {
      note_mended("SetGLLogging", "the GL log did not open; the calls are not logged");
      return;
    }
    Local words(c, 4);
    w32(c, words.address(), Crt::asctime(c, local));
    Crt::fprintf(c, stream, kTextLineFormat, VaArgs{words.address()});
  }
  for (const GlSlot& slot : kGlSlots) w32(c, slot.cell, slot.wrapper);
}

void WriteGLLog(CpuContext& c, uint32_t text) {
  const uint32_t stream = r32(c, kGlLogFile);
  if (stream == 0) return;
  Local words(c, 4);
  w32(c, words.address(), text);
  Crt::fprintf(c, stream, kTextFormat, VaArgs{words.address()});
}

std::vector<DispatchEntry> renderer_gl_entries() {
  std::vector<DispatchEntry> out = {kLoadGLFunctions, kSetGLLogging, kGetPrimitiveModeName, kWriteGLLog};
  fw::append(out, gl_wrapper_entries());
  return out;
}

}  // namespace recomp::engine
