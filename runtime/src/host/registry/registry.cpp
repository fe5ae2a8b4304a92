#include "runtime/src/host/registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/ascii.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kMoreData = 234;

std::optional<std::vector<uint8_t>> parse_hex(std::string_view hex) {
  auto nibble = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {  // a last single character is ignored
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

std::optional<uint32_t> parse_type(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::string file_path(std::string_view folder) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + std::string(kRegistryFileName);
}

// ---- handlers ----

RegistryStore& store(CpuContext& c) { return c.runtime->registry; }

std::string key_path(CpuContext& c, uint32_t handle, uint32_t subkey_address) {
  std::string subkey = read_guest_string(c, subkey_address);
  const size_t first = subkey.find_first_not_of('\\');
  subkey = first == std::string::npos ? std::string() : subkey.substr(first, subkey.find_last_not_of('\\') - first + 1);
  subkey = registry_lower(subkey);
  const auto& handles = store(c).handles;
  const auto it = handles.find(handle);
  if (it == handles.end()) return subkey;
  return subkey.empty() ? it->second : it->second + "\\" + subkey;
}

std::string value_name(CpuContext& c, uint32_t handle, uint32_t name_address) {
  const auto& handles = store(c).handles;
  const auto it = handles.find(handle);
  const std::string key = it == handles.end() ? std::string() : it->second;
  return key + "\\" + registry_lower(read_guest_string(c, name_address));
}

bool key_exists(const RegistryStore& s, const std::string& path) {
  for (const std::string& k : s.created_keys)
    if (k == path) return true;
  const std::string prefix = path + "\\";
  const auto it = s.values.lower_bound(prefix);
  return it != s.values.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

uint32_t open_key(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t result) {
  const std::string path = key_path(c, handle, subkey);
  if (!key_exists(store(c), path)) return kNotFound;
  const uint32_t h = HandleCounter(*c.runtime);
  store(c).handles[h] = path;
  w32(c, result, h);
  return kSuccess;
}

uint32_t reg_open_key_ex(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t, uint32_t, uint32_t result) {
  return open_key(c, handle, subkey, result);
}

uint32_t reg_open_key(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t result) {
  return open_key(c, handle, subkey, result);
}

uint32_t create_key(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t result, uint32_t disposition) {
  const std::string path = key_path(c, handle, subkey);
  const bool existed = key_exists(store(c), path);
  if (!existed) store(c).created_keys.push_back(path);
  if (disposition != 0) w32(c, disposition, existed ? 2 : 1);
  const uint32_t h = HandleCounter(*c.runtime);
  store(c).handles[h] = path;
  w32(c, result, h);
  return kSuccess;
}

uint32_t reg_create_key_ex(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t, uint32_t, uint32_t, uint32_t,
                           uint32_t, uint32_t result, uint32_t disposition) {
  return create_key(c, handle, subkey, result, disposition);
}

uint32_t reg_create_key(CpuContext& c, uint32_t handle, uint32_t subkey, uint32_t result) {
  return create_key(c, handle, subkey, result, 0);
}

uint32_t reg_close_key(CpuContext& c, uint32_t handle) {
  store(c).handles.erase(handle);
  return kSuccess;
}

uint32_t reg_query_value_ex(CpuContext& c, uint32_t handle, uint32_t name, uint32_t, uint32_t type_address,
                            uint32_t data, uint32_t size_address) {
  const auto& values = store(c).values;
  const auto it = values.find(value_name(c, handle, name));
  if (it == values.end()) return kNotFound;
  const RegistryValue& v = it->second;
  if (type_address != 0) w32(c, type_address, v.type);
  uint32_t room = 0;
  if (size_address != 0) {
    room = r32(c, size_address);
    w32(c, size_address, static_cast<uint32_t>(v.data.size()));
  }
  if (data != 0) {
    if (room < v.data.size()) return kMoreData;
    if (!v.data.empty()) std::memcpy(guest_span(c, data, v.data.size()), v.data.data(), v.data.size());
  }
  return kSuccess;
}

uint32_t reg_set_value_ex(CpuContext& c, uint32_t handle, uint32_t name, uint32_t, uint32_t type, uint32_t data,
                          uint32_t length) {
  if (uint64_t{data} + length > (1ull << 32)) return kInvalidParameter;
  const uint8_t* bytes = guest_span(c, data, length);
  store(c).values[value_name(c, handle, name)] = RegistryValue{type, std::vector<uint8_t>(bytes, bytes + length)};
  save_registry(store(c));
  return kSuccess;
}

// The size word says how many bytes the buffer holds; a smaller one gets the size it needs.
uint32_t get_user_name(CpuContext& c, uint32_t buffer, uint32_t size_address) {
  constexpr std::string_view kName = "Player";
  constexpr uint32_t kNeeded = kName.size() + 1;
  const uint32_t room = r32(c, size_address);
  w32(c, size_address, kNeeded);
  if (room < kNeeded) {
    c.runtime->last_error = 122;  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  uint8_t* out = guest_span(c, buffer, kNeeded);
  std::memcpy(out, kName.data(), kName.size());
  out[kName.size()] = 0;
  return 1;
}

using Named = NamedHandler;

constexpr Named kAdvapi32[] = {
    {"RegOpenKeyExA", std_handler<&reg_open_key_ex, 20>},
    {"RegOpenKeyA", std_handler<&reg_open_key, 12>},
    {"RegCreateKeyExA", std_handler<&reg_create_key_ex, 36>},
    {"RegCreateKeyA", std_handler<&reg_create_key, 12>},
    {"RegCloseKey", std_handler<&reg_close_key, 4>},
    {"RegQueryValueExA", std_handler<&reg_query_value_ex, 24>},
    {"RegSetValueExA", std_handler<&reg_set_value_ex, 24>},
    {"GetUserNameA", std_handler<&get_user_name, 8>},
};

}  // namespace

std::string registry_lower(std::string_view text) { return ascii_lower(text); }

void read_registry_lines(std::string_view text, RegistryStore& store) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The last "=": a value name may hold one, the type and hex text never do.
    const size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view rest = line.substr(equals + 1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    const std::optional<std::vector<uint8_t>> data = parse_hex(rest.substr(colon + 1));
    if (!data) continue;
    const std::optional<uint32_t> type = parse_type(rest.substr(0, colon));
    if (!type) continue;
    store.values[registry_lower(line.substr(0, equals))] = RegistryValue{*type, *data};
  }
}

RegistryStore load_registry(std::string_view folder, std::span<const RegistryDefault> defaults) {
  RegistryStore store;
  store.file_path = file_path(folder);
  for (const RegistryDefault& d : defaults) {
    RegistryValue v{1, std::vector<uint8_t>(d.value.begin(), d.value.end())};
    v.data.push_back(0);
    store.values[registry_lower(d.path)] = std::move(v);
  }
  std::ifstream in(store.file_path, std::ios::binary);
  if (!in) return store;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !is_valid_utf8(text)) return store;
  read_registry_lines(text, store);
  return store;
}

std::string registry_file_text(const RegistryStore& store) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const auto& [name, value] : store.values) {
    text += name;
    text += '=';
    text += std::to_string(value.type);
    text += ':';
    for (uint8_t b : value.data) {
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    text += '\n';
  }
  return text;
}

bool replace_file(const std::string& path, std::string_view bytes, FileWriter writer) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A leftover temporary file may carry other permissions.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = writer(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself lasts once the folder is synced.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void save_registry(const RegistryStore& store) { replace_file(store.file_path, registry_file_text(store), &::write); }

GuestApiHandler resolve_advapi32(std::string_view name) {
  return find_handler(kAdvapi32, name);
}

}  // namespace recomp
