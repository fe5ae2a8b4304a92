#pragma once
// The engine's script lexer: one text in memory handed out token by token, with comments, line
// counting, push-back, and directives that define names for later tokens and include other
// files. The natives work on the ScriptLexer in guest memory; the scan itself is scan.h.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// 25,132 bytes, no base class, no method table. Flags and counts are 32-bit words.
struct ScriptLexer {
  static constexpr uint32_t kAtEnd = 0;       // a skip found the end: reads give the empty text
  static constexpr uint32_t kPushedBack = 4;  // the next read returns the token buffer as it is
  static constexpr uint32_t kIncluded = 8;    // ScriptLexer*: the text this one includes, or 0
  static constexpr uint32_t kIncluder = 12;   // ScriptLexer*: the text that included this one, or 0
  static constexpr uint32_t kName = 16;       // char[256]: for messages
  static constexpr uint32_t kPosition = 272;  // the next character
  static constexpr uint32_t kEnd = 276;       // one past the text's last character
  static constexpr uint32_t kDefinitions = 280;       // ScriptDefinition[48]
  static constexpr uint32_t kDefinitionCount = 24856;  // int32
  static constexpr uint32_t kLine = 24860;             // int32
  static constexpr uint32_t kToken = 24864;            // char[256]
  static constexpr uint32_t kOwnsText = 25120;         // Release frees the text
  static constexpr uint32_t kText = 25124;             // the first character; no terminator
  static constexpr uint32_t kLength = 25128;           // int32
  static constexpr uint32_t kSize = 25132;

  static constexpr uint32_t kNameBytes = 256;
  static constexpr int32_t kDefinitionMax = 48;
  // An inclusion that would make the chain of lexers longer is refused.
  static constexpr int32_t kChainMax = 16;
};

struct ScriptDefinition {
  static constexpr uint32_t kName = 0;    // char[256]
  static constexpr uint32_t kValue = 256;  // char[256]
  static constexpr uint32_t kSize = 512;
};

uint32_t lexer_construct(CpuContext& c, uint32_t self);
void lexer_destruct(CpuContext& c, uint32_t self);
void lexer_release(CpuContext& c, uint32_t self);
void lexer_set_text(CpuContext& c, uint32_t self, uint32_t text, int32_t length, uint32_t name);
uint32_t lexer_load_text_file(CpuContext& c, uint32_t self, uint32_t name, int32_t quiet);
void lexer_rewind(CpuContext& c, uint32_t self);
int32_t lexer_current_line(CpuContext& c, uint32_t self);
uint32_t lexer_at_end_of_text(CpuContext& c, uint32_t self);
uint32_t lexer_has_token(CpuContext& c, uint32_t self, int32_t cross);
uint32_t lexer_read_token(CpuContext& c, uint32_t self, int32_t cross);
void lexer_push_back_token(CpuContext& c, uint32_t self);
int32_t lexer_read_integer(CpuContext& c, uint32_t self, int32_t cross);
double lexer_read_double(CpuContext& c, uint32_t self, int32_t cross);
double lexer_read_float(CpuContext& c, uint32_t self, int32_t cross);

void lexer_note_end_of_text(CpuContext& c, uint32_t self);
void lexer_skip_blanks(CpuContext& c, uint32_t self, int32_t cross);
uint32_t lexer_skip_rest_of_line(CpuContext& c, uint32_t self);
uint32_t lexer_comment_starts_here(CpuContext& c, uint32_t self);
uint32_t lexer_block_comment_starts_here(CpuContext& c, uint32_t self);
void lexer_skip_block_comment(CpuContext& c, uint32_t self);
void lexer_skip_to_token(CpuContext& c, uint32_t self, int32_t cross);
uint32_t lexer_read_quoted_token(CpuContext& c, uint32_t self);

uint32_t lexer_directive_starts_here(CpuContext& c, uint32_t self);
uint32_t lexer_process_directive(CpuContext& c, uint32_t self, int32_t cross);
void lexer_add_definition(CpuContext& c, uint32_t self, uint32_t name, uint32_t value);
uint32_t lexer_look_up_definition(CpuContext& c, uint32_t self, uint32_t name);
void lexer_close_included_text(CpuContext& c, uint32_t self);

// Methods: the lexer in ECX, the callee pops its arguments.
inline constexpr DispatchEntry kLexerConstruct = this_entry<0x452600, &lexer_construct, 0>;
inline constexpr DispatchEntry kLexerRelease = this_entry<0x452650, &lexer_release, 0>;
inline constexpr DispatchEntry kLexerCurrentLine = this_entry<0x4526c0, &lexer_current_line, 0>;  // GetLineNumber
inline constexpr DispatchEntry kLexerHasToken = this_entry<0x452c50, &lexer_has_token, 4>;  // SkipBlanksAndComments
inline constexpr DispatchEntry kLexerPushBackToken = this_entry<0x452d20, &lexer_push_back_token, 0>;  // UnreadToken
inline constexpr DispatchEntry kLexerReadToken = this_entry<0x452d40, &lexer_read_token, 4>;
inline constexpr DispatchEntry kLexerReadInteger = this_entry<0x4532f0, &lexer_read_integer, 4>;
inline constexpr DispatchEntry kLexerReadFloat = this_entry<0x453310, &lexer_read_float, 4>;
inline constexpr DispatchEntry kLexerLoadTextFile = this_entry<0x453390, &lexer_load_text_file, 8>;

// Without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kLexerDestruct = this_entry<0, &lexer_destruct, 0>;
inline constexpr DispatchEntry kLexerSetText = this_entry<0, &lexer_set_text, 12>;
inline constexpr DispatchEntry kLexerRewind = this_entry<0, &lexer_rewind, 0>;
inline constexpr DispatchEntry kLexerAtEndOfText = this_entry<0, &lexer_at_end_of_text, 0>;
inline constexpr DispatchEntry kLexerReadDouble = this_entry<0, &lexer_read_double, 4>;
inline constexpr DispatchEntry kLexerNoteEndOfText = this_entry<0, &lexer_note_end_of_text, 0>;
inline constexpr DispatchEntry kLexerSkipBlanks = this_entry<0, &lexer_skip_blanks, 4>;
inline constexpr DispatchEntry kLexerSkipRestOfLine = this_entry<0, &lexer_skip_rest_of_line, 0>;
inline constexpr DispatchEntry kLexerCommentStartsHere = this_entry<0, &lexer_comment_starts_here, 0>;
inline constexpr DispatchEntry kLexerBlockCommentStartsHere = this_entry<0, &lexer_block_comment_starts_here, 0>;
inline constexpr DispatchEntry kLexerSkipBlockComment = this_entry<0, &lexer_skip_block_comment, 0>;
inline constexpr DispatchEntry kLexerSkipToToken = this_entry<0, &lexer_skip_to_token, 4>;
inline constexpr DispatchEntry kLexerReadQuotedToken = this_entry<0, &lexer_read_quoted_token, 0>;
inline constexpr DispatchEntry kLexerDirectiveStartsHere = this_entry<0, &lexer_directive_starts_here, 0>;
inline constexpr DispatchEntry kLexerProcessDirective = this_entry<0, &lexer_process_directive, 4>;
inline constexpr DispatchEntry kLexerAddDefinition = this_entry<0, &lexer_add_definition, 8>;
inline constexpr DispatchEntry kLexerLookUpDefinition = this_entry<0, &lexer_look_up_definition, 4>;
inline constexpr DispatchEntry kLexerCloseIncludedText = this_entry<0, &lexer_close_included_text, 0>;

std::vector<DispatchEntry> lexer_entries();

}  // namespace recomp::engine
