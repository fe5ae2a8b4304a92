#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/src/host/kernel32/tests/kernel32_fixture.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::capture_stdout;
using testing::Kernel32Test;
using testing::read_text_file;

constexpr uint32_t kRead = 0x80000000u, kWrite = 0x40000000u, kInvalid = 0xFFFFFFFFu;

class FileTest : public Kernel32Test {
 protected:
  uint32_t open(std::string_view name, uint32_t access, uint32_t disposition) {
    return call("CreateFileA", text(name), access, 0, 0, disposition, 0, 0);
  }
  uint32_t open_with(const std::string& content) {
    parent.write("game/data.bin", content);
    return open("data.bin", kRead | kWrite, 3);
  }
  uint32_t read(uint32_t handle, uint32_t buffer, uint32_t count) {
    const uint32_t n = g.alloc(4);
    EXPECT_EQ(call("ReadFile", handle, buffer, count, n, 0), 1u);
    return r32(g.c, n);
  }
};

struct OpenCase {
  uint32_t disposition;
  bool write_access;
  bool present;
  bool opens;
  uint32_t last_error;                // when it doesn't open
  const char* content_after;          // nullptr: no file
};

TEST_F(FileTest, DispositionsAndAccess) {
  const OpenCase cases[] = {
      {1, false, true, false, 80, "hello"}, {1, true, true, false, 80, "hello"},  // CREATE_NEW keeps data
      {1, false, false, true, 0, ""},       {1, true, false, true, 0, ""},
      {2, false, true, true, 0, ""},        {2, true, true, true, 0, ""},  // cut even with read access
      {2, false, false, true, 0, ""},       {2, true, false, true, 0, ""},
      {3, false, true, true, 0, "hello"},   {3, true, true, true, 0, "hello"},
      {3, false, false, false, 2, nullptr}, {3, true, false, false, 2, nullptr},
      {4, false, true, true, 0, "hello"},   {4, true, true, true, 0, "hello"},
      {4, false, false, true, 0, ""},       {4, true, false, true, 0, ""},
      {5, false, true, false, 2, "hello"},  {5, true, true, true, 0, ""},  // no cut without write access
      {5, false, false, false, 2, nullptr}, {5, true, false, false, 2, nullptr},
      {7, false, true, true, 0, "hello"},   {7, true, false, false, 2, nullptr},
  };
  int i = 0;
  for (const OpenCase& k : cases) {
    const std::string name = "f" + std::to_string(i++) + ".txt";
    SCOPED_TRACE(name + " disposition " + std::to_string(k.disposition) + (k.write_access ? " rw" : " r") +
                 (k.present ? " present" : " missing"));
    if (k.present) parent.write("game/" + name, "hello");
    g.runtime.last_error = 0;
    const uint32_t handle = open(name, kRead | (k.write_access ? kWrite : 0), k.disposition);
    EXPECT_EQ(handle != kInvalid, k.opens);
    EXPECT_EQ(g.runtime.last_error, k.last_error);
    if (handle != kInvalid) call("CloseHandle", handle);
    if (k.content_after)
      EXPECT_EQ(read_text_file(game() / name), k.content_after);
    else
      EXPECT_FALSE(fs::exists(game() / name));
  }
}

TEST_F(FileTest, CreateAlwaysWithReadAccessStillWrites) {
  const uint32_t handle = open("w.txt", kRead, 2);
  const uint32_t bytes = text("abc");
  EXPECT_EQ(call("WriteFile", handle, bytes, 3, 0, 0), 1u);
  call("CloseHandle", handle);
  EXPECT_EQ(read_text_file(game() / "w.txt"), "abc");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(game() / "w.txt").permissions() & fs::perms::all, fs::perms(0666 & ~mask));
}

