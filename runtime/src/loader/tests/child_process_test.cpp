// Tests that start the harness (or the real start-up road) as a child process, from a copy in a
// temporary folder so that "beside the program" is that folder.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/src/sys/run_log.h"
#include "runtime/testing/fixture_game.h"
#include "runtime/testing/temp_folder.h"

extern char** environ;

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::read_text_file;
using testing::TempFolder;

struct Child {
  int exit_code = -1;
  std::string out, err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Starts program in folder cwd with the test's environment minus any display and RECOMP_
// variables, plus env.
Child run_child(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& cwd,
                const Env& env = {}) {
  TempFolder streams;
  const fs::path out = streams / "out", err = streams / "err";
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") || entry.starts_with("RECOMP_") ||
        entry.starts_with("HARNESS_"))
      continue;
    environment.emplace_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = arguments;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || chdir(cwd.c_str()) != 0) _exit(125);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Child child;
  child.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  child.out = read_text_file(out);
  child.err = read_text_file(err);
  return child;
}

// A copy of the harness named "harness" in its own folder.
fs::path copy_harness(const TempFolder& folder) {
  const fs::path copy = folder / "harness";
  fs::copy_file(RECOMP_HARNESS, copy);
  return copy;
}

TEST(RunLog, RotatesAndWritesTheBannerBesideTheProgram) {
  TempFolder folder, work;
  const fs::path harness = copy_harness(folder);
  const Child first = run_child(harness, {"log"}, work.path());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, (folder / "harness.log").string() + "\n");
  run_child(harness, {"log"}, work.path());
  EXPECT_EQ(read_text_file(folder / "harness.log"), "Harness 9.9, on linux x86_64\nan entry\n");
  EXPECT_EQ(read_text_file(folder / "harness-previous.log"), "Harness 9.9, on linux x86_64\nan entry\n");
}

TEST(RunLog, FallsBackToThePreferenceFolder) {
  TempFolder folder, work, preference;
  const fs::path harness = copy_harness(folder);
  // The program's folder can't take the log (this runs as root in CI, so no permissions trick):
  // the log's name is a folder, and the rename out of the way fails too.
  fs::create_directories(folder / "harness.log");
  fs::create_directories(folder / "harness-previous.log/keep");
  const Child child = run_child(harness, {"log"}, work.path(), {{"HARNESS_PREFERENCE_FOLDER", preference.path()}});
  EXPECT_EQ(child.out, (preference / "harness.log").string() + "\n");
  EXPECT_EQ(read_text_file(preference / "harness.log"), "Harness 9.9, on linux x86_64\nan entry\n");
}

TEST(RunLog, OpenLogFileInKeepsOnePreviousLog) {
  TempFolder folder;
  folder.write("p.log", "run 1");
  folder.write("p-previous.log", "run 0");
  const std::optional<OpenedLog> opened = open_log_file_in(folder.path(), "p");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->path, folder / "p.log");
  close(opened->fd);
  EXPECT_EQ(read_text_file(folder / "p-previous.log"), "run 1");
  EXPECT_EQ(read_text_file(folder / "p.log"), "");
  EXPECT_FALSE(open_log_file_in(folder / "missing", "p"));
}

TEST(RunLog, DropsAnEntryWhileAnotherThreadWrites) {
  TempFolder folder;
  open_log("T", "1", LogFolders{"busy", folder.path(), nullptr});
  {
    std::lock_guard held(log_mutex());
    log_line("dropped");
  }
  log_line("kept");
  EXPECT_EQ(read_text_file(folder / "busy.log"), "T 1, on linux x86_64\nkept\n");
}

struct CrashCase {
  const char* name;
  const char* mode;
  Env env;
  bool crash_file_is_link;
};

