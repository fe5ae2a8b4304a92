// Installing a complete game folder from the CD's setup, its plain files and the patch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "disc/src/staging.h"
#include "disc/src/text.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/language_pack/language_pack.h"
#include "src/patch_download.h"

namespace recomp {
namespace {

constexpr std::string_view kSoundLibraryFiles[] = {"Mss32.dll",    "Mp3dec.asi",   "Lowpass.flt",  "Reverb3.flt",
                                                   "Mssa3d.m3d",   "Mssa3d2.m3d",  "Mssdolby.m3d", "Msseax.m3d",
                                                   "Msseax2.m3d",  "Mssfast.m3d"};

struct CdCopy {
  std::string source;
  std::string_view target;
};

std::string_view last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release_close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Makes the parent folders and a new or truncated file; errors are system error texts.
Result<int> create_target(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return fail(os_error_text(error.value()));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  return fd;
}

Result<void> write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) return fail(std::string(kShortWrite));
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

bool cd_has_language_pack(const CdSetup& setup, std::string_view language) {
  const std::string wanted = "INSTALL/VORN/" + std::string(language) + "/PAK1.PK3";
  return std::any_of(setup.files.begin(), setup.files.end(),
                     [&](const CdFile& f) { return equals_ignoring_ascii_case(f.path, wanted); });
}

std::optional<std::string> choose_cd_language(const CdSetup& setup, std::string_view wanted) {
  std::vector<std::string_view> present;
  for (const Language& language : LANGUAGES)
    if (cd_has_language_pack(setup, language.code)) present.push_back(language.code);
  if (present.empty()) return std::nullopt;
  for (std::string_view code : present)
    if (equals_ignoring_ascii_case(code, wanted)) return std::string(code);
  if (std::find(present.begin(), present.end(), "ENU") != present.end()) return "ENU";
  return std::string(present.front());
}

std::string install_failure_text(const fs::path& game_folder, std::string_view error) {
  return "The game couldn't be installed into " + display_path(game_folder) + ": " + std::string(error);
}

Result<void> install_from_cd(const GameDescription& description, const CdSetup& setup,
                             const std::optional<PatchFiles>& patch, std::string_view wanted,
                             const fs::path& game_folder, const Progress& progress) {
  const std::optional<std::string> language = choose_cd_language(setup, wanted);
  if (!language) return fail("The CD has no language pack (INSTALL/VORN/<language>/PAK1.PK3)");

  std::vector<std::pair<std::string, std::vector<uint8_t>>> writes;
  std::vector<std::pair<const CdFile*, std::string>> copies;
  for (size_t i = 0; i < description.modules.size(); ++i) {
    const ModuleSpec& module = description.modules[i];
    const std::optional<std::vector<uint8_t>>* copy = nullptr;
    std::optional<std::vector<uint8_t>> from_patch;
    if (patch && i < patch->modules.size()) {
      from_patch = patch->modules[i];
      copy = &from_patch;
    } else if (i < setup.modules.size()) {
      copy = &setup.modules[i];
    }
    if (!copy || !*copy)
      return fail("The CD's " + std::string(last_component(module.file)) + " isn't 1.02: add the " +
                  std::string(game::kPatchName));
    writes.emplace_back(std::string(module.file), **copy);
  }

  for (std::string_view name : kSoundLibraryFiles) {
    const auto entry = std::find_if(setup.setup.files.begin(), setup.setup.files.end(), [&](const InstallShield6File& f) {
      return equals_ignoring_ascii_case(f.name, name) && f.data_offset != 0;
    });
    if (entry == setup.setup.files.end() || entry->volume == 0 || entry->volume - 1u >= setup.cabinets.size()) continue;
    Result<std::vector<uint8_t>> bytes = extract_installshield6_file(*entry, setup.cabinets[entry->volume - 1u]);
    if (!bytes) return bytes.failure();
    writes.emplace_back("snddrivers/" + std::string(name), std::move(*bytes));
  }

  const CdCopy table[] = {{"INSTALL/VORN/PAK0.PK3", "vorn/pak0.pk3"},
                          {"INSTALL/VORN/AUTOEXEC.CFG", "vorn/autoexec.cfg"},
                          {"INSTALL/VORN/DEFAULT.CFG", "vorn/default.cfg"},
                          {"INSTALL/VORN/" + *language + "/PAK1.PK3", "vorn/pak1.pk3"}};
  for (const CdCopy& row : table) {
    const auto file = std::find_if(setup.files.begin(), setup.files.end(),
                                   [&](const CdFile& f) { return equals_ignoring_ascii_case(f.path, row.source); });
    if (file == setup.files.end()) {
      if (row.source.ends_with(".CFG")) continue;
      return fail("The CD has no " + row.source);
    }
    copies.emplace_back(&*file, std::string(row.target));
  }

  if (patch) {
    for (const auto& [target, bytes] : patch->extra_files) {
      std::erase_if(copies, [&](const auto& c) { return c.second == target; });
      std::erase_if(writes, [&](const auto& w) { return w.first == target; });
      writes.emplace_back(target, bytes);
    }
  }

  uint64_t total = 0, done = 0;
  for (const auto& w : writes) total += w.second.size();
  for (const auto& c : copies) total += c.first->size;

  Result<StagingFolder> staging = StagingFolder::prepare(with_extension(game_folder, "installing"));
  if (!staging) return staging.failure();
  if (Result<void> made = staging->create(); !made) return fail(install_failure_text(game_folder, made.message()));

  for (const auto& [target, bytes] : writes) {
    Result<int> fd = create_target(staging->path() / target);
    if (!fd) return fail(install_failure_text(game_folder, fd.message()));
    Fd file(*fd);
    if (Result<void> w = write_all(file.get(), bytes); !w) return fail(install_failure_text(game_folder, w.message()));
    if (file.release_close() != 0) return fail(install_failure_text(game_folder, os_error_text(errno)));
    done += bytes.size();
    progress(done, total);
  }

  std::vector<uint8_t> buffer(1 << 20, 0);
  for (const auto& [cd_file, target] : copies) {
    Result<int> fd = create_target(staging->path() / target);
    if (!fd) return fail(install_failure_text(game_folder, fd.message()));
    Fd file(*fd);
    Result<CdFileReader> reader = open_cd_file(setup.source, *cd_file);
    if (!reader) return reader.failure();
    uint64_t remaining = cd_file->size;
    while (remaining != 0) {
      Result<size_t> n = reader->read(buffer);
      if (!n) return fail(cd_file->path + " on the CD can't be read: " + n.message());
      if (*n == 0) return fail(cd_file->path + " on the CD ends early");
      const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, *n));
      if (Result<void> w = write_all(file.get(), std::span(buffer).first(take)); !w)
        return fail(install_failure_text(game_folder, w.message()));
      remaining -= take;
      done += take;
      progress(done, total);
    }
    if (file.release_close() != 0) return fail(install_failure_text(game_folder, os_error_text(errno)));
  }

  if (Result<void> moved = staging->finish(game_folder); !moved)
    return fail(install_failure_text(game_folder, moved.message()));
  const std::string line = "installed from " + display_path(setup.source) + " (" + *language +
                           (patch ? ", with the patch" : "") + ") into " + display_path(game_folder) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace recomp
