#include "runtime/src/sys/stop.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace recomp {
namespace {

struct ChildResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs body in a child process with the real stop handler and pipes for both streams.
ChildResult run_child(const std::function<void()>& body) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    install_default_stop_handler("vorn2-recomp");
    body();
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  ChildResult result;
  // Stop output is small; reading one pipe after the other can't block the child.
  result.err = drain(err[0]);
  result.out = drain(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(Stop, ReportsOnStandardErrorFlushesOutputAndExitsWithOne) {
  const ChildResult r = run_child([] {
    std::printf("pending output");  // buffered: the stop must flush it
    stop("the game's heap is full");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "pending output");
  const std::string head = "vorn2-recomp stopped with an error:\n\npanicked at runtime/src/sys/tests/stop_test.cpp:";
  ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
  // "line:column:\n" then the message (std::regex trips GCC 12's maybe-uninitialized under ASan).
  const std::string rest = r.err.substr(head.size());
  const size_t a = rest.find_first_not_of("0123456789");
  const size_t b = a == std::string::npos ? a : rest.find_first_not_of("0123456789", a + 1);
  EXPECT_TRUE(a > 0 && a != std::string::npos && rest[a] == ':' && b > a + 1 && b != std::string::npos &&
              rest.substr(b) == ":\nthe game's heap is full\n")
      << r.err;
}

TEST(Stop, FromASecondThreadEndsTheProcess) {
  const ChildResult r = run_child([] {
    std::thread worker([] { stop("band failed"); });
    worker.join();
    std::printf("the main thread went on");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nband failed\n"), std::string::npos) << r.err;
}

TEST(Stop, EscapedExceptionBecomesAStopWithItsText) {
  const ChildResult r = run_child([] {
    std::thread worker([] { throw std::runtime_error("escaped"); });
    worker.join();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("stopped with an error:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nescaped\n"), std::string::npos) << r.err;
}

TEST(Stop, SourceFileNamesAreRelativeToTheProject) {
  // The build maps the source folder away, so reports read the same from any build folder.
  EXPECT_EQ(std::string(std::source_location::current().file_name()), "runtime/src/sys/tests/stop_test.cpp");
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

TEST(TraceNote, PrintsOneLineOnlyWhenTracing) {
  const auto printed = [](const char* trace) {
    return run_child([trace] {
      if (trace) setenv("RECOMP_TRACE", trace, 1); else unsetenv("RECOMP_TRACE");
      trace_note("mended: a negative count");
      std::fflush(stdout);
      _exit(0);
    }).out;
  };
  EXPECT_EQ(printed(nullptr), "");
  EXPECT_EQ(printed("1"), "mended: a negative count\n");
}

}  // namespace
}  // namespace recomp
