// The console's folder browsing: a browsing folder kept in two variables, and a listing of a folder
// below it with attribute filters, up to five sort keys, sizes, dates and totals. Both commands
// work on the C runtime's current folder and drive and put them back before they end.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/browsing/browsing.h"
#include "engine/core/commands/commands.h"
#include "engine/core/variables/console_variable.h"
#include "engine/core/variables/variables.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/platform/folders/folders.h"
#include "engine/platform/jump_table.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "engine/utilities/paths/paths.h"
#include "modules/crt/api.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using BrowseCrt = crt::api<crt::EngineCrt>;

constexpr uint32_t kFolderTextSize = 260;
constexpr uint32_t kListingTextSize = 4096;
constexpr uint32_t kListingFlushAt = 512;
constexpr uint32_t kLargerUnitAbove = 1048576;
constexpr uint32_t kDefaultExcludeMask = 0x02 | 0x04;  // hidden and system
constexpr uint32_t kExtensionCopySize = 8;
constexpr uint32_t kCalendarTimeSize = 36;

// The branches of the three switch tables, in the order their entries stand. Which entry leads to
// which action cannot be told from the tables alone: this order is assumed until checked against
// the user's image. Each branch is found by the target word of its entry, read from the image.
enum class OptionBranch { Attributes, Sort, Reject };
enum class AttributeBranch { Negate, Folder, System, ReadOnly, Hidden, Archive, Ignore };
enum class SortBranch { Reverse, Names, Sizes, Extensions, Times, FoldersFirst, Ignore };

template <class Branch, size_t N>
Branch table_branch(CpuContext& c, uint32_t table, uint32_t index, const std::array<Branch, N>& order) {
  std::array<JumpBranch<Branch>, N> branches{};
  for (size_t k = 0; k < N; ++k) branches[k] = {r32(c, table + 4 * static_cast<uint32_t>(k)), order[k]};
  return jump_branch<Branch>(c, table, N, index, branches);
}

int32_t argument_count(CpuContext& c) { return call_c<int32_t, kGetCommandArgCount>(c); }
uint32_t argument(CpuContext& c, int32_t i) { return call_c<uint32_t, kGetCommandArg>(c, i); }

uint32_t variable_text(CpuContext& c, uint32_t pointer_at) {
  return r32(c, r32(c, pointer_at) + ConsoleVariable::kText);
}

uint32_t error_text(CpuContext& c) { return BrowseCrt::strerror(c, crt::body::error_number(c, BrowseCrt::kModule)); }

void copy_bounded(CpuContext& c, uint32_t to, uint32_t from, uint32_t size) {
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, to, from, static_cast<int32_t>(size));
}

void zero(CpuContext& c, uint32_t at, uint32_t size) { std::memset(guest_span(c, at, size), 0, size); }

bool listed(CpuContext& c, uint32_t record) {
  const uint32_t attributes = r32(c, record + FindRecord::kAttributes);
  const uint32_t include = r32(c, kListIncludeMask);
  return (attributes & include) == include && (attributes & r32(c, kListExcludeMask)) == 0;
}

bool has_wildcard(CpuContext& c, uint32_t text) {
  for (uint32_t at = text;; ++at) {
    const uint8_t ch = r8(c, at);
    if (ch == 0) return false;
    if (ch == '*' || ch == '?') return true;
  }
}

// The listing's text: formatted pieces appended, cut at its end.
class Listing {
 public:
  explicit Listing(CpuContext& c) : c_(c), text_(c, kListingTextSize) { clear(); }
  template <class... A>
  void append(uint32_t format, const A&... args) {
    const uint32_t room = kListingTextSize - used_;
    const int32_t length = fw::format_cut<crt::EngineCrt>(c_, text_.address() + used_, room, format, args...);
    used_ += std::min(static_cast<uint32_t>(std::max(length, 0)), room - 1);
  }
  uint32_t length() const { return used_; }
  void print() { print_message(c_, kTextFormat, text_.address()); }
  void clear() {
    used_ = 0;
    w8(c_, text_.address(), 0);
  }

