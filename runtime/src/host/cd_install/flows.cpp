// The install flows: unpack an image of the installed game, install from the CD, copy a read-only folder.
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "disc/src/text.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/video/message_box.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/sha256.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/launcher/text_case.h"
#include "src/patch_download.h"

namespace recomp {
namespace {

constexpr std::string_view kInstallDir = "--install-dir=";

std::string in_the_way(const std::string& folder) {
  return folder + " is in the way: it holds other files. Move or delete it.";
}

bool exists_in_any_form(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The default game folder, refused when "--install-dir=" gives nothing: files would land in the working folder.
Result<fs::path> install_target() {
  fs::path folder = default_game_folder();
  if (folder.empty()) return fail("The folder after --install-dir= is empty");
  return folder;
}

struct DigestFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// SHA-256 of one image file, read in 1 MiB pieces; none when a read fails.
std::optional<std::string> hash_iso_file(DiscImage& image, const IsoFile& file) {
  IsoFileReader reader = open_iso_file(std::move(image), file);
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<uint8_t> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    size_t filled = 0;
    while (filled < buffer.size()) {
      Result<size_t> n = reader.read(std::span(buffer).subspan(filled));
      if (!n) {
        ok = false;
        break;
      }
      if (*n == 0) break;
      filled += *n;
    }
    if (!ok || filled == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), filled);
  }
  image = std::move(reader).release();
  if (!ok) return std::nullopt;
  Sha256 digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  return sha256_hex(digest);
}

size_t slashes(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '/')); }

}  // namespace

fs::path default_game_folder() {
  for (const std::string& argument : process_arguments()) {
    if (argument.starts_with(kInstallDir)) return fs::path(argument.substr(kInstallDir.size()));
  }
  if (std::optional<FilesLocation> xdg = xdg_folders_in_use()) return xdg->data / "game";
  if (std::optional<fs::path> beside = folder_beside_program()) return *beside / "game";
  return "game";
}

Result<std::string> check_disc_image(const GameDescription& description, const fs::path& path) {
  Result<DiscImage> image = open_disc_image(path);
  if (!image) return fail("Not a disc image this can read");
  const std::vector<IsoFile> files = read_iso_root(*image);
  std::vector<std::string> candidates;
  if (!description.modules.empty()) {
    const std::string engine = text_lower(description.modules[0].file);
    for (const IsoFile& file : files) {
      const std::string lower = text_lower(file.path);
      if (lower == engine) {
        candidates.emplace_back();
      } else if (lower.size() > engine.size() && lower.ends_with("/" + engine)) {
        candidates.push_back(lower.substr(0, lower.size() - engine.size()));
      }
    }
  }
  if (candidates.empty()) return fail("Not this game's disc (" + std::to_string(files.size()) + " files)");
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const std::string& a, const std::string& b) { return slashes(a) < slashes(b); });
  const std::string& chosen = candidates.front();

  std::string prefix;
  const size_t depth = slashes(chosen);
  for (const IsoFile& file : files) {
    if (!text_lower(file.path).starts_with(chosen)) continue;
    size_t end = 0;
    for (size_t n = 0; n < depth; ++n) end = file.path.find('/', end) + 1;
    prefix = file.path.substr(0, end);
    break;
  }

  for (const ModuleSpec& module : description.modules) {
    const std::string wanted = prefix + std::string(module.file);
    const auto found =
        std::find_if(files.begin(), files.end(), [&](const IsoFile& f) { return equals_ignoring_ascii_case(f.path, wanted); });
    if (found == files.end()) return fail("Not on the disc: " + std::string(module.file));
    const std::optional<std::string> digest = hash_iso_file(*image, *found);
    if (!digest) return fail("The disc image is damaged");
    log_module_check(module, display_path(path) + " : " + found->path, found->size, *digest);
    if (!digest_accepted(module.sha256, *digest)) return fail("This disc is a different version");
  }
  return prefix;
}

Result<std::string> install_game_from_disc_image(const GameDescription& description, const fs::path& image,
                                                 const Progress& progress) {
  Result<std::string> prefix = check_disc_image(description, image);
  if (!prefix) return prefix.failure();
  Result<fs::path> game = install_target();
  if (!game) return game.failure();
  std::string inside = *prefix;
  while (inside.ends_with('/')) inside.pop_back();
  const std::string target = inside.empty() ? display_path(*game) + "/" : display_path(*game / inside);
  if (!check_game_folder(description, target)) return target;
  if (exists_in_any_form(*game)) return fail(in_the_way(display_path(*game)));
  if (Result<void> unpacked = unpack_disc_image_into(image, *game, progress); !unpacked) return unpacked.failure();
  return target;
}