void check_crash_report(const CrashCase& c) {
  {
    SCOPED_TRACE(c.name);
    TempFolder folder, work;
    const fs::path harness = copy_harness(folder);
    if (c.crash_file_is_link) {
      work.write("precious", "mine");
      fs::create_symlink(work / "precious", work / "recomp-crash.log");
    }
    const Child child = run_child(harness, {c.mode}, work.path(), c.env);
    EXPECT_EQ(child.exit_code, 1) << child.err;
    const std::string log = read_text_file(folder / "harness.log");
    const std::string crash = read_text_file(work / "recomp-crash.log");
    if (std::string(c.mode) != "stop") {
      const std::string text = "Harness stopped with an error:\n\nthe program hit a fault (signal 11)";
      EXPECT_EQ(child.err, text + "\n");
      EXPECT_EQ(crash, text + "\n");
      EXPECT_TRUE(log.ends_with("\n" + text + "\n")) << log;
      return;
    }
    const std::string message =
        "Harness stopped with an error:\n\npanicked at runtime/src/loader/tests/startup_harness.cpp:[0-9]+:[0-9]+:\n"
        "the test stopped the game";
    const std::string box = "\n\nPlease send this file with your report:\n" + (folder / "harness.log").string();
    if (c.crash_file_is_link) {
      EXPECT_EQ(read_text_file(work / "precious"), "mine");
    } else {
      EXPECT_THAT(crash, ::testing::MatchesRegex(message + "\n"));
    }
    // The log entry carries the backtrace; the crash file doesn't.
    const size_t entry = log.find("\nHarness stopped with an error:");
    ASSERT_NE(entry, std::string::npos) << log;
    const size_t trace = log.find("\n\nbacktrace:\n  ", entry);
    EXPECT_NE(trace, std::string::npos) << log;
    EXPECT_EQ(crash.find("backtrace"), std::string::npos);
    if (c.env.front().first == "RECOMP_SCRIPT") {
      EXPECT_TRUE(child.out.starts_with("box Harness: Harness stopped with an error:")) << child.out;
      EXPECT_TRUE(child.out.ends_with(box + "\n")) << child.out;
      EXPECT_EQ(child.err, "");
    } else {
      EXPECT_EQ(child.out, "");
      EXPECT_TRUE(child.err.starts_with("Harness stopped with an error:\n\npanicked at ")) << child.err;
      EXPECT_TRUE(child.err.ends_with("the test stopped the game" + box + "\n")) << child.err;
    }
  }
}

TEST(CrashReport, StopsOnTheGameThread) {
  const CrashCase cases[] = {
      {"stop, headless", "stop", {{"RECOMP_HEADLESS", ""}}, false},
      {"stop, blank script is not headless", "stop", {{"RECOMP_SCRIPT", " \t "}}, false},
      {"stop, crash file is a link", "stop", {{"RECOMP_HEADLESS", "1"}}, true},
  };
  for (const CrashCase& c : cases) check_crash_report(c);
}

TEST(CrashReport, HostFaults) {
  const CrashCase cases[] = {
      {"bad host pointer", "fault-pointer", {}, false},
      {"recursion past the stack", "fault-recursion", {}, false},
  };
  for (const CrashCase& c : cases) check_crash_report(c);
}

