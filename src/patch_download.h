#pragma once
// The patch the game's CD needs and where the player downloads it. The host is a placeholder:
// a distribution sets the real one here.
#include <string_view>

namespace game {

inline constexpr std::string_view kPatchName = "patch 1.02 (zrq2uk102.zip)";
inline constexpr std::string_view kPatchDownloadAddress = "https://example.org/patch/2005/7/25920";

}  // namespace game
