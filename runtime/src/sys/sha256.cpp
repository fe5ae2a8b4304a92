#include "runtime/src/sys/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "runtime/src/sys/hex.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context new_context() {
  Context ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) stop("SHA-256 isn't available");
  return ctx;
}

Sha256 finish(EVP_MD_CTX* ctx) {
  Sha256 out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx, out.data(), &length) != 1 || length != out.size()) stop("SHA-256 isn't available");
  return out;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

Sha256 sha256_digest(std::span<const uint8_t> bytes) {
  Context ctx = new_context();
  if (EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) stop("SHA-256 isn't available");
  return finish(ctx.get());
}

FileDigest sha256_file(const std::filesystem::path& path) {
  static constexpr size_t kChunk = 1 << 20;
  const FileDigest empty{0, sha256_digest({})};
  // Only regular files: a pipe or a device named like a module would block the check.
  Fd file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return empty;
  struct stat info {};
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return empty;
  Context ctx = new_context();
  std::vector<uint8_t> buffer(kChunk);
  uint64_t size = 0;
  for (;;) {
    const ssize_t n = read(file.fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return empty;
    }
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) stop("SHA-256 isn't available");
    size += static_cast<uint64_t>(n);
  }
  return FileDigest{size, finish(ctx.get())};
}

std::string sha256_hex(const Sha256& digest) {
  std::string out;
  append_lower_hex(digest, out);
  return out;
}

}  // namespace recomp
