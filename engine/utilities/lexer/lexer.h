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

uint32_t LexerConstruct(CpuContext& c, uint32_t self);
void LexerDestruct(CpuContext& c, uint32_t self);
void LexerRelease(CpuContext& c, uint32_t self);
void LexerSetText(CpuContext& c, uint32_t self, uint32_t text, int32_t length, uint32_t name);
uint32_t LexerLoadTextFile(CpuContext& c, uint32_t self, uint32_t name, int32_t quiet);
void LexerRewind(CpuContext& c, uint32_t self);
int32_t LexerCurrentLine(CpuContext& c, uint32_t self);
uint32_t LexerAtEndOfText(CpuContext& c, uint32_t self);
uint32_t LexerHasToken(CpuContext& c, uint32_t self, int32_t cross);
uint32_t LexerReadToken(CpuContext& c, uint32_t self, int32_t cross);
void LexerPushBackToken(CpuContext& c, uint32_t self);
int32_t LexerReadInteger(CpuContext& c, uint32_t self, int32_t cross);
double LexerReadDouble(CpuContext& c, uint32_t self, int32_t cross);
double LexerReadFloat(CpuContext& c, uint32_t self, int32_t cross);

void LexerNoteEndOfText(CpuContext& c, uint32_t self);
void LexerSkipBlanks(CpuContext& c, uint32_t self, int32_t cross);
uint32_t LexerSkipRestOfLine(CpuContext& c, uint32_t self);
uint32_t LexerCommentStartsHere(CpuContext& c, uint32_t self);
uint32_t LexerBlockCommentStartsHere(CpuContext& c, uint32_t self);
void LexerSkipBlockComment(CpuContext& c, uint32_t self);
void LexerSkipToToken(CpuContext& c, uint32_t self, int32_t cross);
uint32_t LexerReadQuotedToken(CpuContext& c, uint32_t self);

uint32_t LexerDirectiveStartsHere(CpuContext& c, uint32_t self);
uint32_t LexerProcessDirective(CpuContext& c, uint32_t self, int32_t cross);
void LexerAddDefinition(CpuContext& c, uint32_t self, uint32_t name, uint32_t value);
uint32_t LexerLookUpDefinition(CpuContext& c, uint32_t self, uint32_t name);
void LexerCloseIncludedText(CpuContext& c, uint32_t self);

// Methods: the lexer in ECX, the callee pops its arguments.
inline constexpr DispatchEntry kLexerConstruct = this_entry<0x452600, &LexerConstruct, 0>;
inline constexpr DispatchEntry kLexerRelease = this_entry<0x452650, &LexerRelease, 0>;
inline constexpr DispatchEntry kLexerCurrentLine = this_entry<0x4526c0, &LexerCurrentLine, 0>;  // GetLineNumber
inline constexpr DispatchEntry kLexerHasToken = this_entry<0x452c50, &LexerHasToken, 4>;  // SkipBlanksAndComments
inline constexpr DispatchEntry kLexerPushBackToken = this_entry<0x452d20, &LexerPushBackToken, 0>;  // UnreadToken
inline constexpr DispatchEntry kLexerReadToken = this_entry<0x452d40, &LexerReadToken, 4>;
inline constexpr DispatchEntry kLexerReadInteger = this_entry<0x4532f0, &LexerReadInteger, 4>;
inline constexpr DispatchEntry kLexerReadFloat = this_entry<0x453310, &LexerReadFloat, 4>;
inline constexpr DispatchEntry kLexerLoadTextFile = this_entry<0x453390, &LexerLoadTextFile, 8>;

// Without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kLexerDestruct = this_entry<0, &LexerDestruct, 0>;
inline constexpr DispatchEntry kLexerSetText = this_entry<0, &LexerSetText, 12>;
inline constexpr DispatchEntry kLexerRewind = this_entry<0, &LexerRewind, 0>;
inline constexpr DispatchEntry kLexerAtEndOfText = this_entry<0, &LexerAtEndOfText, 0>;
inline constexpr DispatchEntry kLexerReadDouble = this_entry<0, &LexerReadDouble, 4>;
inline constexpr DispatchEntry kLexerNoteEndOfText = this_entry<0, &LexerNoteEndOfText, 0>;
inline constexpr DispatchEntry kLexerSkipBlanks = this_entry<0, &LexerSkipBlanks, 4>;
inline constexpr DispatchEntry kLexerSkipRestOfLine = this_entry<0, &LexerSkipRestOfLine, 0>;
inline constexpr DispatchEntry kLexerCommentStartsHere = this_entry<0, &LexerCommentStartsHere, 0>;
inline constexpr DispatchEntry kLexerBlockCommentStartsHere = this_entry<0, &LexerBlockCommentStartsHere, 0>;
inline constexpr DispatchEntry kLexerSkipBlockComment = this_entry<0, &LexerSkipBlockComment, 0>;
inline constexpr DispatchEntry kLexerSkipToToken = this_entry<0, &LexerSkipToToken, 4>;
inline constexpr DispatchEntry kLexerReadQuotedToken = this_entry<0, &LexerReadQuotedToken, 0>;
inline constexpr DispatchEntry kLexerDirectiveStartsHere = this_entry<0, &LexerDirectiveStartsHere, 0>;
inline constexpr DispatchEntry kLexerProcessDirective = this_entry<0, &LexerProcessDirective, 4>;
inline constexpr DispatchEntry kLexerAddDefinition = this_entry<0, &LexerAddDefinition, 8>;
inline constexpr DispatchEntry kLexerLookUpDefinition = this_entry<0, &LexerLookUpDefinition, 4>;
inline constexpr DispatchEntry kLexerCloseIncludedText = this_entry<0, &LexerCloseIncludedText, 0>;

std::vector<DispatchEntry> lexer_entries();

}  // namespace recomp::engine
