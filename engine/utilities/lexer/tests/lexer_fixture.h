#pragma once
// A script lexer in guest memory on the engine's fixture, read through the engine's addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/lexer/lexer.h"

namespace recomp::engine::testing {

inline constexpr uint32_t kConstruct = 0x452600;
inline constexpr uint32_t kRelease = 0x452650;
inline constexpr uint32_t kCurrentLine = 0x4526c0;
inline constexpr uint32_t kHasToken = 0x452c50;
inline constexpr uint32_t kPushBackToken = 0x452d20;
inline constexpr uint32_t kReadToken = 0x452d40;
inline constexpr uint32_t kReadInteger = 0x4532f0;
inline constexpr uint32_t kReadFloat = 0x453310;
inline constexpr uint32_t kLoadTextFile = 0x453390;

// What read() gives for the engine's empty text.
inline const std::string kEmpty = "<empty text>";

class Lexers : public EngineGuest {
 public:
  using L = ScriptLexer;

  Lexers() {
    text(kLexerFileMissingText, "could not load %s\n");
    set_developer(1);  // the lexer's warnings are developer lines
    mark_file_system_started();  // FreeFile gives the read buffers back
    self = fresh();
  }

  // A constructed lexer over memory that held something else.
  uint32_t fresh() {
    const uint32_t at = alloc(L::kSize);
    std::memset(guest_span(c, at, L::kSize), 0xCD, L::kSize);
    EXPECT_EQ(call_this<uint32_t>(kConstruct, at), at);
    return at;
  }

  bool load(const std::string& name, const std::string& bytes, int32_t quiet = 0) {
    write_file(name, bytes);
    return load_only(name, quiet);
  }
  bool load_only(const std::string& name, int32_t quiet = 0) {
    return call_this<uint32_t>(kLoadTextFile, self, put_text(name), quiet) != 0;
  }

  std::string read(int32_t cross = 1) {
    const uint32_t token = call_this<uint32_t>(kReadToken, self, cross);
    return token == kEmptyText ? kEmpty : text_at(token);
  }
  // Tokens up to the empty text.
  std::vector<std::string> read_all(int32_t cross = 1) {
    std::vector<std::string> out;
    for (std::string t = read(cross); t != kEmpty && out.size() < 100000; t = read(cross)) out.push_back(t);
    return out;
  }
  bool has_token(int32_t cross) { return call_this<uint32_t>(kHasToken, self, cross) != 0; }
  int32_t line() { return call_this<int32_t>(kCurrentLine, self); }
  int32_t field(uint32_t offset) { return word(self + offset); }
  uint32_t included(uint32_t lexer) { return r32(c, lexer + L::kIncluded); }

  // Lexers reached from this one through their included links, this one counted.
  int32_t chain_length() {
    int32_t n = 0;
    for (uint32_t l = self; l != 0 && n < 100; l = included(l)) ++n;
    return n;
  }

  uint32_t self = 0;
};

}  // namespace recomp::engine::testing