 private:
  CpuContext& c_;
  Local text_;
  uint32_t used_ = 0;
};

void append_record(CpuContext& c, Listing& out, uint32_t record) {
  uint32_t time = BrowseCrt::localtime(c, record + FindRecord::kWritten);
  Local unknown(c, kCalendarTimeSize);
  if (time == 0) {
    // The C runtime has no calendar time for a date before 1970 (or past 2038); the guest code
    // read through the null result. Such a record shows the zero date.
    zero(c, unknown.address(), kCalendarTimeSize);
    time = unknown.address();
    note_mended("ListFolderCommand", "a date before 1970 shown as the zero date");
  }
  const auto field = [&](uint32_t k) { return static_cast<int32_t>(r32(c, time + 4 * k)); };
  const int32_t hour = field(2);
  out.append(kListDateFormat, field(4) + 1, field(3), field(5) + 1900, (hour + 12) % 12, field(1),
             static_cast<int32_t>(hour < 12 ? 'a' : 'p'));

  const uint32_t size = r32(c, record + FindRecord::kFileSize);
  if ((r32(c, record + FindRecord::kAttributes) & kFolderAttribute) != 0)
    out.append(kListFolderSizeFormat, kListFolderMark);
  else if (size > kLargerUnitAbove)
    out.append(kListMegabyteFormat, static_cast<double>(size) * load<double>(c, kListMegabyteScale));
  else
    out.append(kListKilobyteFormat, static_cast<double>(size) * load<double>(c, kListKilobyteScale));
  out.append(kListNameFormat, record + FindRecord::kName);
  out.append(kTextFormat, kLineEndText);
}

}  // namespace

void ChangeFolderCommand(CpuContext& c) {
  const int32_t count = argument_count(c);
  if (count == 1) {
    print_message(c, kFolderLineFormat, variable_text(c, kBrowseOsFolderVariable));
    return;
  }
  if (count >= 3) {
    print_message(c, kChangeFolderUsageText);
    return;
  }
  Local saved(c, kFolderTextSize);
  zero(c, saved.address(), kFolderTextSize);
  BrowseCrt::getcwd(c, saved.address(), kFolderTextSize);
  BrowseCrt::chdir(c, variable_text(c, kBrowseOsFolderVariable));
  // A relative folder is taken from the browsing folder.
  Local wanted(c, kFolderTextSize);
  copy_bounded(c, wanted.address(), argument(c, 1), kFolderTextSize);
  if (BrowseCrt::chdir(c, wanted.address()) != 0) {
    print_message(c, kChangeFolderFailedFormat, wanted.address(), error_text(c));
  } else {
    const uint32_t root = call_c<uint32_t>(c, service::kBuildOsPath, variable_text(c, kBasePathVariable),
                                           kCurrentGameFolder, kBrowseOsFolderLeaf);
    const uint32_t root_length = BrowseCrt::strlen(c, root);
    Local now(c, kFolderTextSize);
    BrowseCrt::getcwd(c, now.address(), kFolderTextSize);
    const uint32_t relative =
        BrowseCrt::strncmp(c, now.address(), root, root_length) == 0 ? now.address() + root_length : kEmptyText;
    call_c<void, kSetConsoleVariable>(c, kBrowseFolderName, relative);
    call_c<void, kSetConsoleVariable>(c, kBrowseOsFolderName, now.address());
  }
  BrowseCrt::chdir(c, saved.address());
}

