#pragma once
// The text tokenizers, written once for every module copy that has them.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// Where one module keeps its copy (P::kTokenizer); an address of 0: this copy has no such routine.
struct TokenizerProfile {
  uint32_t text_tokenizer = 0;
  uint32_t read_text_token = 0;
  uint32_t parse_text_token = 0;
  uint32_t skip_text_blanks = 0;

  uint32_t token_buffer = 0;  // 1,024 bytes shared by both readers
  uint32_t empty_text = 0;

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 4> routines() const {
    return {text_tokenizer, read_text_token, parse_text_token, skip_text_blanks};
  }
};

template <class P>
struct Tokenizer {
  static_assert(all_in_code<typename P::Crt>(P::kTokenizer), "a routine address lies outside the module's code");

  static constexpr uint32_t kTokenSize = 1024;

  // Texts are read through a caller's word holding the position; null means used up.
  static uint32_t TextTokenizer(CpuContext& c, uint32_t position, uint32_t line_breaks_allowed);
  static uint32_t ReadTextToken(CpuContext& c, uint32_t position);
  static uint32_t ParseTextToken(CpuContext& c, uint32_t position, uint32_t line_breaks_allowed);
  static uint32_t SkipTextBlanks(CpuContext& c, uint32_t text, uint32_t crossed_line);

  static std::vector<DispatchEntry> entries();
};

// Entries for direct calls. Other names in use: SkipTextBlanks is also SkipTextWhiteSpace,
// ReadTextToken ParseTokenAcrossLines. The engine's names: TextTokenizer is ParseToken,
// ReadTextToken SkipToken, ParseTextToken ParseTokenWithBraces, SkipTextBlanks SkipWhitespace.
template <class P>
inline constexpr DispatchEntry kTextTokenizer = c_at<P::kTokenizer.text_tokenizer, &Tokenizer<P>::TextTokenizer>;
template <class P>
inline constexpr DispatchEntry kReadTextToken = c_at<P::kTokenizer.read_text_token, &Tokenizer<P>::ReadTextToken>;
template <class P>
inline constexpr DispatchEntry kParseTextToken =
    c_at<P::kTokenizer.parse_text_token, &Tokenizer<P>::ParseTextToken>;
template <class P>
inline constexpr DispatchEntry kSkipTextBlanks =
    c_at<P::kTokenizer.skip_text_blanks, &Tokenizer<P>::SkipTextBlanks>;

}  // namespace recomp::fw
