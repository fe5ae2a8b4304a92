// The render-thread hand-over: the failed creation leaves nothing running; the hand-over order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/imports.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "runtime/src/host/kernel32/kernel32.h"

namespace recomp::engine::testing {
namespace {

class RenderThread : public ::testing::Test {
 protected:
  RenderThread() {
    d.stdcall(import_slot::kCreateEvent, "CreateEventA", 4, [this](CpuContext&) { return next_handle += 4; });
    // The runtime's own CreateThread, recorded on the way in.
    const GuestApiHandler served = resolve_kernel32("CreateThread");
    w32(d.c, import_slot::kCreateThread, d.g.thunk("kernel32.dll!CreateThread", [this, served](CpuContext& cx) {
      d.calls.push_back({"CreateThread", {arg(cx, 1), arg(cx, 2), arg(cx, 3), arg(cx, 4), arg(cx, 5), arg(cx, 6)}});
      served(cx);
    }));
    d.stdcall(import_slot::kSetEvent, "SetEvent", 1, 1);
    d.stdcall(import_slot::kResetEvent, "ResetEvent", 1, 1);
    d.stdcall(import_slot::kWaitForSingleObject, "WaitForSingleObject", 2, 0);
    d.stdcall(kWglMakeCurrentCell, "wglMakeCurrent", 2, 1);
    d.set(kGlDeviceContext, 32);
    d.set(kGlRenderContext, 0x10001);
  }
  DisplayGuest d;
  uint32_t next_handle = 0x100;
};

TEST_F(RenderThread, CreationFailsWithoutStartingAnything) {
  d.set(kRenderThreadHandle, 0x77);
  EXPECT_EQ(d.g.call_c<int32_t>(kSpawnRenderThread.address, 0x471cc0u), 0);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"CreateEventA", {0, 1, 0, 0}},
                                        {"CreateEventA", {0, 1, 0, 0}},
                                        {"CreateEventA", {0, 1, 0, 0}},
                                        {"CreateThread", {0, 0, 0x473bb0, 0, 0, kRenderThreadId}}}));
  EXPECT_EQ(d.word(kCommandsReadyEvent), 0x104u);
  EXPECT_EQ(d.word(kRenderIdleEvent), 0x108u);
  EXPECT_EQ(d.word(kRenderActiveEvent), 0x10cu);
  EXPECT_EQ(d.word(kRenderThreadFunction), 0x471cc0u);
  EXPECT_EQ(d.word(kRenderThreadHandle), 0u);
  EXPECT_EQ(d.c.runtime->last_error, 50u);
}

TEST_F(RenderThread, HandOverOrder) {
  d.set(kCommandsReadyEvent, 1);
  d.set(kRenderIdleEvent, 2);
  d.set(kRenderActiveEvent, 3);
  d.g.call_c<void>(kWakeRenderThread.address, 0x5000u);
  EXPECT_EQ(d.word(kHandedOverCommandList), 0x5000u);
  EXPECT_EQ(d.g.call_c<uint32_t>(kRenderThreadSleep.address), 0x5000u);
  d.g.call_c<void>(kWaitForRenderThread.address);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"wglMakeCurrent", {32, 0}},
                                        {"SetEvent", {1}},
                                        {"WaitForSingleObject", {3, 0xffffffff}},
                                        {"wglMakeCurrent", {32, 0}},
                                        {"ResetEvent", {3}},
                                        {"SetEvent", {2}},
                                        {"WaitForSingleObject", {1, 0xffffffff}},
                                        {"wglMakeCurrent", {32, 0x10001}},
                                        {"ResetEvent", {2}},
                                        {"ResetEvent", {1}},
                                        {"SetEvent", {3}},
                                        {"WaitForSingleObject", {2, 0xffffffff}},
                                        {"wglMakeCurrent", {32, 0x10001}}}));

  // The entry runs the loop and gives the context up; it leaves its parameter on the stack.
  bool ran = false;
  d.g.stub_at(0x471cc0, [&](CpuContext& cx) {
    ran = true;
    ret(cx);
  });
  d.set(kRenderThreadFunction, 0x471cc0);
  d.calls.clear();
  d.g.call_c<void>(kRenderThreadEntry.address, 7u);
  EXPECT_TRUE(ran);
  EXPECT_EQ(d.calls, (std::vector<Call>{{"wglMakeCurrent", {32, 0}}}));
}

}  // namespace
}  // namespace recomp::engine::testing
