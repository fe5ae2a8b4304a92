#include "runtime/src/loader/module_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::vector<uint8_t> read_whole_file(const std::string& path) {
  FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) stop("a game file can't be read");
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(file.get(), buffer, sizeof buffer);
    if (n < 0) stop("a game file can't be read");
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

}  // namespace

LoadedModule load_module_file(const ModuleSpec& module, std::string_view folder) {
  // The user's copy may store the files in any letter case.
  const std::optional<std::filesystem::path> path = find_file_ignoring_case(std::filesystem::path(folder), module.file);
  if (!path) stop(std::string(module.file) + " is missing from " + std::string(folder));
  std::optional<ParsedImage> parsed = parse_pe(read_whole_file(path->native()));
  if (!parsed) stop("a game file isn't a 32-bit Windows program");
  rebase_image(*parsed, static_cast<uint32_t>(module.base));
  return LoadedModule{module_name_of(module.file), std::move(*parsed)};
}

}  // namespace recomp
