#include "runtime/src/host/language_pack/language_pack.h"

#include "runtime/src/host/kernel32/hooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "disc/src/disc_image.h"
#include "disc/src/text.h"
#include "runtime/src/loader/folder_check.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// Set once before the game thread starts, then read without a lock.
std::atomic<const fs::path*> g_pack{nullptr};

std::string disc_path_of(std::string_view code) { return "INSTALL/VORN/" + std::string(code) + "/PAK1.PK3"; }

// The code names a folder and part of a disc path.
bool valid_code(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  for (char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void use_pack(const fs::path& pack, std::string_view code) {
  const std::string line =
      "language: " + std::string(language_display_name(code)) + " from " + display_path(pack) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  const fs::path* expected = nullptr;
  const fs::path* mine = new fs::path(pack);
  if (!g_pack.compare_exchange_strong(expected, mine)) {
    delete mine;
    return;
  }
  // The guest path resolver reads the pack from here.
  set_language_pack_path(pack.string());
}

// Streams one image file into pack through "<pack>.part"; the error texts are the caller's messages.
std::optional<std::string> copy_out(DiscImage image, const IsoFile& file, const std::string& disc_path,
                                    const fs::path& pack) {
  std::error_code error;
  fs::create_directories(pack.parent_path(), error);
  if (error) return os_error_text(error.value());
  const fs::path part = pack.string() + ".part";
  const std::string unwritable = display_path(pack) + " can't be written: ";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return unwritable + os_error_text(errno);
  IsoFileReader reader = open_iso_file(std::move(image), file);
  std::vector<uint8_t> buffer(1 << 20);
  std::optional<std::string> failure;
  for (;;) {
    size_t filled = 0;
    while (filled < buffer.size()) {
      Result<size_t> n = reader.read(std::span(buffer).subspan(filled));
      if (!n) {
        failure = disc_path + " can't be read: " + n.message();
        break;
      }
      if (*n == 0) break;
      filled += *n;
    }
    if (failure || filled == 0) break;
    size_t done = 0;
    while (done < filled) {
      const ssize_t w = ::write(fd, buffer.data() + done, filled - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failure = unwritable + (w < 0 ? os_error_text(errno) : std::string(kShortWrite));
        break;
      }
      done += static_cast<size_t>(w);
    }
    if (failure) break;
  }
  if (::close(fd) != 0 && !failure) failure = unwritable + os_error_text(errno);
  if (!failure && ::rename(part.c_str(), pack.c_str()) != 0) failure = unwritable + os_error_text(errno);
  if (failure) ::unlink(part.c_str());
  return failure;
}

}  // namespace

std::string_view language_display_name(std::string_view code) {
  for (const Language& language : LANGUAGES)
    if (equals_ignoring_ascii_case(language.code, code)) return language.name;
  return {};
}

LanguageDiscKind language_disc_kind(const std::string& disc) {
  using Kind = LanguageDiscKind::Kind;
  if (disc.empty()) return {};
  const fs::path path(disc);
  if (is_disc_source(path)) return {Kind::Image, path};
  std::error_code error;
  if (!fs::is_directory(path, error)) return {};
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (equals_ignoring_ascii_case(it->path().filename().native(), "INSTALL") && it->is_directory(error)) return {Kind::Folder, path};
  }
  if (std::optional<fs::path> image = find_disc_image_in(path)) return {Kind::Image, *image};
  return {Kind::Folder, path};
}

std::optional<fs::path> locate_file_ignoring_case(const fs::path& folder, std::string_view relative) {
  std::optional<fs::path> found = find_file_ignoring_case(folder, relative);
  std::error_code error;
  if (!found || !fs::is_regular_file(*found, error)) return std::nullopt;
  return found;
}

std::vector<Language> languages_on_disc(const std::string& disc) {
  const LanguageDiscKind kind = language_disc_kind(disc);
  std::vector<Language> present;
  if (kind.kind == LanguageDiscKind::Kind::Image) {
    Result<DiscImage> image = open_disc_image(kind.path);
    if (!image) return present;
    const std::vector<IsoFile> files = read_iso_root(*image);
    for (const Language& language : LANGUAGES) {
      const std::string wanted = disc_path_of(language.code);
      for (const IsoFile& f : files) {
        if (equals_ignoring_ascii_case(f.path, wanted)) {
          present.push_back(language);
          break;
        }
      }
    }
  } else if (kind.kind == LanguageDiscKind::Kind::Folder) {
    for (const Language& language : LANGUAGES)
      if (locate_file_ignoring_case(kind.path, disc_path_of(language.code))) present.push_back(language);
  }
  return present;
}

std::optional<std::string> setup_language_pack(const std::string& disc, const std::string& code,
                                               const fs::path& data_folder) {
  if (code.empty()) return std::nullopt;
  if (!valid_code(code)) return quote_text(code) + " isn't a language code";
  const std::string disc_path = disc_path_of(code);
  const LanguageDiscKind kind = language_disc_kind(disc);
  if (kind.kind == LanguageDiscKind::Kind::Unusable) return "no language disc at " + disc;
  if (kind.kind == LanguageDiscKind::Kind::Folder) {
    std::optional<fs::path> pack = locate_file_ignoring_case(kind.path, disc_path);
    if (!pack) return disc + " has no " + disc_path;
    use_pack(*pack, code);
    return std::nullopt;
  }
  Result<DiscImage> image = open_disc_image(kind.path);
  if (!image) return image.message();
  std::optional<IsoFile> file;
  for (IsoFile& f : read_iso_root(*image)) {
    if (equals_ignoring_ascii_case(f.path, disc_path)) {
      file = std::move(f);
      break;
    }
  }
  if (!file) return display_path(kind.path) + " has no " + disc_path;
  std::string folder_code = code;
  for (char& c : folder_code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const fs::path pack = data_folder / "language-packs" / folder_code / "pak1.pk3";
  struct stat info {};
  const bool same = ::stat(pack.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<uint64_t>(info.st_size) == file->size;
  if (!same) {
    if (std::optional<std::string> failure = copy_out(std::move(*image), *file, disc_path, pack)) return failure;
  }
  use_pack(pack, code);
  return std::nullopt;
}

void forget_language_pack() {
  delete g_pack.exchange(nullptr);
  set_language_pack_path(std::nullopt);
}

std::optional<fs::path> redirect_language_pak(std::string_view guest_path) {
  const fs::path* pack = g_pack.load(std::memory_order_acquire);
  if (!pack) return std::nullopt;
  std::string path(guest_path);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  if (!equals_ignoring_ascii_case(rest, "vorn/pak1.pk3")) return std::nullopt;
  return *pack;
}

}  // namespace recomp
