#pragma once
// The main window's message procedure: keys, characters and wheel steps become system events,
// button states go to the mouse-button routine, the window-position and full-screen variables
// follow the window, activation is tracked, the task-switch keys are held while a full-screen
// window is up, and Alt+Enter toggles full-screen.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Engine keys this procedure makes itself.
inline constexpr int32_t kKeyWheelDown = 183;
inline constexpr int32_t kKeyWheelUp = 184;

uint32_t WindowProcedure(CpuContext& c, uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);
void DisableTaskSwitchKeys(CpuContext& c);
void EnableTaskSwitchKeys(CpuContext& c);
void ActivateApplication(CpuContext& c, int32_t active, int32_t minimised);
int32_t MapScanCodeToKey(CpuContext& c, uint32_t lparam);

inline constexpr DispatchEntry kWindowProcedure = std_entry<0x45f490, &WindowProcedure, 16>;
inline constexpr DispatchEntry kDisableTaskSwitchKeys = c_entry<0x45f910, &DisableTaskSwitchKeys>;
inline constexpr DispatchEntry kEnableTaskSwitchKeys = c_entry<0x45f970, &EnableTaskSwitchKeys>;
inline constexpr DispatchEntry kActivateApplication = c_entry<0x45f9d0, &ActivateApplication>;
inline constexpr DispatchEntry kMapScanCodeToKey = c_entry<0x45fa60, &MapScanCodeToKey>;

std::vector<DispatchEntry> window_entries();

}  // namespace recomp::engine
