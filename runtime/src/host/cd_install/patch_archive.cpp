// The patch archive in its shapes: a folder, its "data1.hdr", or a packed file (cabinet, zip, inner program).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "disc/src/text.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/mscab/cabinet.h"
#include "runtime/src/host/unzip/zip.h"
#include "src/patch_download.h"

namespace recomp {
namespace {

using Buffers = std::array<std::vector<uint8_t>, 8>;

struct PatchSetup {
  std::vector<uint8_t> header;
  Buffers cabinets;
};

struct ExtraFile {
  std::string_view setup_name;
  std::string_view target;
};
constexpr ExtraFile kExtraFiles[] = {{"pak2.pk3", "vorn/pak2.pk3"}, {"autoexec.cfg", "vorn/autoexec.cfg"}};

std::string generic_message() { return "This isn't the UK " + std::string(game::kPatchName); }

std::string_view last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string cabinet_name(unsigned k) { return "data" + std::to_string(k) + ".cab"; }

// Steps of the search: a setup, a message, or nothing found (the generic message).
struct Found {
  std::optional<PatchSetup> setup;
  std::optional<std::string> message;
};

Found from_folder(const fs::path& root) {
  std::vector<CdFile> files;
  list_cd_folder(root, std::nullopt, 1, files);
  auto named = [&](std::string_view name) -> const CdFile* {
    for (const CdFile& f : files)
      if (equals_ignoring_ascii_case(last_component(f.path), name)) return &f;
    return nullptr;
  };
  auto read = [](const CdFile& f, std::vector<uint8_t>& into) -> std::optional<Found> {
    PatchRead r = read_patch_file(*f.host_path);
    if (auto* failure = std::get_if<Failure>(&r)) return Found{std::nullopt, failure->text};
    if (std::holds_alternative<TooBig>(r)) return Found{};
    into = std::move(std::get<std::vector<uint8_t>>(r));
    return std::nullopt;
  };
  const CdFile* header = named("data1.hdr");
  if (!header) return {};
  PatchSetup setup;
  if (auto stop = read(*header, setup.header)) return *stop;
  for (unsigned k = 1; k <= 8; ++k) {
    if (const CdFile* cab = named(cabinet_name(k))) {
      if (auto stop = read(*cab, setup.cabinets[k - 1])) return *stop;
    }
  }
  return Found{std::move(setup), std::nullopt};
}

bool looks_like_zip(std::span<const uint8_t> bytes) {
  if (bytes.size() < 22) return false;
  const uint64_t last = bytes.size() - 22;
  const uint64_t first = last > 65535 ? last - 65535 : 0;
  for (uint64_t at = last + 1; at-- > first;) {
    if (bytes[at] == 0x50 && bytes[at + 1] == 0x4B && bytes[at + 2] == 0x05 && bytes[at + 3] == 0x06) return true;
  }
  return false;
}

Found from_packed(std::vector<uint8_t> bytes) {
  for (int look = 0; look < 2; ++look) {
    CabinetOutcome cabinet = read_cabinet(bytes);
    const bool zip = looks_like_zip(bytes);
    // A zip that stores the setup program deflated in stored blocks shows the program's cabinet
    // with block headers cut into it: that is the zip's content, not a damaged cabinet.
    if (cabinet.kind == CabinetOutcome::Kind::Message && !zip) return Found{std::nullopt, cabinet.message};
    if (cabinet.kind == CabinetOutcome::Kind::Files) {
      auto named = [&](std::string_view name) -> CabinetFile* {
        for (CabinetFile& f : cabinet.files)
          if (equals_ignoring_ascii_case(f.name, name)) return &f;
        return nullptr;
      };
      if (CabinetFile* header = named("data1.hdr")) {
        PatchSetup setup;
        setup.header = std::move(header->bytes);
        for (unsigned k = 1; k <= 8; ++k) {
          if (CabinetFile* cab = named(cabinet_name(k))) setup.cabinets[k - 1] = std::move(cab->bytes);
        }
        return Found{std::move(setup), std::nullopt};
      }
    }
    if (!zip) return {};
    auto header = zip_extract(bytes, "data1.hdr", kMaxCdRead);
    if (header && header->has_value()) {
      PatchSetup setup;
      setup.header = std::move(**header);
      for (unsigned k = 1; k <= 8; ++k) {
        auto cab = zip_extract(bytes, cabinet_name(k), kMaxCdRead);
        if (!cab) return Found{std::nullopt, cab.message()};
        if (cab->has_value()) setup.cabinets[k - 1] = std::move(**cab);
      }
      return Found{std::move(setup), std::nullopt};
    }
    Result<std::vector<std::string>> members = zip_list(bytes);
    if (!members) return {};
    const auto inner = std::find_if(members->begin(), members->end(), [](const std::string& name) {
      const std::string lower = ascii_lower(name);
      return lower.ends_with(".exe") || lower.ends_with(".zip");
    });
    // A third layer is never opened.
    if (inner == members->end() || look == 1) return {};
    auto inner_bytes = zip_extract(bytes, *inner, kMaxCdRead);
    if (!inner_bytes) return Found{std::nullopt, inner_bytes.message()};
    if (!inner_bytes->has_value()) return {};
    bytes = std::move(**inner_bytes);
  }
  return {};
}

}  // namespace

fs::path resolve_patch_path(const fs::path& cd_source, const std::string& patch) {
  std::error_code error;
  const fs::path given(patch);
  if (fs::exists(fs::status(given, error))) return given;
  if (!patch.starts_with('/') && cd_source.has_parent_path()) {
    const fs::path beside = cd_source.parent_path() / given;
    if (fs::exists(fs::status(beside, error))) return beside;
  }
  return given;
}

PatchRead read_patch_file(const fs::path& path) {
  const std::string who = display_path(path) + " can't be read: ";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(who + os_error_text(errno));
  // Only regular files: a pipe or a device would block or never end.
  if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMaxCdRead) return TooBig{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(who + os_error_text(errno));
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> piece(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail(who + os_error_text(e));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + n);
    if (bytes.size() > kMaxCdRead) {
      ::close(fd);
      return TooBig{};
    }
  }
  ::close(fd);
  return bytes;
}