TEST_F(FileTest, ReadsStopAtTheEnd) {
  const uint32_t handle = open_with(std::string(50, 'x'));
  const uint32_t buffer = g.alloc(100);
  EXPECT_EQ(call("SetFilePointer", handle, 40, 0, 0), 40u);
  EXPECT_EQ(read(handle, buffer, 100), 10u);
  EXPECT_EQ(read(handle, buffer, 100), 0u);
  EXPECT_EQ(call("_hread", handle, buffer, 100), 0u);
  EXPECT_EQ(read(0x999, buffer, 100), 0u);  // not a file: still answers 1
}

TEST_F(FileTest, PointerMovesAndLength) {
  const uint32_t handle = open_with("0123456789");
  EXPECT_EQ(call("SetFilePointer", handle, 4, 0, 0), 4u);
  EXPECT_EQ(call("SetFilePointer", handle, static_cast<uint32_t>(-1), 0, 0), kInvalid);
  EXPECT_EQ(call("SetFilePointer", handle, 0, 0, 1), 4u);  // unchanged
  EXPECT_EQ(call("SetFilePointer", handle, static_cast<uint32_t>(-5), 0, 1), kInvalid);
  EXPECT_EQ(call("SetFilePointer", handle, static_cast<uint32_t>(-2), 0, 1), 2u);
  EXPECT_EQ(call("SetFilePointer", handle, 0, 0, 2), 10u);
  EXPECT_EQ(call("_llseek", handle, static_cast<uint32_t>(-3), 9), 7u);  // any other origin: the end
  EXPECT_EQ(call("SetFilePointer", 0x999, 0, 0, 0), kInvalid);

  EXPECT_EQ(call("SetFilePointer", handle, 16, 0, 0), 16u);
  EXPECT_EQ(call("SetEndOfFile", handle), 1u);
  EXPECT_EQ(read_text_file(game() / "data.bin"), std::string("0123456789") + std::string(6, '\0'));
  EXPECT_EQ(call("SetFilePointer", handle, 3, 0, 0), 3u);
  EXPECT_EQ(call("SetEndOfFile", handle), 1u);
  EXPECT_EQ(read_text_file(game() / "data.bin"), "012");

  const uint32_t high = g.alloc(4);
  g.words(high, {0xAAAA});
  EXPECT_EQ(call("GetFileSize", handle, high), 3u);
  EXPECT_EQ(r32(g.c, high), 0u);
  g.words(high, {0xAAAA});
  EXPECT_EQ(call("GetFileSize", 0x999, high), kInvalid);
  EXPECT_EQ(r32(g.c, high), 0u);

  const uint32_t info = g.alloc(52);
  std::memset(guest_span(g.c, info, 52), 0xEE, 52);
  EXPECT_EQ(call("GetFileInformationByHandle", handle, info), 1u);
  EXPECT_EQ(r32(g.c, info), 0x20u);
  EXPECT_EQ(r32(g.c, info + 32), 0u);
  EXPECT_EQ(r32(g.c, info + 36), 3u);
  EXPECT_EQ(r32(g.c, info + 48), 0u);
  EXPECT_EQ(call("GetFileType", handle), 1u);
  EXPECT_EQ(call("GetFileType", 0x999), 2u);

  EXPECT_EQ(call("_lclose", handle), 0u);
  EXPECT_EQ(call("GetFileType", handle), 2u);
  EXPECT_EQ(call("CloseHandle", handle), 1u);
}

TEST_F(FileTest, OpenFileExistenceTestLeavesNoEntry) {
  parent.write("game/here.txt", "x");
  EXPECT_EQ(call("OpenFile", text("HERE.TXT"), 0, 0x4000), 1u);
  EXPECT_TRUE(g.runtime.files.empty());
  EXPECT_EQ(call("OpenFile", text("gone.txt"), 0, 0x4000), kInvalid);
  const uint32_t handle = call("OpenFile", text("here.txt"), 0, 0);
  EXPECT_EQ(g.runtime.files.size(), 1u);
  EXPECT_EQ(call("WriteFile", handle, text("y"), 1, 0, 0), 0u);  // opened for reading
  EXPECT_EQ(g.runtime.last_error, 5u);
  EXPECT_EQ(read_text_file(game() / "here.txt"), "x");
}

