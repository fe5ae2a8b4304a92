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

int32_t load_value_track(CpuContext& c, uint32_t name);
double get_value_track_number(CpuContext& c, uint32_t name);
uint32_t get_value_track_values(CpuContext& c, uint32_t name, uint32_t count);

void change_folder_command(CpuContext& c);
void list_folder_command(CpuContext& c);
void print_list_folder_usage(CpuContext& c);
int32_t parse_list_option(CpuContext& c, uint32_t text);
void parse_attribute_filter(CpuContext& c, uint32_t letters);
void parse_sort_order(CpuContext& c, uint32_t letters);
int32_t compare_by_sort_keys(CpuContext& c, uint32_t a, uint32_t b);
int32_t compare_entry_names(CpuContext& c, uint32_t a, uint32_t b);
int32_t compare_entry_sizes(CpuContext& c, uint32_t a, uint32_t b);
int32_t compare_entry_extensions(CpuContext& c, uint32_t a, uint32_t b);
int32_t compare_entry_times(CpuContext& c, uint32_t a, uint32_t b);
int32_t compare_folders_first(CpuContext& c, uint32_t a, uint32_t b);

inline constexpr DispatchEntry kCompareEntryNames = c_entry<0x431710, &compare_entry_names>;
inline constexpr DispatchEntry kCompareEntrySizes = c_entry<0x431730, &compare_entry_sizes>;
inline constexpr DispatchEntry kCompareEntryExtensions = c_entry<0x431750, &compare_entry_extensions>;
inline constexpr DispatchEntry kCompareEntryTimes = c_entry<0x4317d0, &compare_entry_times>;
inline constexpr DispatchEntry kCompareFoldersFirst = c_entry<0x4317f0, &compare_folders_first>;
inline constexpr DispatchEntry kCompareBySortKeys = c_entry<0x431820, &compare_by_sort_keys>;  // qsort comparison
inline constexpr DispatchEntry kPrintListFolderUsage = c_entry<0x431870, &print_list_folder_usage>;
inline constexpr DispatchEntry kParseAttributeFilter = c_entry<0x431880, &parse_attribute_filter>;
inline constexpr DispatchEntry kParseSortOrder = c_entry<0x4319b0, &parse_sort_order>;
inline constexpr DispatchEntry kParseListOption = c_entry<0x431ac0, &parse_list_option>;
inline constexpr DispatchEntry kChangeFolderCommand = c_entry<0x431b50, &change_folder_command>;  // command handler
inline constexpr DispatchEntry kListFolderCommand = c_entry<0x431cd0, &list_folder_command>;      // command handler
inline constexpr DispatchEntry kLoadValueTrack = c_entry<0x432d70, &load_value_track>;
inline constexpr DispatchEntry kGetValueTrackNumber = c_entry<0x432f90, &get_value_track_number>;  // result on ST0
inline constexpr DispatchEntry kGetValueTrackValues = c_entry<0x433000, &get_value_track_values>;

std::vector<DispatchEntry> browsing_entries();

}  // namespace recomp::engine
