#pragma once
// The client game's TextParser: a registered class that reads a text (usually a whole file) token
// by token, line by line. Blanks and commas separate tokens, ';' and "//" start comments, a token
// may be quoted, and backslash escapes work in both kinds; errors name the text and the line.
#include <cstdint>
#include <vector>

#include "cgame/framework/profile.h"
#include "modules/framework/registry.h"

namespace recomp::cgame {

// 296 bytes on ClassRoot.
struct TextParser {
  static constexpr uint32_t kReady = 8;        // uint8: the next read returns the token unchanged
  static constexpr uint32_t kName = 12;        // String: the text's name for reports
  static constexpr uint32_t kPosition = 16;    // guest address inside the text
  static constexpr uint32_t kEnd = 20;         // one past the text's last character
  static constexpr uint32_t kLine = 24;        // int32, 1 for the first line
  static constexpr uint32_t kToken = 28;       // char[256], zero-terminated
  static constexpr uint32_t kOwnsText = 284;   // uint8: Close frees the text
  static constexpr uint32_t kStart = 288;      // the text
  static constexpr uint32_t kLength = 292;     // int32, as LoadText was given it
  static constexpr uint32_t kSize = 296;

  static constexpr uint32_t kTokenBytes = 256;
  static constexpr uint32_t kVtable = 0x120414a0;
};

inline constexpr fw::ClassRow kTextParserClass{.initialiser = 0x120331b0,  // TextParser::InitialiseClass
                                               .registration = 0x120331c0,  // TextParser::RegisterClass
                                               .exit = 0x12033200,          // TextParser::ReleaseClassRecord
                                               .record = kTextParserRecord,
                                               .guard = kTextParserGuard,
                                               .name = 0x1204aab0,
                                               .super_name = 0x1204956c,  // ClassRoot's class name
                                               .responses = kTextParserResponses,
                                               .factory = 0x12033220,
                                               .size = TextParser::kSize};

// The parser's reports (ClientReportError, code 1) and the texts they pass, module data.
struct TextParserTexts {
  static constexpr uint32_t kAtEnd = 0x1204aab8;           // name
  static constexpr uint32_t kLineEnd = 0x1204aaec;         // line, name
  static constexpr uint32_t kTokenTooLong = 0x1204ab10;    // line, name
  static constexpr uint32_t kQuotedTooLong = 0x1204ab38;   // line, name
  static constexpr uint32_t kQuoteUnclosed = 0x1204ab60;   // the token's first line, name
  static constexpr uint32_t kQuoteLineFeed = 0x1204abb4;   // line, name
  static constexpr uint32_t kQuoteExpected = 0x1204abec;   // line, name
  static constexpr uint32_t kLoadFileWhere = 0x1204ac14;   // RaiseClassError's location
  static constexpr uint32_t kLoadFileFormat = 0x1204ac20;  // ... and format: the file name
};

inline constexpr uint32_t kClientReportError = 0x12022640;

// The service slots LoadFile and Close use.
struct TextParserServices {
  static constexpr uint32_t kReadWholeFile = 14;  // (name, &buffer, 0) -> length or -1
  static constexpr uint32_t kFreeFile = 15;       // (buffer)
  static constexpr uint32_t kAllocate = 4;        // AllocateClientGameMemory (size)
  static constexpr uint32_t kFreeMemory = 5;      // FreeFileMemory (block)
};

// TextParser's routines (other name of GetToken: ReadToken).
struct TextParserRoutines {
  static constexpr uint32_t kFactory = 0x12033220;
  static constexpr uint32_t kGetClassRecord = 0x12033280;
  static constexpr uint32_t kDestruct = 0x12033290;
  static constexpr uint32_t kDeletingDestructor = 0x12033320;
  static constexpr uint32_t kConstruct = 0x12033340;
  static constexpr uint32_t kClose = 0x120333c0;
  static constexpr uint32_t kGetLineNumber = 0x12033410;
  static constexpr uint32_t kReset = 0x12033420;
  static constexpr uint32_t kSkipToEndOfLine = 0x12033440;
  static constexpr uint32_t kCheckNotAtEnd = 0x12033470;
  static constexpr uint32_t kSkipWhiteSpace = 0x12033490;
  static constexpr uint32_t kAtComment = 0x120334e0;
  static constexpr uint32_t kSkipNonToken = 0x12033510;
  static constexpr uint32_t kTokenAvailable = 0x12033550;
  static constexpr uint32_t kGetToken = 0x120335b0;
  static constexpr uint32_t kReadQuotedToken = 0x12033710;
  static constexpr uint32_t kLoadText = 0x120338b0;
  static constexpr uint32_t kLoadFile = 0x120339c0;
};

std::vector<DispatchEntry> text_parser_entries();

}  // namespace recomp::cgame