// The file system fills after four bytes (a file-size limit stands in for a full disk): the
// answer is those four and the disk-full error, not the count asked for.
TEST_F(FileTest, AFailedWriteAnswersWhatReachedTheFile) {
  const uint32_t handle = open("full.bin", kRead | kWrite, 2);
  const uint32_t bytes = text("0123456789"), written = g.alloc(4);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const uint32_t result = call("WriteFile", handle, bytes, 10, written, 0);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(r32(g.c, written), 4u);
  EXPECT_EQ(g.runtime.last_error, 112u);
  EXPECT_EQ(read_text_file(game() / "full.bin"), "0123");

  // A read-only handle writes nothing and says so.
  parent.write("game/ro.txt", "ro");
  const uint32_t read_only = open("ro.txt", kRead, 3);
  w32(g.c, written, 99);
  EXPECT_EQ(call("WriteFile", read_only, bytes, 10, written, 0), 0u);
  EXPECT_EQ(r32(g.c, written), 0u);
  EXPECT_EQ(g.runtime.last_error, 5u);
}

TEST_F(FileTest, WideNames) {
  parent.write("game/wide.txt", "w");
  const uint32_t name = g.alloc(32);
  write_guest_wide_string(g.c, name, "WIDE.txt");
  EXPECT_NE(call("CreateFileW", name, kRead, 0, 0, 3, 0, 0), kInvalid);
}

TEST_F(FileTest, WritesToNoFileGoToTheTerminalDefused) {
  const uint32_t bytes = text("a\x1b[2Jb\r\n\xC3\xA9");
  const uint32_t written = g.alloc(4);
  const std::string out = capture_stdout([&] { EXPECT_EQ(call("WriteFile", 0xFFFFFFF5u, bytes, 10, written, 0), 1u); });
  EXPECT_EQ(out, "a\\x1b[2Jb\r\n\xC3\xA9");
  EXPECT_EQ(r32(g.c, written), 10u);
}

TEST_F(FileTest, TraceLineShowsWhetherTheFileWasThere) {
  g.c.import_log = 1;
  g.c.import_filter = "(no import line)";
  parent.write("game/vorn/a.cfg", "x");
  const std::string out = capture_stdout([&] {
    open("vorn\\A.CFG", kRead, 3);
    open("missing.cfg", kRead, 3);
  });
  EXPECT_EQ(out, "  opening vorn\\A.CFG as " + (game() / "vorn/a.cfg").native() + " true\n" +
                     "  opening missing.cfg as " + (game() / "missing.cfg").native() + " false\n");
}

// Transfers that would run past the top of guest memory stop at it and say so.
TEST_F(FileTest, TransfersClampAtTheTopOfGuestMemory) {
  const uint32_t handle = open_with(std::string(0x1000, 'z'));
  uint8_t* tail = g.c.memory + kGuestSpace;
  std::memset(tail, 0x5A, 64);
  const uint32_t n = g.alloc(4);
  EXPECT_EQ(call("ReadFile", handle, 0xFFFFFF00u, 0x1000, n, 0), 1u);
  EXPECT_EQ(r32(g.c, n), 0x100u);
  EXPECT_EQ(g.c.memory[0xFFFFFFFFu], 'z');
  for (int i = 0; i < 64; ++i) ASSERT_EQ(tail[i], 0x5A) << i;

  call("SetFilePointer", handle, 0, 0, 0);
  EXPECT_EQ(call("WriteFile", handle, 0xFFFFFFF0u, 0x1000, n, 0), 1u);
  EXPECT_EQ(r32(g.c, n), 0x10u);
  EXPECT_EQ(call("GetFileSize", handle, 0), 0x1000u);
}

}  // namespace
}  // namespace recomp
