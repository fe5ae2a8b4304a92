// Reading the game's CD from an image, a device or a mounted folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "disc/src/text.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/sys/sha256.h"

namespace recomp {
namespace {

std::string_view last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

CdFileReader::CdFileReader(CdFileReader&& other) noexcept : fd_(std::exchange(other.fd_, -1)), iso_(std::move(other.iso_)) {
  other.iso_.reset();
}

CdFileReader::~CdFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<size_t> CdFileReader::read(std::span<uint8_t> buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    if (iso_) {
      Result<size_t> n = iso_->read(buffer.subspan(filled));
      if (!n) return n.failure();
      if (*n == 0) break;
      filled += *n;
      continue;
    }
    const ssize_t n = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

std::string sha256_hex(std::span<const uint8_t> bytes) { return sha256_hex(sha256_digest(bytes)); }

void list_cd_folder(const fs::path& folder, const std::optional<std::string>& prefix, unsigned depth,
                    std::vector<CdFile>& list) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    const std::string name = lossy_utf8(raw);
    const std::string path = prefix ? *prefix + "/" + name : name;
    const fs::path full = folder / raw;
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (depth < 4) list_cd_folder(full, path, depth + 1, list);
    } else if (S_ISREG(info.st_mode)) {
      // Devices and pipes named like CD files would block the install's reads.
      list.push_back(CdFile{path, full, static_cast<uint64_t>(info.st_size)});
    }
  }
  ::closedir(dir);
}

Result<CdFileReader> open_cd_file(const fs::path& source, const CdFile& file) {
  if (file.host_path) {
    const int fd = ::open(file.host_path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(file.path + " on the CD can't be read: " + os_error_text(errno));
    return CdFileReader(fd);
  }
  Result<DiscImage> image = open_disc_image(source);
  if (!image) return fail(file.path + " on the CD can't be read: " + image.message());
  for (const IsoFile& iso : read_iso_root(*image)) {
    if (iso.path == file.path) return CdFileReader(open_iso_file(std::move(*image), iso));
  }
  return fail(file.path + " on the CD can't be read: it's gone");
}

Result<std::vector<uint8_t>> read_cd_file(const CdSetup& setup, std::string_view path) {
  const auto found = std::find_if(setup.files.begin(), setup.files.end(),
                                  [&](const CdFile& f) { return equals_ignoring_ascii_case(f.path, path); });
  if (found == setup.files.end()) return fail("The CD has no " + std::string(path));
  if (found->size > kMaxCdRead) return fail(std::string(path) + " on the CD is too big");
  Result<CdFileReader> reader = open_cd_file(setup.source, *found);
  if (!reader) return reader.failure();
  // Whatever the listing said: never more than the limit and one byte, and no room taken for it
  // in advance; the pieces are joined once at the end.
  std::vector<std::vector<uint8_t>> pieces;
  uint64_t total = 0;
  for (;;) {
    std::vector<uint8_t> piece(1 << 20);
    Result<size_t> n = reader->read(piece);
    if (!n) return fail(std::string(path) + " on the CD can't be read: " + n.message());
    if (*n == 0) break;
    piece.resize(*n);
    total += *n;
    if (total > kMaxCdRead) return fail(std::string(path) + " on the CD is too big");
    pieces.push_back(std::move(piece));
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(total);
  for (const auto& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

std::optional<std::vector<uint8_t>> find_accepted_module(std::span<const InstallShield6File> entries,
                                                         std::span<const std::vector<uint8_t>> cabinets,
                                                         const ModuleSpec& module) {
  const std::string_view wanted = last_component(module.file);
  size_t tried = 0;
  for (const InstallShield6File& entry : entries) {
    if (!equals_ignoring_ascii_case(entry.name, wanted) || entry.data_offset == 0 || entry.volume == 0 ||
        entry.volume - 1u >= cabinets.size())
      continue;
    // A crafted setup may name a module thousands of times.
    if (tried++ == kMaxModuleCandidates) break;
    Result<std::vector<uint8_t>> bytes = extract_installshield6_file(entry, cabinets[entry.volume - 1u]);
    if (!bytes) continue;
    if (digest_accepted(module.sha256, sha256_hex(*bytes))) return std::move(*bytes);
  }
  return std::nullopt;
}

CdRead read_cd_setup(const GameDescription& description, const fs::path& source) {
  CdSetup cd;
  cd.source = source;
  std::error_code error;
  if (is_disc_source(source)) {
    Result<DiscImage> image = open_disc_image(source);
    if (!image) return NotTheGameCd{};
    for (IsoFile& iso : read_iso_root(*image)) cd.files.push_back(CdFile{std::move(iso.path), std::nullopt, iso.size});
  } else if (fs::is_directory(source, error)) {
    list_cd_folder(source, std::nullopt, 0, cd.files);
  } else {
    return NotTheGameCd{};
  }
  if (std::none_of(cd.files.begin(), cd.files.end(),
                   [](const CdFile& f) { return equals_ignoring_ascii_case(f.path, "INSTALL/DATA1.HDR"); }))
    return NotTheGameCd{};
  Result<std::vector<uint8_t>> header = read_cd_file(cd, "INSTALL/DATA1.HDR");
  if (!header) return header.failure();
  Result<InstallShield6Setup> setup = parse_installshield6(*header);
  if (!setup) return fail("The CD's setup can't be read: " + setup.message());
  cd.setup = std::move(*setup);
  if (!description.modules.empty()) {
    const std::string_view engine = last_component(description.modules[0].file);
    if (!find_setup_file(cd.setup, engine))
      return fail("The CD's setup has no " + std::string(engine) + ": it isn't this game's");
  }
  unsigned volumes = 0;
  for (const InstallShield6File& f : cd.setup.files) volumes = std::max<unsigned>(volumes, f.volume);
  volumes = std::min(volumes, 8u);
  for (unsigned k = 1; k <= volumes; ++k) {
    const std::string name = "INSTALL/DATA" + std::to_string(k) + ".CAB";
    const bool listed =
        std::any_of(cd.files.begin(), cd.files.end(), [&](const CdFile& f) { return equals_ignoring_ascii_case(f.path, name); });
    if (!listed) {
      cd.cabinets.emplace_back();
      continue;
    }
    Result<std::vector<uint8_t>> cabinet = read_cd_file(cd, name);
    if (!cabinet) return cabinet.failure();
    cd.cabinets.push_back(std::move(*cabinet));
  }
  for (const ModuleSpec& module : description.modules)
    cd.modules.push_back(find_accepted_module(cd.setup.files, cd.cabinets, module));
  return cd;
}

}  // namespace recomp
