#pragma once
// The SHA-256 digests of the supported builds of the three module files, lower-case hex, one
// blank between digests. Empty here: until someone with the user's files fills them in, a present
// module is accepted unverified and the log says so.
#include <string_view>

namespace game {

inline constexpr std::string_view kEngineDigests = "";
inline constexpr std::string_view kGameModuleDigests = "";
inline constexpr std::string_view kClientGameDigests = "";

}  // namespace game