TEST(Sdl3Loading, TheProgramsOwnCopyWinsAndTheWorkingFolderIsNeverSearched) {
  TempFolder beside, work, alone;
  const fs::path harness = copy_harness(beside);
  fs::copy_file(RECOMP_FAKE_SDL3, beside / "libSDL3.so.0");
  EXPECT_EQ(run_child(harness, {"sdl3"}, work.path()).out, "fake\n");

  const fs::path lonely = copy_harness(alone);
  fs::copy_file(RECOMP_FAKE_SDL3, work / "libSDL3.so.0");
  const std::string found = run_child(lonely, {"sdl3"}, work.path()).out;
  EXPECT_NE(found, "fake\n");
  if (found == "system\n") GTEST_SKIP() << "the system has its own libSDL3.so.0, so 'none' can't be seen here";
  EXPECT_EQ(found, "none\n");
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// The real start-up road on the fixture game.
class Road : public ::testing::Test {
 protected:
  void SetUp() override { harness = copy_harness(folder); }

  Child road(const std::vector<std::string>& arguments, const Env& env = {}) {
    std::vector<std::string> all{"road"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_child(harness, all, work.path(), env);
  }

  TempFolder folder, work;
  fs::path harness;
};

TEST_F(Road, RunsTheFixtureToItsEntryPoint) {
  const Child child = road({RECOMP_FIXTURE_DIR, "+map", "m1"});
  EXPECT_EQ(child.exit_code, 0) << child.err;
  EXPECT_EQ(child.out,
            "3 modules loaded, 1 functions, 5 imports for the runtime\nthe fixture's entry ran\nthe game's entry point "
            "returned\n");
  const std::string log = read_text_file(folder / "harness.log");
  EXPECT_TRUE(log.starts_with("Fixture 9.9, on linux x86_64\n")) << log;
  for (const testing::FixtureFile& file : testing::kFixtureFiles) {
    const std::string line = std::string("checked ") + file.name + " (" + testing::fixture_path(file.name) + "): ";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos);
    EXPECT_NE(log.find(", supported\n", at), std::string::npos);
  }
  EXPECT_NE(log.find(std::string("game folder: ") + RECOMP_FIXTURE_DIR + "\ncommand: fixture.exe +set r_customwidth "
                                                                         "1920 +map m1\n"),
            std::string::npos)
      << log;
}

TEST_F(Road, WithoutAGameFolderReportsTheMissingFiles) {
  const Child child = road({}, {{"RECOMP_HEADLESS", "1"}});
  EXPECT_EQ(child.exit_code, 1);
  EXPECT_EQ(child.out, "");
  EXPECT_TRUE(child.err.starts_with("Fixture can't start, because of the files in this folder:\n" +
                                    (work / "game").string() + "\n\nMissing: fixture.exe, sub/alpha.dll, sub/beta.dll\n"))
      << child.err;
  EXPECT_TRUE(read_text_file(folder / "harness.log").ends_with(child.err)) << "the report is logged too";
}

TEST_F(Road, FindsTheGameFolderBesideTheProgram) {
  for (const testing::FixtureFile& file : testing::kFixtureFiles) {
    fs::create_directories((folder / "game" / file.stored).parent_path());
    fs::copy_file(testing::fixture_path(file.name), folder / "game" / file.stored);
  }
  const Child child = road({"--play"});
  EXPECT_EQ(child.exit_code, 0) << child.err;
  EXPECT_NE(read_text_file(folder / "harness.log").find("game folder: " + (folder / "game").string() + "\n"),
            std::string::npos);
}

TEST_F(Road, AnUnreadableDiscImageEndsTheScriptedStart) {
  const fs::path image = work / "broken.iso";
  {
    std::ofstream out(image, std::ios::binary);
    out << std::string(4096, 'x');
  }
  const Child child = road({image.string(), "--play"}, {{"RECOMP_HEADLESS", "1"}});
  EXPECT_EQ(child.exit_code, 1);
  EXPECT_EQ(child.out, "");
  EXPECT_EQ(child.err, "Fixture can't use this disc image:\n" + image.string() +
                           "\n\nNot a disc image this can read.\n\nFixture needs the fixture game.\n");
}

TEST_F(Road, AStopInTheGameEndsWithTheCrashReport) {
  const Child child = road({RECOMP_FIXTURE_DIR}, {{"HARNESS_ENTRY", "stop"}, {"RECOMP_HEADLESS", "1"}});
  EXPECT_EQ(child.exit_code, 1);
  EXPECT_THAT(read_text_file(work / "recomp-crash.log"),
              ::testing::MatchesRegex("Fixture stopped with an error:\n\npanicked at [^\n]+:\nthe fixture's entry "
                                      "stopped\n"));
  EXPECT_NE(read_text_file(folder / "harness.log").find("the fixture's entry stopped\n\nbacktrace:\n"),
            std::string::npos);
}

// A scripted run on the fixture, whose entry polls PeekMessageA: the script's steps run from the
// polling and end the process with the script's status.
TEST_F(Road, ScriptedRunsEndWithTheScriptsStatus) {
  struct Case {
    const char* script;
    bool headless;
    int code;
    const char* lines;
    int at_least_ms;  // the wait
  };
  const Case cases[] = {
      {"wait:0.2 poke:500000,2a expect:500000,2a quit", false, 0,
       "poke 500000 = 0x2a\nexpect 500000 = 0x2a: ok\nthe script ended the run\n", 200},
      {"wait:0.2 poke:500000,2a expect:500000,2b quit", false, 3,
       "poke 500000 = 0x2a\nexpect failed: 500000 holds 0x2a, not 0x2b\n", 200},
      {"window:w quit", true, 0, "no window drawn with OpenGL for w\nthe script ended the run\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Env env = {{"HARNESS_ENTRY", "poll"}, {"RECOMP_SCRIPT", c.script}, {"RECOMP_OUT", work.path().string()}};
    if (c.headless) env.emplace_back("RECOMP_HEADLESS", "1");
    const auto start = std::chrono::steady_clock::now();
    const Child child = road({RECOMP_FIXTURE_DIR}, env);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(child.exit_code, c.code) << child.err;
    EXPECT_EQ(child.out, std::string("3 modules loaded, 1 functions, 5 imports for the runtime\nthe fixture's entry ran\n") +
                             c.lines);
    EXPECT_GE(took, std::chrono::milliseconds(c.at_least_ms));
  }
  EXPECT_FALSE(fs::exists(work / "w.png"));
}

// SDL3 and Mesa keep allocations until exit by design: the display tests' suppressions.
std::string third_party_leak_options() {
  const char* source = std::getenv("RECOMP_SOURCE_DIR");
  return source ? std::string("suppressions=") + source + "/scripts/lib/lsan-third-party.supp:print_suppressions=0"
                : "";
}

// The pixels of an 8-bit RGB PNG as zlib inflates them; empty unless every row is unfiltered.
std::vector<uint8_t> decode_png(const fs::path& path, uint32_t& width, uint32_t& height) {
  const std::string f = read_text_file(path);
  auto be32 = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(f.at(at + i));
    return value;
  };
  width = height = 0;
  std::string idat;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t length = be32(at);
    const std::string type = f.substr(at + 4, 4);
    if (type == "IHDR") {
      width = be32(at + 8);
      height = be32(at + 12);
    }
    if (type == "IDAT") idat += f.substr(at + 8, length);
    at += 12 + size_t{length};
  }
  const size_t stride = 1 + 3 * size_t{width};
  std::vector<uint8_t> raw(size_t{height} * stride);
  uLongf size = raw.size();
  if (::uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      size != raw.size())
    return {};
  std::vector<uint8_t> pixels;
  for (size_t y = 0; y < height; ++y) {
    if (raw[y * stride] != 0) return {};
    pixels.insert(pixels.end(), raw.begin() + static_cast<long>(y * stride + 1),
                  raw.begin() + static_cast<long>((y + 1) * stride));
  }
  return pixels;
}