void ListFolderCommand(CpuContext& c) {
  w32(c, kListSortKeyCount, 0);
  w32(c, kListIncludeMask, 0);
  w32(c, kListExcludeMask, kDefaultExcludeMask);
  Local given(c, kFolderTextSize);
  w8(c, given.address(), 0);
  const int32_t count = argument_count(c);
  for (int32_t i = 1; i < count; ++i) {
    const uint32_t parameter = argument(c, i);
    const uint8_t first = r8(c, parameter);
    if (first == '/' || first == '-') {
      if (call_c<int32_t, kParseListOption>(c, parameter) == 0) {
        call_c<void, kPrintListFolderUsage>(c);
        return;
      }
    } else {
      copy_bounded(c, given.address(), parameter, kFolderTextSize);
    }
  }

  const int32_t saved_drive = BrowseCrt::getdrive(c);
  uint32_t pattern = given.address();
  bool drive_named = false;
  if (BrowseCrt::strlen(c, pattern) >= 2 && r8(c, pattern + 1) == ':') {
    if (BrowseCrt::chdrive(c, BrowseCrt::toupper(c, r8(c, pattern)) - 64) != 0) {
      print_message(c, kListFolderFailedFormat, pattern, error_text(c));
      return;
    }
    pattern += 2;
    drive_named = true;
  }
  Local saved(c, kFolderTextSize);
  zero(c, saved.address(), kFolderTextSize);
  BrowseCrt::getcwd(c, saved.address(), kFolderTextSize);
  if (!drive_named) BrowseCrt::chdir(c, variable_text(c, kBrowseOsFolderVariable));
  int32_t search = -1;
  uint32_t records = 0;
  const auto end = [&] {
    BrowseCrt::findclose(c, search);
    BrowseCrt::chdir(c, saved.address());
    BrowseCrt::chdrive(c, saved_drive);
    if (records != 0) call_c<void, kFreeMemory>(c, records);
  };

  // The folder part keeps its '/'. Room for "." or ".." and the separator after a folder part of
  // the whole 259 characters: the guest code's 260 bytes took one byte too few.
  Local folder(c, kFolderTextSize + 4);
  const uint32_t leaf = call_c<uint32_t, kFileNameAfterPath>(c, pattern);
  const uint32_t folder_length = leaf - pattern;
  std::memmove(guest_span(c, folder.address(), folder_length), guest_span(c, pattern, folder_length), folder_length);
  w8(c, folder.address() + folder_length, 0);
  pattern = leaf;
  if (BrowseCrt::strcmp(c, pattern, kParentFolderName) == 0 || BrowseCrt::strcmp(c, pattern, kCurrentFolderName) == 0) {
    BrowseCrt::strcat(c, folder.address(), pattern);
    BrowseCrt::strcat(c, folder.address(), kInfoKeyRefusedText);
    if (BrowseCrt::strlen(c, folder.address()) >= kFolderTextSize)
      note_mended("ListFolderCommand", "a folder text one byte past its buffer");
    pattern = kMatchAllPattern;
  }
  if (r8(c, folder.address()) != 0 && BrowseCrt::chdir(c, folder.address()) != 0) {
    print_message(c, kFolderLineFormat, error_text(c));
    end();
    return;
  }

  Local record(c, FindRecord::kSize);
  if (r8(c, pattern) == 0) pattern = kMatchAllPattern;
  if (!has_wildcard(c, pattern)) {
    search = BrowseCrt::findfirst(c, pattern, record.address());
    if (search != -1 && (r32(c, record.address() + FindRecord::kAttributes) & kFolderAttribute) != 0) {
      if (BrowseCrt::chdir(c, pattern) != 0) {
        print_message(c, kFolderLineFormat, error_text(c));
        end();
        return;
      }
      pattern = kMatchAllPattern;
    }
    BrowseCrt::findclose(c, search);
    search = -1;
  }

  Local header(c, kFolderTextSize);
  zero(c, header.address(), kFolderTextSize);
  copy_bounded(c, header.address(), call_c<uint32_t, kCurrentDirectory>(c), kFolderTextSize);
  print_message(c, kListHeaderFormat, header.address());

  int32_t passing = 0;
  uint32_t total = 0;
  search = BrowseCrt::findfirst(c, pattern, record.address());
  if (search != -1) {
    do {
      if (!listed(c, record.address())) continue;
      ++passing;
      total += r32(c, record.address() + FindRecord::kFileSize);
    } while (BrowseCrt::findnext(c, search, record.address()) != -1);
    BrowseCrt::findclose(c, search);
    search = -1;
  }
  if (passing == 0) {
    print_message(c, kListNoFilesText);
    end();
    return;
  }

  // Each match is read straight into the next free record and kept only when it passes.
  records = call_c<uint32_t, kAllocateGeneralMemory>(c, passing * static_cast<int32_t>(FindRecord::kSize));
  search = BrowseCrt::findfirst(c, pattern, records);
  if (search == -1) {
    print_message(c, kListFolderFailedFormat, pattern, error_text(c));
    end();
    return;
  }
  uint32_t gathered = 0;
  for (;;) {
    if (listed(c, records + gathered * FindRecord::kSize)) ++gathered;
    if (gathered == static_cast<uint32_t>(passing)) break;
    if (BrowseCrt::findnext(c, search, records + gathered * FindRecord::kSize) == -1) break;
  }
  if (r32(c, kListSortKeyCount) != 0)
    BrowseCrt::qsort(c, records, gathered, FindRecord::kSize, kCompareBySortKeys.address);

  Listing out(c);
  for (uint32_t i = 0; i < gathered; ++i) {
    append_record(c, out, records + i * FindRecord::kSize);
    if (out.length() > kListingFlushAt) {
      out.print();
      out.clear();
    }
  }
  out.append(kListTotalsFormat, passing, total);
  out.print();
  end();
}

