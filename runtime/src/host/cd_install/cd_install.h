#pragma once
// Reading the game's CD, the patch archive, and installing a game folder from them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "disc/src/disc_image.h"
#include "disc/src/result.h"
#include "disc/src/unpack.h"
#include "runtime/src/host/installshield6/installshield6.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

namespace fs = std::filesystem;

inline constexpr uint64_t kMaxCdRead = 67108864;
// Candidates of one module that are extracted and hashed at most.
inline constexpr size_t kMaxModuleCandidates = 16;

// --- the CD ---

struct CdFile {
  std::string path;                    // relative to the disc root, "/"-separated, the disc's spelling
  std::optional<fs::path> host_path;   // when the source is a folder
  uint64_t size = 0;
};

struct CdSetup {
  fs::path source;
  std::vector<CdFile> files;
  InstallShield6Setup setup;
  std::vector<std::vector<uint8_t>> cabinets;                 // volume k at k - 1; empty when absent
  std::vector<std::optional<std::vector<uint8_t>>> modules;  // the accepted copy of each ModuleSpec
};

struct NotTheGameCd {};
using CdRead = std::variant<CdSetup, NotTheGameCd, Failure>;

// A sequential reader over one CD file (a host file or a file inside an image).
class CdFileReader {
 public:
  explicit CdFileReader(int fd) : fd_(fd) {}
  explicit CdFileReader(IsoFileReader iso) : iso_(std::move(iso)) {}
  CdFileReader(CdFileReader&& other) noexcept;
  CdFileReader& operator=(CdFileReader&&) = delete;
  ~CdFileReader();
  // Fills as much of buffer as the file has; 0 at its end. Errors are system error texts.
  Result<size_t> read(std::span<uint8_t> buffer);

 private:
  int fd_ = -1;
  std::optional<IsoFileReader> iso_;
};

CdRead read_cd_setup(const GameDescription& description, const fs::path& source);
Result<std::vector<uint8_t>> read_cd_file(const CdSetup& setup, std::string_view path);
Result<CdFileReader> open_cd_file(const fs::path& source, const CdFile& file);
// Appends the regular files under folder (links to regular files followed), four folder levels deep.
void list_cd_folder(const fs::path& folder, const std::optional<std::string>& prefix, unsigned depth,
                    std::vector<CdFile>& list);
std::optional<std::vector<uint8_t>> find_accepted_module(std::span<const InstallShield6File> entries,
                                                         std::span<const std::vector<uint8_t>> cabinets,
                                                         const ModuleSpec& module);
std::string sha256_hex(std::span<const uint8_t> bytes);

// --- the patch ---

struct PatchFiles {
  std::vector<std::vector<uint8_t>> modules;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extra_files;  // (target, bytes)
};

struct TooBig {};
using PatchRead = std::variant<std::vector<uint8_t>, Failure, TooBig>;

fs::path resolve_patch_path(const fs::path& cd_source, const std::string& patch);
PatchRead read_patch_file(const fs::path& path);
Result<PatchFiles> apply_patch_archive(const GameDescription& description, const fs::path& patch);

// --- the install ---

std::optional<std::string> choose_cd_language(const CdSetup& setup, std::string_view wanted);
bool cd_has_language_pack(const CdSetup& setup, std::string_view language);
std::string install_failure_text(const fs::path& game_folder, std::string_view error);
Result<void> install_from_cd(const GameDescription& description, const CdSetup& setup,
                             const std::optional<PatchFiles>& patch, std::string_view language,
                             const fs::path& game_folder, const Progress& progress);

// --- the flows ---

// The first "--install-dir=" of the process arguments, else "game" in the data folder or beside the program.
fs::path default_game_folder();
// The folder of the game inside an image ("" for its root, else ending in "/"), in the disc's spelling.
Result<std::string> check_disc_image(const GameDescription& description, const fs::path& image);
// The game folder to use, or a message for the player.
Result<std::string> install_game_from_disc_image(const GameDescription& description, const fs::path& image,
                                                 const Progress& progress);

struct CdInstallStatus {
  enum class Kind { AlreadyInstalled, Ready, Problem, PatchProblem, NotTheGameCd };
  Kind kind = Kind::NotTheGameCd;
  bool needs_patch = false;  // Ready
  std::string text;          // AlreadyInstalled: the folder; Problem, PatchProblem: the message
};

CdInstallStatus cd_install_status(const GameDescription& description, const fs::path& source,
                                  const std::string& patch);
Result<std::string> install_game_from_cd(const GameDescription& description, const fs::path& source,
                                         const std::string& patch, std::string_view language,
                                         const Progress& progress);
Result<std::string> copy_read_only_game_folder(const GameDescription& description, const fs::path& folder,
                                               const Progress& progress);

// The start-up road to a game folder: the folder to play, or the message box's text (start-up
// then shows it and ends with exit code 1).
Result<std::string> start_up_install_flows(const GameDescription& description, const std::string& folder,
                                           const std::string& patch, std::string_view language);
// The same, shown and ended here: returns only with a folder.
std::string settle_game_folder_at_start(const GameDescription& description, const std::string& folder,
                                        const std::string& patch, std::string_view language);

}  // namespace recomp