TEST_F(Road, AScriptedRunSavesTheLauncherPicture) {
  if (std::string_view(RECOMP_SDL3_COPY).empty()) GTEST_SKIP() << "no SDL3 to place beside the program";
  fs::copy_file(RECOMP_SDL3_COPY, folder / "libSDL3.so.0");
  const std::string suppressions = third_party_leak_options();
  const Child child = road({RECOMP_FIXTURE_DIR}, {{"RECOMP_SCRIPT", "wait:1 launcher:main"},
                                                  {"RECOMP_OUT", work.path().string()},
                                                  {"RECOMP_HEADLESS", "1"},
                                                  {"SDL_VIDEO_DRIVER", "offscreen"},
                                                  {"LSAN_OPTIONS", suppressions}});
  EXPECT_EQ(child.exit_code, 0) << child.err;
  EXPECT_TRUE(child.out.starts_with("launcher status: Game files found\nlauncher saved as main.png\n3 modules loaded"))
      << child.out;
  std::ifstream picture(work / "main.png", std::ios::binary);
  std::string head(8, '\0');
  picture.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
}

// A scripted run whose fixture entry opens the window and a GL context through the served user32
// and wgl functions, clears to (51, 102, 153) through the OpenGL thunks, swaps and then polls:
// both pictures hold that colour. The run gets an X server of its own from xvfb-run.
TEST_F(Road, AScriptedRunSavesTheGamesPictures) {
  fs::path xvfb_run;
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (xvfb_run.empty() && fs::exists(fs::path(folder) / "xvfb-run")) xvfb_run = fs::path(folder) / "xvfb-run";
  if (xvfb_run.empty()) GTEST_SKIP() << "no xvfb-run";
  if (std::string_view(RECOMP_SDL3_COPY).empty()) GTEST_SKIP() << "no SDL3 to place beside the program";
  fs::copy_file(RECOMP_SDL3_COPY, folder / "libSDL3.so.0");
  const Child child = run_child(xvfb_run,
                                {"-a", "-s", "-screen 0 1920x1080x24", harness.string(), "road", RECOMP_FIXTURE_DIR},
                                work.path(),
                                {{"HARNESS_ENTRY", "draw"},
                                 {"RECOMP_SCRIPT", "wait:0.2 shot:a changed:a,0 window:b quit"},
                                 {"RECOMP_OUT", work.path().string()},
                                 {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                 {"LSAN_OPTIONS", third_party_leak_options()}});
  EXPECT_EQ(child.exit_code, 0) << child.err;
  EXPECT_TRUE(child.out.ends_with("frame 1 saved as a.png, 1 colours\nchanged 0.0% from a: ok\nwindow saved as "
                                  "b.png\nthe script ended the run\n"))
      << child.out;
  for (const char* name : {"a.png", "b.png"}) {
    SCOPED_TRACE(name);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> pixels = decode_png(work / name, width, height);
    ASSERT_GT(size_t{width} * height, 0u);
    ASSERT_EQ(pixels.size(), size_t{width} * height * 3);
    size_t off = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) {
      const int colour[] = {51, 102, 153};
      for (size_t k = 0; k < 3; ++k) off += std::abs(pixels[i + k] - colour[k]) > 1 ? 1 : 0;
    }
    EXPECT_EQ(off, 0u) << "first pixel " << int{pixels[0]} << " " << int{pixels[1]} << " " << int{pixels[2]};
  }
}

TEST_F(Road, WithoutAWindowTheLauncherStepsAside) {
  const Child child = road({RECOMP_FIXTURE_DIR});
  EXPECT_EQ(child.exit_code, 0) << child.err;
  const std::string log = read_text_file(folder / "harness.log");
  EXPECT_NE(log.find("launcher: opening the window\nlauncher: no window: "), std::string::npos) << log;
  EXPECT_TRUE(child.out.ends_with("the game's entry point returned\n")) << child.out;
}

TEST_F(Road, EndProcessKeepsTheGamesOutput) {
  const Child child = road({RECOMP_FIXTURE_DIR}, {{"HARNESS_ENTRY", "exit3"}});
  EXPECT_EQ(child.exit_code, 3);
  EXPECT_EQ(child.out, "3 modules loaded, 1 functions, 5 imports for the runtime\nthe fixture's entry ran\n");
}

}  // namespace
}  // namespace recomp