CdInstallStatus cd_install_status(const GameDescription& description, const fs::path& source,
                                  const std::string& patch) {
  using Kind = CdInstallStatus::Kind;
  CdRead read = read_cd_setup(description, source);
  if (std::holds_alternative<NotTheGameCd>(read)) return {};
  if (auto* failure = std::get_if<Failure>(&read)) return {Kind::Problem, false, failure->text};
  const CdSetup& cd = std::get<CdSetup>(read);
  Result<fs::path> game = install_target();
  if (!game) return {Kind::Problem, false, game.message()};
  const std::string shown = display_path(*game);
  if (!check_game_folder(description, shown)) return {Kind::AlreadyInstalled, false, shown};
  if (exists_in_any_form(*game)) return {Kind::Problem, false, in_the_way(shown)};
  if (!patch.empty()) {
    Result<PatchFiles> files = apply_patch_archive(description, resolve_patch_path(source, patch));
    if (!files) return {Kind::PatchProblem, false, files.message()};
  }
  const bool missing = std::any_of(cd.modules.begin(), cd.modules.end(), [](const auto& m) { return !m; });
  return {Kind::Ready, patch.empty() && missing, {}};
}

Result<std::string> install_game_from_cd(const GameDescription& description, const fs::path& source,
                                         const std::string& patch, std::string_view language,
                                         const Progress& progress) {
  CdRead read = read_cd_setup(description, source);
  if (std::holds_alternative<NotTheGameCd>(read)) return fail(display_path(source) + " isn't the game's CD");
  if (auto* failure = std::get_if<Failure>(&read)) return *failure;
  const CdSetup& cd = std::get<CdSetup>(read);
  Result<fs::path> game = install_target();
  if (!game) return game.failure();
  const std::string shown = display_path(*game);
  if (!check_game_folder(description, shown)) return shown;
  if (exists_in_any_form(*game)) return fail(in_the_way(shown));
  std::optional<PatchFiles> patch_files;
  if (!patch.empty()) {
    Result<PatchFiles> files = apply_patch_archive(description, resolve_patch_path(source, patch));
    if (!files) return files.failure();
    patch_files = std::move(*files);
  } else if (std::any_of(cd.modules.begin(), cd.modules.end(), [](const auto& m) { return !m; })) {
    return fail("This CD's programs aren't version 1.02. Download the " + std::string(game::kPatchName) + " from " +
                std::string(game::kPatchDownloadAddress) +
                " and add it in the launcher, or start with --add-patch=FILE.");
  }
  if (Result<void> installed = install_from_cd(description, cd, patch_files, language, *game, progress); !installed)
    return installed.failure();
  log_line("installed from the CD " + display_path(source) + " into " + shown);
  if (std::optional<std::string> report = check_game_folder(description, shown)) return fail(*report);
  return shown;
}

Result<std::string> copy_read_only_game_folder(const GameDescription& description, const fs::path& folder,
                                               const Progress& progress) {
  std::error_code error;
  if (!fs::is_directory(folder, error) || folder_is_writable(folder)) return display_path(folder);
  Result<fs::path> game = install_target();
  if (!game) return game.failure();
  const std::string shown = display_path(*game);
  if (!check_game_folder(description, shown)) return shown;
  if (!exists_in_any_form(*game)) {
    if (Result<void> copied = copy_mounted_disc_into(folder, *game, progress); !copied) return copied.failure();
    return shown;
  }
  return fail(display_path(folder) + " can't be written to, and " + shown +
              " is in the way of a copy: it holds other files. Move or delete it.");
}

Result<std::string> start_up_install_flows(const GameDescription& description, const std::string& folder,
                                           const std::string& patch, std::string_view language) {
  const Progress quiet = [](uint64_t, uint64_t) {};
  const std::string title(description.title);
  std::string f = folder;
  std::error_code error;
  if (check_game_folder(description, f) && fs::is_directory(f, error) && !folder_is_writable(f)) {
    if (std::optional<fs::path> device = disc_device_at(f)) f = device->string();
  }
  if (fs::is_directory(f, error) && check_game_folder(description, f)) {
    if (std::optional<fs::path> image = find_disc_image_in(f)) f = image->string();
  }
  if (check_game_folder(description, f)) {
    if (cd_install_status(description, f, patch).kind != CdInstallStatus::Kind::NotTheGameCd) {
      Result<std::string> installed = install_game_from_cd(description, f, patch, language, quiet);
      if (!installed) {
        const std::string text = title + " can't install from this CD:\n" + f + "\n\n" + installed.message();
        log_line(text);
        return fail(text);
      }
      f = *installed;
    }
  }
  if (is_disc_source(f)) {
    Result<std::string> unpacked = install_game_from_disc_image(description, f, quiet);
    if (!unpacked)
      return fail(title + " can't use this disc image:\n" + f + "\n\n" + unpacked.message() + ".\n\n" + title +
                  " needs " + std::string(description.requirement) + ".");
    f = *unpacked;
  }
  if (!check_game_folder(description, f)) {
    Result<std::string> copied = copy_read_only_game_folder(description, f, quiet);
    if (!copied) return copied.failure();
    f = *copied;
  }
  return f;
}

std::string settle_game_folder_at_start(const GameDescription& description, const std::string& folder,
                                        const std::string& patch, std::string_view language) {
  Result<std::string> settled = start_up_install_flows(description, folder, patch, language);
  if (settled) return *settled;
  show_message_box(description.title, settled.message());
  std::exit(1);
}

}  // namespace recomp
