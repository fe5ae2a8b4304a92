#include "runtime/src/host/kernel32/search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/guest_paths.h"
#include "runtime/src/host/kernel32/guest_text.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/sys/ascii.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr uint32_t kFindDataSize = 320;
constexpr uint32_t kNameOffset = 44, kNameRoom = 260;

bool same_byte(char pattern, char name) {
  return ascii_lower(pattern) == ascii_lower(name);
}

void fill_find_data(CpuContext& c, uint32_t data, const FoundEntry& entry) {
  uint8_t* record = guest_span(c, data, kFindDataSize);
  std::memset(record + 4, 0, kFindDataSize - 4);
  w32(c, data, entry.folder ? 0x10u : 0x20u);
  w32(c, data + 32, static_cast<uint32_t>(entry.size));
  std::string name = kernel32::to_guest_bytes(entry.name);
  if (name.size() >= kNameRoom) name.resize(kNameRoom - 1);
  std::memcpy(record + kNameOffset, name.data(), name.size());
}

}  // namespace

bool match_wildcard(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;  // the last "*" and where its run ends
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same_byte(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Let the last "*" take one more byte and try the rest again from there.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::vector<FoundEntry>> snapshot_folder(const std::string& host_folder, std::string_view pattern) {
  if (pattern == "*.*") pattern = "*";
  DIR* dir = opendir(host_folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FoundEntry> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    FoundEntry found;
    found.name = lossy_utf8(raw);
    if (!match_wildcard(pattern, found.name)) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      found.folder = S_ISDIR(info.st_mode);
      found.size = static_cast<uint64_t>(info.st_size);
    }
    entries.push_back(std::move(found));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
    return std::tie(a.name, a.folder, a.size) < std::tie(b.name, b.folder, b.size);
  });
  return entries;
}

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t FindFirstFileA(CpuContext& c, uint32_t name, uint32_t data) {
  RuntimeState& runtime = *c.runtime;
  std::string text = read_guest_string(c, name);
  std::replace(text.begin(), text.end(), '\\', '/');
  const size_t slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash);
  const std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
  const GuestPath path = resolve_guest_path(runtime, folder, PathIntent::Read);
  std::optional<std::vector<FoundEntry>> entries;
  if (path.kind != GuestPath::Kind::Refused) entries = snapshot_folder(path.host, pattern);
  if (!entries || entries->empty()) {
    runtime.last_error = 2;
    return kInvalid;
  }
  fill_find_data(c, data, entries->front());
  const uint32_t handle = HandleCounter(runtime);
  runtime.searches[handle] = GuestSearch{std::move(*entries), 1};
  return handle;
}

uint32_t FindNextFileA(CpuContext& c, uint32_t search, uint32_t data) {
  RuntimeState& runtime = *c.runtime;
  const auto it = runtime.searches.find(search);
  if (it != runtime.searches.end()) {
    const size_t index = it->second.next++;
    if (index < it->second.entries.size()) {
      fill_find_data(c, data, it->second.entries[index]);
      return 1;
    }
  }
  runtime.last_error = 18;
  return 0;
}

uint32_t FindClose(CpuContext& c, uint32_t search) {
  c.runtime->searches.erase(search);
  return 1;
}

}  // namespace recomp::kernel32
