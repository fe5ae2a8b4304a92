// The render-thread hand-over: three manual-reset events order the two threads and the GL
// context moves between them. No thread is ever created here (CreateThread answers 0), so the
// hand-over routines are reached only if a later system offers threads.
#include "engine/globals.h"
#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"

namespace recomp::engine {

namespace {

constexpr uint32_t kInfinite = 0xffffffff;

void make_current(CpuContext& c, uint32_t context) {
  call_gl<uint32_t>(c, kWglMakeCurrentCell, r32(c, kGlDeviceContext), context);
}

}  // namespace

int32_t SpawnRenderThread(CpuContext& c, uint32_t function) {
  for (uint32_t event : {kCommandsReadyEvent, kRenderIdleEvent, kRenderActiveEvent})
    w32(c, event, call_import<uint32_t>(c, import_slot::kCreateEvent, 0u, 1u, 0u, 0u));
  w32(c, kRenderThreadFunction, function);
  w32(c, kRenderThreadHandle,
      call_import<uint32_t>(c, import_slot::kCreateThread, 0u, 0u, static_cast<uint32_t>(kRenderThreadEntry.address), 0u, 0u, kRenderThreadId));
  return r32(c, kRenderThreadHandle) != 0 ? 1 : 0;
}

void RenderThreadEntry(CpuContext& c, uint32_t) {
  call_c(c, r32(c, kRenderThreadFunction));
  make_current(c, 0);
}

uint32_t RenderThreadSleep(CpuContext& c) {
  make_current(c, 0);
  call_import<uint32_t>(c, import_slot::kResetEvent, r32(c, kRenderActiveEvent));
  call_import<uint32_t>(c, import_slot::kSetEvent, r32(c, kRenderIdleEvent));
  call_import<uint32_t>(c, import_slot::kWaitForSingleObject, r32(c, kCommandsReadyEvent), kInfinite);
  make_current(c, r32(c, kGlRenderContext));
  call_import<uint32_t>(c, import_slot::kResetEvent, r32(c, kRenderIdleEvent));
  call_import<uint32_t>(c, import_slot::kResetEvent, r32(c, kCommandsReadyEvent));
  const uint32_t list = r32(c, kHandedOverCommandList);
  call_import<uint32_t>(c, import_slot::kSetEvent, r32(c, kRenderActiveEvent));
  return list;
}

void WaitForRenderThread(CpuContext& c) {
  call_import<uint32_t>(c, import_slot::kWaitForSingleObject, r32(c, kRenderIdleEvent), kInfinite);
  make_current(c, r32(c, kGlRenderContext));
}

void WakeRenderThread(CpuContext& c, uint32_t list) {
  w32(c, kHandedOverCommandList, list);
  make_current(c, 0);
  call_import<uint32_t>(c, import_slot::kSetEvent, r32(c, kCommandsReadyEvent));
  call_import<uint32_t>(c, import_slot::kWaitForSingleObject, r32(c, kRenderActiveEvent), kInfinite);
}

}  // namespace recomp::engine