Result<PatchFiles> apply_patch_archive(const GameDescription& description, const fs::path& patch) {
  std::error_code error;
  Found found;
  if (fs::is_directory(patch, error)) {
    found = from_folder(patch);
  } else if (equals_ignoring_ascii_case(patch.filename().native(), "data1.hdr")) {
    found = from_folder(patch.parent_path().empty() ? fs::path(".") : patch.parent_path());
  } else {
    PatchRead r = read_patch_file(patch);
    if (auto* failure = std::get_if<Failure>(&r)) return *failure;
    if (std::holds_alternative<TooBig>(r)) return fail(generic_message());
    found = from_packed(std::move(std::get<std::vector<uint8_t>>(r)));
  }
  if (found.message) return fail(*found.message);
  if (!found.setup) return fail(generic_message());
  const PatchSetup& ps = *found.setup;

  Result<InstallShield6Setup> setup = parse_installshield6(ps.header);
  if (!setup) return fail("The patch's setup can't be read: " + setup.message());

  PatchFiles files;
  for (const ModuleSpec& module : description.modules) {
    const std::string wanted(last_component(module.file));
    bool considered = false;
    size_t tried = 0;
    std::optional<std::vector<uint8_t>> accepted;
    for (const InstallShield6File& entry : setup->files) {
      if (!equals_ignoring_ascii_case(entry.name, wanted) || entry.data_offset == 0) continue;
      considered = true;
      if (entry.volume == 0 || entry.volume > 8 || ps.cabinets[entry.volume - 1u].empty()) continue;
      if (tried++ == kMaxModuleCandidates) break;
      Result<std::vector<uint8_t>> bytes = extract_installshield6_file(entry, ps.cabinets[entry.volume - 1u]);
      if (bytes && digest_accepted(module.sha256, sha256_hex(*bytes))) {
        accepted = std::move(*bytes);
        break;
      }
    }
    if (!considered) return fail(generic_message() + ": it has no " + wanted);
    if (!accepted)
      return fail("The patch's " + wanted + " is a different version: the port needs the UK " +
                  std::string(game::kPatchName));
    files.modules.push_back(std::move(*accepted));
  }

  for (const ExtraFile& extra : kExtraFiles) {
    const auto entry = std::find_if(setup->files.begin(), setup->files.end(), [&](const InstallShield6File& f) {
      return equals_ignoring_ascii_case(f.name, extra.setup_name) && f.data_offset != 0;
    });
    if (entry == setup->files.end()) continue;
    if (entry->volume == 0 || entry->volume > 8 || ps.cabinets[entry->volume - 1u].empty())
      return fail("The patch is missing the cabinet with " + std::string(extra.setup_name));
    Result<std::vector<uint8_t>> bytes = extract_installshield6_file(*entry, ps.cabinets[entry->volume - 1u]);
    if (!bytes) return bytes.failure();
    files.extra_files.emplace_back(std::string(extra.target), std::move(*bytes));
  }
  return files;
}

}  // namespace recomp