void PrintListFolderUsage(CpuContext& c) { print_message(c, kListFolderUsageText); }

int32_t ParseListOption(CpuContext& c, uint32_t text) {
  const uint8_t letter = r8(c, text + 1);
  if (letter < 'A' || letter > 'o') return 0;
  static constexpr std::array kOrder{OptionBranch::Attributes, OptionBranch::Sort, OptionBranch::Reject};
  switch (table_branch(c, kListOptionJumpTable, r8(c, kListOptionIndex + letter - 'A'), kOrder)) {
    case OptionBranch::Attributes:
      call_c<void, kParseAttributeFilter>(c, text + 2);
      return 1;
    case OptionBranch::Sort:
      call_c<void, kParseSortOrder>(c, text + 2);
      return 1;
    case OptionBranch::Reject:
      break;
  }
  return 0;
}

void ParseAttributeFilter(CpuContext& c, uint32_t letters) {
  static constexpr std::array kOrder{AttributeBranch::Negate,   AttributeBranch::Folder, AttributeBranch::System,
                                     AttributeBranch::ReadOnly, AttributeBranch::Hidden, AttributeBranch::Archive,
                                     AttributeBranch::Ignore};
  uint32_t include = 0, exclude = 0;
  bool negated = false;
  for (uint32_t at = letters; r8(c, at) != 0; ++at) {
    const uint8_t ch = r8(c, at);
    if (ch < '-' || ch > 's') continue;
    uint32_t bit = 0;
    switch (table_branch(c, kAttributeLetterJumpTable, r8(c, kAttributeLetterIndex + ch - '-'), kOrder)) {
      case AttributeBranch::Negate:
        negated = true;
        break;
      case AttributeBranch::Folder:
        bit = 0x10;
        break;
      case AttributeBranch::System:
        bit = 0x04;
        break;
      case AttributeBranch::ReadOnly:
        bit = 0x01;
        break;
      case AttributeBranch::Hidden:
        bit = 0x02;
        break;
      case AttributeBranch::Archive:
        bit = 0x20;
        break;
      case AttributeBranch::Ignore:
        break;
    }
    if (bit == 0) continue;
    if (negated) {
      exclude |= bit;
      include &= ~bit;
    } else {
      include |= bit;
      exclude &= ~bit;
    }
  }
  w32(c, kListIncludeMask, include);
  w32(c, kListExcludeMask, exclude);
}

