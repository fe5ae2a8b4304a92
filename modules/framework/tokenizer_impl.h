#pragma once
// Bodies of tokenizer.h, included only where a module instantiates them.
#include <string>

#include "modules/framework/tokenizer.h"

namespace recomp::fw {

namespace tokenizer_detail {

// Bytes are classified as signed: 0x80-0xFF are blanks like the control characters.
inline bool is_blank(uint8_t ch) { return static_cast<int8_t>(ch) <= 32; }
inline bool is_brace(uint8_t ch) { return ch == '{' || ch == '}'; }

// The position of the next line break, or of the terminator.
inline uint32_t line_end(const CpuContext& c, uint32_t at) {
  for (uint8_t ch = r8(c, at); ch != 0 && ch != '\n'; ch = r8(c, ++at)) {
  }
  return at;
}

}  // namespace tokenizer_detail

template <class P>
uint32_t Tokenizer<P>::SkipTextBlanks(CpuContext& c, uint32_t text, uint32_t crossed_line) {
  for (uint8_t ch = r8(c, text); tokenizer_detail::is_blank(ch); ch = r8(c, ++text)) {
    if (ch == 0) return 0;
    if (ch == '\n') w32(c, crossed_line, 1);
  }
  return text;
}

// Braces are tokens of their own, "\n" in a word is a line break, no escapes inside quotes.
template <class P>
uint32_t Tokenizer<P>::ParseTextToken(CpuContext& c, uint32_t position, uint32_t line_breaks_allowed) {
  using tokenizer_detail::is_brace;
  const uint32_t token = P::kTokenizer.token_buffer;
  uint8_t* out = guest_span(c, token, kTokenSize);
  uint32_t at = r32(c, position);
  out[0] = 0;
  uint32_t length = 0;
  Local crossed(c, 4);
  w32(c, crossed.address(), 0);
  if (at == 0) {
    w32(c, position, 0);
    return token;
  }

  uint8_t ch = 0;
  for (;;) {
    at = call_c<uint32_t, kSkipTextBlanks<P>>(c, at, crossed.address());
    if (at == 0) {
      w32(c, position, 0);
      return token;
    }
    if (r32(c, crossed.address()) != 0 && line_breaks_allowed == 0) {
      w32(c, position, at);
      return token;
    }
    ch = r8(c, at);
    const uint8_t next = r8(c, at + 1);
    if (ch == '/' && next == '/') {
      at = tokenizer_detail::line_end(c, at);
    } else if (ch == '/' && next == '*') {
      // The scan starts on the opening '/', so "/*/" is a whole comment.
      while (r8(c, at) != 0 && !(r8(c, at) == '*' && r8(c, at + 1) == '/')) ++at;
      if (r8(c, at) != 0) at += 2;
    } else {
      break;
    }
  }

  if (ch == '"') {
    // A text that ends inside the quotes leaves the position on its terminator.
    for (ch = r8(c, ++at); ch != 0; ch = r8(c, ++at)) {
      if (ch == '"') {
        ++at;
        break;
      }
      if (length < kTokenSize - 1) out[length++] = ch;
    }
  } else {
    do {
      if (length > 0 && is_brace(ch)) break;
      ++at;
      if (length < kTokenSize) {
        if (ch == '\\' && r8(c, at) == 'n') {
          out[length++] = '\n';
          ++at;
        } else {
          out[length++] = ch;
        }
        if (length == 1 && is_brace(ch)) break;
      }
      ch = r8(c, at);
    } while (!tokenizer_detail::is_blank(ch));
    // A word of 1,024 characters has no room for its terminator: it is dropped.
    if (length == kTokenSize) length = 0;
  }
  out[length] = 0;
  w32(c, position, at);
  return token;
}

// Knows "\"" and "\n" inside quotes; no braces; a "/*" comment takes the rest of its line.
template <class P>
uint32_t Tokenizer<P>::TextTokenizer(CpuContext& c, uint32_t position, uint32_t line_breaks_allowed) {
  const uint32_t token = P::kTokenizer.token_buffer;
  const uint32_t empty = P::kTokenizer.empty_text;
  uint8_t* out = guest_span(c, token, kTokenSize);
  uint32_t at = r32(c, position);
  out[0] = 0;
  uint32_t length = 0;
  if (at == 0) {
    w32(c, position, 0);
    return empty;
  }

  uint8_t ch = 0;
  for (;;) {
    ch = r8(c, at);
    if (tokenizer_detail::is_blank(ch)) {
      if (ch == '\n' && line_breaks_allowed == 0) {
        w32(c, position, at);
        return empty;
      }
      if (ch == 0) {
        w32(c, position, 0);
        return empty;
      }
      ++at;
      continue;
    }
    const uint8_t next = r8(c, at + 1);
    if (ch == '/' && next == '/') {
      at = tokenizer_detail::line_end(c, at);
    } else if (ch == '/' && next == '*') {
      // Stops on the '/' of the first "*/" after the opening '/': "/*/" closes already.
      for (++at; r8(c, at) != 0 && !(r8(c, at - 1) == '*' && r8(c, at) == '/');) ++at;
      at = tokenizer_detail::line_end(c, at);
    } else {
      break;
    }
  }

  if (ch == '"') {
    for (ch = r8(c, ++at); ch != 0; ch = r8(c, at)) {
      const uint8_t next = r8(c, at + 1);
      if (ch == '\\' && next == '"') {
        if (length < kTokenSize - 1) out[length++] = '"';
        at += 2;
        continue;
      }
      if (ch == '"') {
        ++at;
        break;
      }
      if (length < kTokenSize - 1) {
        if (ch == '\\' && next == 'n') {
          out[length++] = '\n';
          at += 2;
          continue;
        }
        out[length++] = ch;
      }
      ++at;
    }
  } else {
    do {
      if (length < kTokenSize) out[length++] = ch;
      ch = r8(c, ++at);
    } while (!tokenizer_detail::is_blank(ch));
    // A word of 1,024 characters has no room for its terminator: it is dropped.
    if (length == kTokenSize) length = 0;
  }
  out[length] = 0;
  w32(c, position, at);
  return token;
}

template <class P>
uint32_t Tokenizer<P>::ReadTextToken(CpuContext& c, uint32_t position) {
  // Explicit instantiation builds this body for copies without the tokenizer too; they make no entry for it.
  if constexpr (P::kTokenizer.text_tokenizer != 0)
    return call_c<uint32_t, kTextTokenizer<P>>(c, position, uint32_t{1});
  else
    stop(std::string(P::kName) + ": ReadTextToken without TextTokenizer");
}

template <class P>
std::vector<DispatchEntry> Tokenizer<P>::entries() {
  constexpr const TokenizerProfile& t = P::kTokenizer;
  std::vector<DispatchEntry> out;
  add_c<t.text_tokenizer, &TextTokenizer>(out);
  add_c<t.read_text_token, &ReadTextToken>(out);
  add_c<t.parse_text_token, &ParseTextToken>(out);
  add_c<t.skip_text_blanks, &SkipTextBlanks>(out);
  return out;
}

}  // namespace recomp::fw
