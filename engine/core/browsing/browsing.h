#pragma once
// Two small services beside the file system: the value-track table (a sound's companion file of
// one number and a run of byte values, the last 64 kept) and the console's folder browsing
// commands (change the browsing folder; list a folder with filters, sort keys and totals).
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// One slot of the table at kValueTracks.
struct ValueTrack {
  static constexpr uint32_t kKey = 0;      // char[64]: the name asked for; empty when its file was refused
  static constexpr uint32_t kNumber = 64;  // float: the leading number
  static constexpr uint32_t kCount = 68;   // int32: values, at most kValueTrackMax
  static constexpr uint32_t kValues = 72;  // uint8[512]
  static constexpr uint32_t kSize = 584;
};
inline constexpr int32_t kValueTrackSlots = 64;
inline constexpr int32_t kValueTrackMax = 512;
inline constexpr uint32_t kValueTrackKeySize = 64;
inline constexpr uint32_t kValueTrackFileNameSize = 264;  // 263 characters and the terminator

inline constexpr int32_t kListSortKeyMax = 5;

int32_t LoadValueTrack(CpuContext& c, uint32_t name);
double GetValueTrackNumber(CpuContext& c, uint32_t name);
uint32_t GetValueTrackValues(CpuContext& c, uint32_t name, uint32_t count);

void ChangeFolderCommand(CpuContext& c);
void ListFolderCommand(CpuContext& c);
void PrintListFolderUsage(CpuContext& c);
int32_t ParseListOption(CpuContext& c, uint32_t text);
void ParseAttributeFilter(CpuContext& c, uint32_t letters);
void ParseSortOrder(CpuContext& c, uint32_t letters);
int32_t CompareBySortKeys(CpuContext& c, uint32_t a, uint32_t b);
int32_t CompareEntryNames(CpuContext& c, uint32_t a, uint32_t b);
int32_t CompareEntrySizes(CpuContext& c, uint32_t a, uint32_t b);
int32_t CompareEntryExtensions(CpuContext& c, uint32_t a, uint32_t b);
int32_t CompareEntryTimes(CpuContext& c, uint32_t a, uint32_t b);
int32_t CompareFoldersFirst(CpuContext& c, uint32_t a, uint32_t b);

inline constexpr DispatchEntry kCompareEntryNames = c_entry<0x431710, &CompareEntryNames>;
inline constexpr DispatchEntry kCompareEntrySizes = c_entry<0x431730, &CompareEntrySizes>;
inline constexpr DispatchEntry kCompareEntryExtensions = c_entry<0x431750, &CompareEntryExtensions>;
inline constexpr DispatchEntry kCompareEntryTimes = c_entry<0x4317d0, &CompareEntryTimes>;
inline constexpr DispatchEntry kCompareFoldersFirst = c_entry<0x4317f0, &CompareFoldersFirst>;
inline constexpr DispatchEntry kCompareBySortKeys = c_entry<0x431820, &CompareBySortKeys>;  // qsort comparison
inline constexpr DispatchEntry kPrintListFolderUsage = c_entry<0x431870, &PrintListFolderUsage>;
inline constexpr DispatchEntry kParseAttributeFilter = c_entry<0x431880, &ParseAttributeFilter>;
inline constexpr DispatchEntry kParseSortOrder = c_entry<0x4319b0, &ParseSortOrder>;
inline constexpr DispatchEntry kParseListOption = c_entry<0x431ac0, &ParseListOption>;
inline constexpr DispatchEntry kChangeFolderCommand = c_entry<0x431b50, &ChangeFolderCommand>;  // command handler
inline constexpr DispatchEntry kListFolderCommand = c_entry<0x431cd0, &ListFolderCommand>;      // command handler
inline constexpr DispatchEntry kLoadValueTrack = c_entry<0x432d70, &LoadValueTrack>;
inline constexpr DispatchEntry kGetValueTrackNumber = c_entry<0x432f90, &GetValueTrackNumber>;  // result on ST0
inline constexpr DispatchEntry kGetValueTrackValues = c_entry<0x433000, &GetValueTrackValues>;

std::vector<DispatchEntry> browsing_entries();

}  // namespace recomp::engine
