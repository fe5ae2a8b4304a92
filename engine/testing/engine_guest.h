#pragma once
// The engine's test fixture: ModuleGuest<EngineFw> with every engine native installed, the
// supplied engine data written, the engine image's texts and constants that the utilities read
// seeded with values of the tests' choosing, the tracked heap started, and recording stand-ins at
// the addresses of the engine routines that other folders build. When such a routine's native
// lands, its folder drops the stand-in here. See docs/module-code.md, "The engine".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/supplied.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "modules/framework/testing/module_guest.h"
#include "src/overrides/error_recovery.h"

namespace recomp::testing {
class TempDir;
}

namespace recomp::engine::testing {

using fw::testing::Printed;
using fw::testing::Reported;

// Print channels of the stand-ins at the outlets of the engine's real print routines. Developer
// lines reach the console only while the developer variable is set (set_developer).
inline constexpr const char* kConsole = "console";                // PrintToSystemConsole: every printed line
inline constexpr const char* kClientConsole = "client console";  // SendFormattedToClientAConsole
inline constexpr const char* kDebugger = "debugger";              // SendTextToDebugger

class EngineGuest : public fw::testing::ModuleGuest<EngineFw> {
 public:
  EngineGuest();

  // Blocks of the tracked heap's file tag still held: whole files read and not yet freed.
  int32_t file_blocks();
  // A search path of one empty entry, so that the file routines that refuse to run before the
  // file system has started (FreeFile among them) run.
  void mark_file_system_started();
  // Puts a ReadWholeFile of the test's own at its address, in place of the real one and the
  // options-menu override: it reads files by name, exactly as given, and records the names asked
  // for in files_asked. For tests of routines that only load whole files.
  void stand_in_whole_files();
  std::map<std::string, std::string> files;
  std::vector<std::string> files_asked;

  // A temporary folder served as C:\GAME, made on first use, and a search path of one folder
  // entry, C:\GAME with kGameFolderName, which is also the current game folder; the base path is
  // C:\GAME and the file system's other variables are 0. write_file puts a file there by its
  // game name, for the real ReadWholeFile (behind the options-menu override) to find.
  static constexpr const char* kGameFolderName = "base";
  std::filesystem::path served_folder();  // the folder under C:\GAME that kGameFolderName names
  void write_file(const std::string& name, std::string_view bytes);
  // What lies beside C:\GAME: only the game folder itself, unless something climbed out.
  std::filesystem::path served_parent();

  // GetMilliseconds answers clock, then moves it on by clock_step.
  int32_t clock = 0;
  int32_t clock_step = 0;

  // The registered commands, read from the real list (most recently used first).
  struct Command {
    std::string name;
    uint32_t handler;
    bool operator==(const Command&) const = default;
  };
  std::vector<Command> registered_commands();

  // The developer variable's record (its pointer is at kDeveloperVariable); 0 at first.
  uint32_t developer_variable = 0;
  void set_developer(int32_t value);

  // A stand-in for the Windows function behind one of the engine's import slots: a thunk named
  // name, whose address goes into the slot. It pops its own arguments, as the stdcall import does.
  uint32_t import_at(uint32_t slot, std::string name, recomp::testing::HostFn fn) {
    const uint32_t target = thunk(std::move(name), std::move(fn));
    w32(c, slot, target);
    return target;
  }

  uint32_t supplied(Supplied item) { return engine::supplied(c, item); }
  std::string supplied_text(Supplied item) { return text_at(supplied(item)); }
  int32_t word(uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
  // The texts printed on one channel, in order.
  std::vector<std::string> printed_on(const std::string& channel) const;

  // The stand-ins of the server and client routines that a report reaches record
  // their names here in order, with their text argument after ": " where they take one
  // (ShutdownServer, ShowSystemErrorAndExit).
  std::vector<std::string> called;

  // What 0x42e850's own body (behind the frame override) runs; it then returns 1.
  std::function<void(CpuContext&)> frame;
  // Puts the engine's own RunFrame behind the frame override in place of that stand-in.
  void use_engine_frame();

  // The ReportError that a call makes, run as inside a frame: a code 1 or 2 report long-jumps
  // to the frame (code 1 when the server was shut down, 2 otherwise), a fatal one ends in
  // ShowSystemErrorAndExit (code 0). The text is the report's message. A failure when it makes
  // none. Each call stands for a report of its own: the in-progress flag that a fatal report
  // leaves set (the process would have ended) and the repeat count are cleared after it.
  template <class F>
  Reported report_of(F&& call) {
    const size_t first = called.size();
    std::optional<Reported> report;
    {
      InFrame frame_running;
      try {
        call();
      } catch (const overrides::FrameUnwind&) {
        report = Reported{shut_server_since(first) ? 1 : 2, text_at(kErrorMessageBuffer)};
      } catch (const Reported& r) {
        report = r;
      }
    }
    reports_over();
    if (report) return *report;
    ADD_FAILURE() << "no ReportError";
    return {-1, ""};
  }

  // What the call leaves under RECOMP_TRACE (the mended faults' notes), run as inside a frame; a
  // report it makes ends it.
  std::string trace_of(const std::function<void()>& call);

  // A frame override running on this thread, as far as ReportError can tell.
  struct InFrame {
    InFrame() { ++overrides::error_recovery_depth; }
    ~InFrame() { --overrides::error_recovery_depth; }
    InFrame(const InFrame&) = delete;
    InFrame& operator=(const InFrame&) = delete;
  };

 private:
  bool shut_server_since(size_t first) const;
  void reports_over();
  std::string formatted(CpuContext& g, uint32_t format, VaArgs args);
  uint32_t formatted_text_ = 0;
  GuestFn engine_frame_ = nullptr;
  // Seeds an image text the natives read; a text that runs into another seeded one is a fixture
  // fault (several folders seed neighbouring addresses, some only 4 bytes apart).
  void image_text(uint32_t address, std::string_view words);
  std::map<uint32_t, uint32_t> seeded_;  // address -> end
  std::shared_ptr<recomp::testing::TempDir> served_root_;  // holds C:\GAME; removed with the fixture
};

}  // namespace recomp::engine::testing
