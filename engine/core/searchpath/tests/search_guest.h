#pragma once
// The engine fixture over a temporary game folder served as C:\GAME (the folder "game" of a
// scratch folder, whose parent stands for the world outside), with the search path's texts, the
// byte order started, and stand-ins that behave as the routines of the files and folders
// folders do: BuildOsPath's two buffers, the folder listing through the C runtime's search, and
// recording ones for the opens, writes and start-up settings.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

namespace fs = std::filesystem;

class SearchGuest : public EngineGuest {
 public:
  SearchGuest();

  recomp::testing::TempDir scratch;
  fs::path game() const { return scratch / "game"; }  // C:\GAME

  // What the folder routines answer: the disc path and the process's current folder.
  std::string disc_path;
  std::string current_folder = "C:\\GAME";
  // The folder listing hands the host's names out last first (the host lists them in byte order).
  bool listing_reversed = false;
  // Variable settings of the start-up command line, by variable name; the names asked for, in order.
  std::map<std::string, std::string> startup_settings;
  std::vector<std::string> settings_asked;
  // The stand-ins of the handle layer: calls as "Routine: argument", the handle each open answers.
  std::vector<std::string> file_calls;
  int32_t open_answer = 3;

  uint32_t put(const std::string& s) { return put_text(s); }
  void start(const std::string& game_folder);  // StartFileSystem
  // The search path from the head: "archive <OS path>" or "folder <base path> <game folder>".
  std::vector<std::string> search_path();
  std::vector<uint32_t> archives();  // ArchiveRecord*, from the head
  // The bytes a name reads as along the search path (archives by hash and chain, folders on the
  // host), the way opening looks it up; "<absent>" when nothing holds it.
  std::string read(const std::string& name);
  // The names of a file list and frees it; the count ListFiles gave.
  std::vector<std::string> list(const std::string& folder, const char* extension, int32_t* count = nullptr);
  // The host path of an OS path below C:\GAME.
  fs::path host_path(const std::string& os_path) const;

 private:
  uint32_t path_buffers_ = 0;
  uint32_t path_selector_ = 0;
};

// Info-ZIP's zip run in a folder, quietly, with the given options, archive and files.
void zip_in(const fs::path& folder, const std::string& arguments);

}  // namespace recomp::engine::testing