void ParseSortOrder(CpuContext& c, uint32_t letters) {
  static constexpr std::array kOrder{SortBranch::Reverse,    SortBranch::Names, SortBranch::Sizes,
                                     SortBranch::Extensions, SortBranch::Times, SortBranch::FoldersFirst,
                                     SortBranch::Ignore};
  int32_t reverse_next = 0;
  for (uint32_t at = letters; r8(c, at) != 0; ++at) {
    const uint8_t ch = r8(c, at);
    if (ch < '-' || ch > 's') continue;
    uint32_t function = 0;
    switch (table_branch(c, kSortLetterJumpTable, r8(c, kSortLetterIndex + ch - '-'), kOrder)) {
      case SortBranch::Reverse:
        reverse_next = 1;
        break;
      case SortBranch::Names:
        function = kCompareEntryNames.address;
        break;
      case SortBranch::Sizes:
        function = kCompareEntrySizes.address;
        break;
      case SortBranch::Extensions:
        function = kCompareEntryExtensions.address;
        break;
      case SortBranch::Times:
        function = kCompareEntryTimes.address;
        break;
      case SortBranch::FoldersFirst:
        function = kCompareFoldersFirst.address;
        break;
      case SortBranch::Ignore:
        break;
    }
    if (function == 0) continue;
    const auto keys = static_cast<uint32_t>(r32(c, kListSortKeyCount));
    for (uint32_t k = 0; k < keys; ++k)
      if (r32(c, kListSortFunctions + 4 * k) == function) return;
    w32(c, kListSortFunctions + 4 * keys, function);
    w32(c, kListSortReversed + 4 * keys, static_cast<uint32_t>(reverse_next));
    w32(c, kListSortKeyCount, keys + 1);
    reverse_next = 0;
  }
}

int32_t CompareBySortKeys(CpuContext& c, uint32_t a, uint32_t b) {
  const auto keys = static_cast<uint32_t>(r32(c, kListSortKeyCount));
  for (uint32_t k = 0; k < keys; ++k) {
    const int32_t r = call_c<int32_t>(c, r32(c, kListSortFunctions + 4 * k), a, b);
    if (r != 0) return r32(c, kListSortReversed + 4 * k) != 0 ? -r : r;
  }
  return 0;
}

int32_t CompareEntryNames(CpuContext& c, uint32_t a, uint32_t b) {
  return BrowseCrt::stricmp(c, a + FindRecord::kName, b + FindRecord::kName);
}

int32_t CompareEntrySizes(CpuContext& c, uint32_t a, uint32_t b) {
  return static_cast<int32_t>(r32(c, a + FindRecord::kFileSize) - r32(c, b + FindRecord::kFileSize));
}

int32_t CompareEntryExtensions(CpuContext& c, uint32_t a, uint32_t b) {
  // The extension's buffer is shared: the first is copied before the second is taken.
  Local first(c, kExtensionCopySize);
  BrowseCrt::strcpy(c, first.address(), call_c<uint32_t, kFileExtension>(c, a + FindRecord::kName));
  return BrowseCrt::stricmp(c, first.address(), call_c<uint32_t, kFileExtension>(c, b + FindRecord::kName));
}

int32_t CompareEntryTimes(CpuContext& c, uint32_t a, uint32_t b) {
  return static_cast<int32_t>(r32(c, a + FindRecord::kWritten) - r32(c, b + FindRecord::kWritten));
}

int32_t CompareFoldersFirst(CpuContext& c, uint32_t a, uint32_t b) {
  const bool a_folder = (r32(c, a + FindRecord::kAttributes) & kFolderAttribute) != 0;
  const bool b_folder = (r32(c, b + FindRecord::kAttributes) & kFolderAttribute) != 0;
  if (a_folder == b_folder) return 0;
  return a_folder ? -1 : 1;
}

std::vector<DispatchEntry> browsing_entries() {
  return {kCompareEntryNames,   kCompareEntrySizes,   kCompareEntryExtensions, kCompareEntryTimes,
          kCompareFoldersFirst, kCompareBySortKeys,   kPrintListFolderUsage,   kParseAttributeFilter,
          kParseSortOrder,      kParseListOption,     kChangeFolderCommand,    kListFolderCommand,
          kLoadValueTrack,      kGetValueTrackNumber, kGetValueTrackValues};
}

}  // namespace recomp::engine
