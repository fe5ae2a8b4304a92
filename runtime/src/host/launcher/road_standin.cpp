// Stand-in for the start-up road's services; see road_standin.h.
#include "runtime/src/host/launcher/road_standin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "disc/src/text.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

bool digest_accepted(std::string_view accepted, std::string_view digest) {
  while (!accepted.empty()) {
    const size_t blank = accepted.find(' ');
    if (accepted.substr(0, blank) == digest) return true;
    if (blank == std::string_view::npos) break;
    accepted.remove_prefix(blank + 1);
  }
  return false;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Streams a regular file through SHA-256; anything else (or a read failure) counts as empty.
std::pair<uint64_t, Sha256> hash_file(const fs::path& path) {
  const std::pair<uint64_t, Sha256> empty{0, sha256_digest({})};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return empty;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return empty;
  }
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t size = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return empty;
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
    size += static_cast<uint64_t>(n);
  }
  close(fd);
  Sha256 out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), out.data(), &length);
  return {size, out};
}

std::mutex g_log_mutex;
int g_log_fd = -1;
std::optional<fs::path> g_log_path;

std::mutex g_args_mutex;
std::vector<std::string> g_args;

}  // namespace

std::optional<fs::path> find_file_ignoring_case(const fs::path& folder, std::string_view relative) {
  fs::path current = folder;
  for (;;) {
    const size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    if (name.empty()) return std::nullopt;
    std::error_code error;
    fs::directory_iterator it(current, error);
    if (error) return std::nullopt;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      const std::string entry = it->path().filename().native();
      if (entry == name) {
        best = entry;
        break;
      }
      if (ascii_iequal(entry, name) && (!best || entry < *best)) best = entry;
    }
    if (!best) return std::nullopt;
    current /= *best;
    if (slash == std::string_view::npos) return current;
    relative.remove_prefix(slash + 1);
  }
}

void log_module_check(const ModuleSpec& spec, std::string_view path, uint64_t size, std::string_view digest) {
  static std::mutex mutex;
  static std::set<std::string>* logged = new std::set<std::string>;
  std::string key = std::string(path) + " " + std::string(digest);
  std::lock_guard lock(mutex);
  if (logged->count(key)) return;
  const char* verdict = digest_accepted(spec.sha256, digest) ? "supported" : "different version";
  log_line("checked " + std::string(spec.file) + " (" + std::string(path) + "): " + std::to_string(size) +
           " bytes, sha256 " + std::string(digest) + ", " + verdict);
  logged->insert(std::move(key));
}

std::optional<std::string> check_game_folder(const GameDescription& description, const std::string& folder) {
  std::vector<std::string_view> missing, different;
  for (const ModuleSpec& spec : description.modules) {
    const std::optional<fs::path> found = find_file_ignoring_case(folder, spec.file);
    if (!found) {
      missing.push_back(spec.file);
      continue;
    }
    const auto [size, digest] = hash_file(*found);
    const std::string hex = sha256_hex(digest);
    log_module_check(spec, display_path(*found), size, hex);
    if (!digest_accepted(spec.sha256, hex)) different.push_back(spec.file);
  }
  if (missing.empty() && different.empty()) return std::nullopt;
  const std::string title(description.title);
  std::string report = title + " can't start, because of the files in this folder:\n" + folder + "\n";
  if (!missing.empty()) report += "\nMissing: " + joined(missing) + "\n";
  if (!different.empty()) report += "\nFrom a different version: " + joined(different) + "\n";
  report += "\n" + title + " needs " + std::string(description.requirement) +
            ".\n\nPut this program in the game's folder, or put the game's files in a folder named game beside it, "
            "or start it with the folder as its argument.";
  return report;
}

void open_log(std::string_view, std::string_view, const LogFolders& folders) {
  std::lock_guard lock(g_log_mutex);
  if (g_log_fd >= 0 || !folders.first) return;
  const fs::path path = *folders.first / (folders.program + ".log");
  g_log_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (g_log_fd >= 0) g_log_path = path;
}

void log_line(std::string_view text) {
  std::unique_lock lock(g_log_mutex, std::try_to_lock);
  if (!lock || g_log_fd < 0) return;
  const std::string line = std::string(text) + "\n";
  if (write(g_log_fd, line.data(), line.size()) < 0) return;
}

std::optional<fs::path> log_path() {
  std::lock_guard lock(g_log_mutex);
  return g_log_path;
}

bool is_headless_run() {
  const char* script = std::getenv("RECOMP_SCRIPT");
  if (script && std::string_view(script).find_first_not_of(" \t\n\v\f\r") != std::string_view::npos) return true;
  return std::getenv("RECOMP_HEADLESS") != nullptr;
}

Sha256 sha256_digest(std::span<const uint8_t> bytes) {
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) stop("SHA-256 isn't available");
  // Fed in pieces of at most 1 MiB.
  for (size_t at = 0; at < bytes.size(); at += 1 << 20) {
    const size_t n = std::min<size_t>(bytes.size() - at, 1 << 20);
    EVP_DigestUpdate(ctx.get(), bytes.data() + at, n);
  }
  Sha256 out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1) stop("SHA-256 isn't available");
  return out;
}

std::string sha256_hex(const Sha256& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void* sys_dlopen_sdl3() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error && program.has_parent_path()) {
    if (void* handle = dlopen((program.parent_path() / "libSDL3.so.0").c_str(), RTLD_NOW)) return handle;
  }
  for (const char* name : {"libSDL3.so.0", "libSDL3.so"}) {
    if (void* handle = dlopen(name, RTLD_NOW)) return handle;
  }
  return nullptr;
}

void* sys_dlsym(void* handle, std::string_view name) { return dlsym(handle, std::string(name).c_str()); }

void show_message_box(std::string_view, std::string_view message) {
  std::fflush(stdout);
  const std::string line = std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void set_process_arguments(std::vector<std::string> arguments) {
  std::lock_guard lock(g_args_mutex);
  g_args = std::move(arguments);
}

std::vector<std::string> process_arguments() {
  std::lock_guard lock(g_args_mutex);
  return g_args;
}

}  // namespace recomp
