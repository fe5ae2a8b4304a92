// Streams, directory searches and folder routines over the game folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "modules/crt/api.h"
#include "modules/crt/state.h"
#include "runtime/src/host/kernel32/guest_paths.h"
#include "runtime/src/host/kernel32/search.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::crt::body {
namespace {

constexpr uint32_t kRecordSize = 32;
constexpr size_t kBufferSize = 4096;
constexpr int32_t kNoSuchFile = 2, kExists = 17;
constexpr uint32_t kFindRecordSize = 280, kFindNameMax = 259, kStatSize = 36;

Stream* find_stream(CpuContext& c, Module m, uint32_t f) {
  auto& streams = module_crt(c, m).streams;
  const auto it = streams.find(f);
  return it == streams.end() ? nullptr : it->second.get();
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool flush_writes(Stream& s) {
  const bool ok = write_all(s.fd.get(), s.pending_write.data(), s.pending_write.size());
  s.pending_write.clear();
  return ok;
}

// Gives back the read-ahead so the descriptor's offset is the stream's position again.
void drop_read_ahead(Stream& s) {
  const size_t unread = s.read_buffer.size() - s.read_at;
  if (unread > 0) lseek(s.fd.get(), -static_cast<off_t>(unread), SEEK_CUR);
  s.read_buffer.clear();
  s.read_at = 0;
}

// Keeps the unread bytes and appends up to one more buffer; false at the end of the file.
bool fill(Stream& s) {
  s.read_buffer.erase(s.read_buffer.begin(), s.read_buffer.begin() + static_cast<ptrdiff_t>(s.read_at));
  s.read_at = 0;
  const size_t kept = s.read_buffer.size();
  s.read_buffer.resize(kept + kBufferSize);
  ssize_t n;
  do {
    n = ::read(s.fd.get(), s.read_buffer.data() + kept, kBufferSize);
  } while (n < 0 && errno == EINTR);
  s.read_buffer.resize(kept + (n > 0 ? static_cast<size_t>(n) : 0));
  return n > 0;
}

// Bytes as the guest sees them: in text mode CR LF becomes '\n', a lone CR stays and Ctrl-Z
// ends the file.
size_t read_bytes(Stream& s, uint8_t* out, size_t want) {
  size_t done = 0;
  while (done < want) {
    if (s.read_at == s.read_buffer.size() && !fill(s)) break;
    const uint8_t b = s.read_buffer[s.read_at];
    if (!s.text) {
      const size_t n = std::min(want - done, s.read_buffer.size() - s.read_at);
      std::memcpy(out + done, s.read_buffer.data() + s.read_at, n);
      s.read_at += n;
      done += n;
      continue;
    }
    if (b == 0x1A) break;
    if (b == '\r') {
      if (s.read_at + 1 == s.read_buffer.size()) fill(s);
      if (s.read_at + 1 < s.read_buffer.size() && s.read_buffer[s.read_at + 1] == '\n') {
        s.read_at += 2;
        out[done++] = '\n';
        continue;
      }
    }
    ++s.read_at;
    out[done++] = b;
  }
  return done;
}

int64_t position(Stream& s) {
  const off_t at = lseek(s.fd.get(), 0, SEEK_CUR);
  if (at < 0) return -1;
  return at - static_cast<int64_t>(s.read_buffer.size() - s.read_at) + static_cast<int64_t>(s.pending_write.size());
}

GuestPath resolve(CpuContext& c, uint32_t name, PathIntent intent) {
  return resolve_guest_path(*c.runtime, guest_path_text(c, read_guest_bytes(c, name)), intent);
}

bool ascii_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// "C:\GAME" in any letter case.
bool is_game_root(std::string_view prefix) {
  return prefix.size() == 7 && (prefix[0] == 'C' || prefix[0] == 'c') &&
         prefix[1] == ':' && prefix[2] == '\\' &&
         std::equal(prefix.begin() + 3, prefix.end(), "GAME", [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

uint32_t time_word(int64_t seconds) {
  return seconds < 0 || seconds > INT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

void fill_find_record(CpuContext& c, const FindSearch& search, const FoundEntry& e, uint32_t record) {
  uint8_t* out = guest_span(c, record, kFindRecordSize);
  std::memset(out, 0, kFindRecordSize);
  struct stat info {};
  const bool known = lstat((search.host_folder + "/" + e.name).c_str(), &info) == 0;
  w32(c, record + 0, e.folder ? 0x10 : 0x20);
  w32(c, record + 4, known ? time_word(info.st_ctime) : UINT32_MAX);
  w32(c, record + 8, known ? time_word(info.st_atime) : UINT32_MAX);
  w32(c, record + 12, known ? time_word(info.st_mtime) : UINT32_MAX);
  w32(c, record + 16, static_cast<uint32_t>(e.size));
  std::memcpy(out + 20, e.name.data(), std::min<size_t>(e.name.size(), kFindNameMax));
}

}  // namespace

uint32_t fopen(CpuContext& c, Module m, uint32_t name, uint32_t mode) {
  const std::string letters = read_guest_bytes(c, mode);
  const char first = letters.empty() ? 0 : letters[0];
  if (first != 'r' && first != 'w' && first != 'a') {
    error_number(c, m) = 22;
    return 0;
  }
  bool plus = false, text = true;
  for (size_t i = 1; i < letters.size(); ++i) {
    if (letters[i] == '+') plus = true;
    if (letters[i] == 'b') text = false;
    if (letters[i] == 't') text = true;
  }
  const bool changes = first != 'r' || plus;
  const GuestPath path = resolve(c, name, changes ? PathIntent::Write : PathIntent::Read);
  int flags = plus ? O_RDWR : first == 'r' ? O_RDONLY : O_WRONLY;
  if (first == 'w') flags |= O_CREAT | O_TRUNC;
  if (first == 'a') flags |= O_CREAT | O_APPEND;
  HostFd fd;
  if (path.kind == GuestPath::Kind::Refused) {
    errno = ENOENT;
  } else if (changes) {
    fd = kernel32::open_for_change(*c.runtime, path, flags, 0666);
  } else {
    fd = HostFd(::open(path.host.c_str(), flags | O_CLOEXEC));
  }
  struct stat info {};
  if (fd.get() >= 0 && (fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode))) fd = HostFd(-1);
  if (fd.get() < 0) {
    error_number(c, m) = kNoSuchFile;
    return 0;
  }
  auto stream = std::make_unique<Stream>();
  stream->fd = std::move(fd);
  stream->text = text;
  stream->readable = first == 'r' || plus;
  stream->writable = first != 'r' || plus;
  // The record's contents are the guest runtime's business; only its address is used.
  const uint32_t record = guest_heap_alloc(c, kRecordSize);
  std::memset(guest_span(c, record, kRecordSize), 0, kRecordSize);
  module_crt(c, m).streams.emplace(record, std::move(stream));
  return record;
}

int32_t fflush(CpuContext& c, Module m, uint32_t f) {
  if (f == 0) {
    int32_t result = 0;
    for (auto& [record, s] : module_crt(c, m).streams)
      if (!flush_writes(*s)) result = -1;
    return result;
  }
  Stream* s = find_stream(c, m, f);
  if (s == nullptr) return -1;
  return flush_writes(*s) ? 0 : -1;
}

int32_t fclose(CpuContext& c, Module m, uint32_t f) {
  auto& streams = module_crt(c, m).streams;
  const auto it = streams.find(f);
  if (it == streams.end()) return -1;
  const bool ok = flush_writes(*it->second);
  streams.erase(it);
  guest_heap_free(c, f);
  return ok ? 0 : -1;
}

void close_streams(CpuContext& c, Module m) {
  ModuleCrt& s = module_crt(c, m);
  while (!s.streams.empty()) fclose(c, m, s.streams.begin()->first);
  s.searches.clear();
}

void flush_runtime(CrtRuntime& runtime) {
  for (ModuleCrt& s : runtime.modules)
    for (auto& [record, stream] : s.streams) flush_writes(*stream);
}

int32_t setvbuf(CpuContext& c, Module m, uint32_t f, uint32_t, int32_t mode, uint32_t) {
  Stream* s = find_stream(c, m, f);
  if (s == nullptr || (mode != 0 && mode != 0x40 && mode != 4)) return -1;
  if (!flush_writes(*s)) return -1;
  s->unbuffered = mode == 4;
  return 0;
}

bool stream_write(CpuContext& c, Module m, uint32_t f, std::string_view bytes) {
  Stream* s = find_stream(c, m, f);
  if (s == nullptr || !s->writable) return false;
  drop_read_ahead(*s);
  for (const char ch : bytes) {
    if (s->text && ch == '\n') s->pending_write += '\r';
    s->pending_write += ch;
  }
  if (s->unbuffered || s->pending_write.size() >= kBufferSize) return flush_writes(*s);
  return true;
}

uint32_t fwrite(CpuContext& c, Module m, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f) {
  const uint64_t total = uint64_t{size} * count;
  if (total == 0 || find_stream(c, m, f) == nullptr) return 0;
  const uint8_t* in = guest_span(c, buffer, total);
  const std::string bytes(reinterpret_cast<const char*>(in), static_cast<size_t>(total));
  return stream_write(c, m, f, bytes) ? count : 0;
}

uint32_t fread(CpuContext& c, Module m, uint32_t buffer, uint32_t size, uint32_t count, uint32_t f) {
  Stream* s = find_stream(c, m, f);
  const uint64_t total = uint64_t{size} * count;
  if (s == nullptr || !s->readable || total == 0) return 0;
  uint8_t* out = guest_span(c, buffer, total);
  if (!flush_writes(*s)) return 0;
  return static_cast<uint32_t>(read_bytes(*s, out, static_cast<size_t>(total)) / size);
}

int32_t fseek(CpuContext& c, Module m, uint32_t f, int32_t offset, int32_t origin) {
  Stream* s = find_stream(c, m, f);
  if (s == nullptr || origin < 0 || origin > 2) return -1;
  const int64_t here = position(*s);
  if (!flush_writes(*s)) return -1;
  drop_read_ahead(*s);
  int64_t target = offset;
  if (origin == 1) target += here;
  if (origin == 2) {
    struct stat info {};
    if (fstat(s->fd.get(), &info) != 0) return -1;
    target += info.st_size;
  }
  if (target < 0 || lseek(s->fd.get(), target, SEEK_SET) < 0) return -1;
  return 0;
}

int32_t ftell(CpuContext& c, Module m, uint32_t f) {
  Stream* s = find_stream(c, m, f);
  if (s == nullptr) return -1;
  const int64_t at = position(*s);
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t findfirst(CpuContext& c, Module m, uint32_t pattern, uint32_t record) {
  const std::string text = read_guest_bytes(c, pattern);
  const size_t cut = text.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  const std::string leaf = cut == std::string::npos ? text : text.substr(cut + 1);
  const GuestPath path = resolve_guest_path(*c.runtime, guest_path_text(c, folder), PathIntent::Read);
  std::optional<std::vector<FoundEntry>> entries;
  if (path.kind != GuestPath::Kind::Refused) entries = snapshot_folder(path.host, leaf);
  if (!entries || entries->empty()) {
    error_number(c, m) = kNoSuchFile;
    return -1;
  }
  ModuleCrt& s = module_crt(c, m);
  const int32_t handle = s.next_search++;
  FindSearch& search = s.searches[handle];
  search.host_folder = path.host;
  search.entries = std::move(*entries);
  fill_find_record(c, search, search.entries[0], record);
  search.next = 1;
  return handle;
}

int32_t findnext(CpuContext& c, Module m, int32_t handle, uint32_t record) {
  auto& searches = module_crt(c, m).searches;
  const auto it = searches.find(handle);
  if (it == searches.end() || it->second.next >= it->second.entries.size()) {
    error_number(c, m) = kNoSuchFile;
    return -1;
  }
  FindSearch& search = it->second;
  fill_find_record(c, search, search.entries[search.next++], record);
  return 0;
}

int32_t findclose(CpuContext& c, Module m, int32_t handle) {
  return module_crt(c, m).searches.erase(handle) == 1 ? 0 : -1;
}

std::string guest_path_text(CpuContext& c, std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  const bool drive = text.size() >= 2 && ascii_letter(text[0]) && text[1] == ':';
  if (!drive) text = text.starts_with('\\') ? "C:" + text : crt_runtime(c).current_folder + "\\" + text;
  if (!is_game_root(std::string_view(text).substr(0, 7)) || (text.size() > 7 && text[7] != '\\')) return text;
  // Settle "." and ".." below the game folder's root; one that would climb above it is kept.
  std::vector<std::string_view> parts;
  bool climbs_out = false;
  const std::string_view rest = std::string_view(text).substr(7);
  for (size_t at = 0; at <= rest.size();) {
    size_t end = rest.find('\\', at);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty() || climbs_out) {
        climbs_out = true;
        parts.push_back(part);
      } else {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = "C:\\GAME";
  for (std::string_view part : parts) {
    out += '\\';
    out += part;
  }
  return out;
}

int32_t chdir(CpuContext& c, Module m, uint32_t name) {
  const std::string text = read_guest_bytes(c, name);
  const GuestPath path =
      text.empty() ? GuestPath{} : resolve_guest_path(*c.runtime, guest_path_text(c, text), PathIntent::Read);
  struct stat info {};
  // Only a folder of the game folder can be current: the disc fallback and redirects are files.
  if (path.kind != GuestPath::Kind::Inside || ::stat(path.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error_number(c, m) = kNoSuchFile;
    return -1;
  }
  std::string folder = "C:\\GAME";
  if (!path.relative.empty()) folder += "\\" + path.relative;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  crt_runtime(c).current_folder = std::move(folder);
  return 0;
}

int32_t mkdir(CpuContext& c, Module m, uint32_t name) {
  const kernel32::ParentAndLeaf at = kernel32::parent_for_change(*c.runtime, resolve(c, name, PathIntent::Write));
  if (at.parent.get() < 0 || at.leaf.empty() || mkdirat(at.parent.get(), at.leaf.c_str(), 0777) != 0) {
    error_number(c, m) = errno == EEXIST ? kExists : kNoSuchFile;
    return -1;
  }
  return 0;
}

int32_t remove(CpuContext& c, Module m, uint32_t name) {
  const kernel32::ParentAndLeaf at = kernel32::parent_for_change(*c.runtime, resolve(c, name, PathIntent::Write));
  if (at.parent.get() < 0 || at.leaf.empty() || unlinkat(at.parent.get(), at.leaf.c_str(), 0) != 0) {
    error_number(c, m) = kNoSuchFile;
    return -1;
  }
  return 0;
}

int32_t stat(CpuContext& c, Module m, uint32_t name, uint32_t record) {
  const GuestPath path = resolve(c, name, PathIntent::Read);
  struct stat info {};
  if (path.kind == GuestPath::Kind::Refused || ::stat(path.host.c_str(), &info) != 0) {
    error_number(c, m) = kNoSuchFile;
    return -1;
  }
  uint8_t* out = guest_span(c, record, kStatSize);
  std::memset(out, 0, kStatSize);
  const bool folder = S_ISDIR(info.st_mode);
  // Drive C: in st_dev and st_rdev; read and write for everyone, search for folders.
  w32(c, record + 0, 2);
  w16(c, record + 6, static_cast<uint16_t>(folder ? 0x4000 | 0x1FF : 0x8000 | 0x1B6));
  w16(c, record + 8, 1);
  w32(c, record + 16, 2);
  w32(c, record + 20, static_cast<uint32_t>(info.st_size));
  w32(c, record + 24, time_word(info.st_atime));
  w32(c, record + 28, time_word(info.st_mtime));
  w32(c, record + 32, time_word(info.st_ctime));
  return 0;
}

}  // namespace recomp::crt::body
