#pragma once
// What the framework tests expect of each module copy: its service routes, the counters and
// addresses they check, written out here rather than read from the profile, so that a wrong profile
// field shows.
#include <cstdint>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"

namespace recomp::fw::testing {

// A service: slot `at` of the module's service table, or the engine routine at address `at`.
struct Where {
  bool slot;
  uint32_t at;
};

template <class P>
struct Copy;

template <>
struct Copy<game::GameFw> {
  static constexpr Where console{true, 0}, developer{true, 1}, error{true, 3}, alloc{true, 5}, release{true, 6},
      client{true, 28};
  // Where the framework's own notes go (argument errors, unclosed format groups, trace lines).
  static constexpr Where notes = developer;
  static constexpr const char* notes_channel = "developer";
  static constexpr uint32_t report_argument_error = 0x110a18f0;
  static constexpr uint32_t write_listing_text = 0x1109d210;
  static constexpr uint32_t argument_vtable = 0x11153254;  // EventArgument's
  // Object memory.
  static constexpr uint32_t tag = 4;  // the slot's own tag
  static constexpr uint32_t bytes = 0x11192ad0, count = 0x11192ad4;
  static constexpr bool counted = true;
  static constexpr bool empty_second_name_shown = true;  // a class without one shows ""
};

template <>
struct Copy<engine::EngineFw> {
  static constexpr Where console{false, 0x42d110}, developer{false, 0x42d2a0}, error{false, 0x42d340},
      alloc{false, 0x438eb0}, release{false, 0x438de0};
  static constexpr Where notes = console;
  static constexpr const char* notes_channel = "console";
  static constexpr uint32_t report_argument_error = 0x436fd0;
  static constexpr uint32_t write_listing_text = 0x433240;
  static constexpr uint32_t argument_vtable = 0x4d533c;
  static constexpr uint32_t tag = 6;  // passed as the second argument
  static constexpr uint32_t bytes = 0x504240, count = 0x504244;
  static constexpr bool counted = false;
  static constexpr bool empty_second_name_shown = false;
};

template <>
struct Copy<cgame::CgameFw> {
  static constexpr Where console{true, 1}, developer{true, 2}, error{true, 6}, alloc{true, 4}, release{true, 5};
  static constexpr Where notes = console;
  static constexpr const char* notes_channel = "console";
  static constexpr uint32_t report_argument_error = 0x12030720;
  static constexpr uint32_t report_line = 0x12049cf4;  // the argument-error line
  static constexpr uint32_t write_listing_text = 0x1202cb60;
  static constexpr uint32_t argument_vtable = 0x120412bc;
  static constexpr uint32_t vector_assign = 0x12004930;
  static constexpr uint32_t tag = 5;
  static constexpr uint32_t bytes = 0x12192758, count = 0x1219275c;
  static constexpr bool counted = true;
  static constexpr bool empty_second_name_shown = true;
};

}  // namespace recomp::fw::testing
