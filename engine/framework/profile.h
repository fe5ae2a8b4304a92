#pragma once
// The engine module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/array.h"
#include "modules/framework/string.h"

namespace recomp::engine {

struct EngineFw {
  using Crt = crt::EngineCrt;
  static constexpr const char* kName = Crt::kProfile.name;

  static constexpr fw::StringProfile kString{
      .to_lower_text = 0x441840,
      .to_upper_text = 0x441870,
      .compare_no_case_n = 0x4418a0,
      .compare_no_case = 0x441910,
      .compare_n = 0x441960,
      .compare = 0x4419b0,
      .is_number_text = 0x4419f0,
      .append_float = 0x441a50,
      .append_number = 0x441af0,
      .append_number_b = 0x441b90,
      .truncate = 0x441c30,
      .detach = 0x441c70,
      .reserve = 0x441d00,
      .backslashes_to_slashes = 0x441dd0,
      .format_into_buffer = 0x441e00,
      .string_equals_text = 0x441e50,
      .rep_release = 0x4053c0,
      .construct = 0x4add40,
      .destroy = 0x49a0c0,
      .assign_string = 0x406cc0,
      .assign_text = 0x406d20,
      .append_text = 0x406790,
      .append_char = 0x4076a0,
      .char_at = 0x4069d0,
      .concatenate_text = 0x407100,
      .number_format = kStringNumberFormat,
      .number_format_b = kStringNumberFormatB,
      .float_format = kStringFloatFormat,
      .spare_char = kStringSpareChar,
      .empty_text = kEmptyText,
  };

  static constexpr fw::ArrayProfile kArray{.grow_pointers = 0x4bee60};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::engine
