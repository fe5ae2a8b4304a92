#include "disc/src/disc_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "disc/src/text.h"

namespace recomp {
namespace {

// The final component of a path as bytes (trailing "/" ignored).
std::string_view final_component(std::string_view s) {
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  const size_t slash = s.rfind('/');
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

bool stat_follow(const fs::path& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// Reads exactly into.size() bytes at offset; a file that ends first gives the short-read text.
Result<void> pread_exact(int fd, std::span<uint8_t> into, uint64_t offset) {
  size_t done = 0;
  while (done < into.size()) {
    if (offset + done > static_cast<uint64_t>(INT64_MAX)) return fail(os_error_text(EINVAL));
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (n == 0) return fail(std::string(kShortRead));
    done += static_cast<size_t>(n);
  }
  return {};
}

struct Layout {
  uint64_t sector_size;
  uint64_t user_offset;
};
constexpr Layout kLayouts[] = {{2048, 0}, {2352, 16}, {2352, 24}, {2336, 8}};

// Splits text into lines at "\n", dropping a "\r" before it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::vector<std::string_view> components(std::string_view p) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < p.size()) {
    const size_t j = p.find('/', i);
    const std::string_view c = p.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    if (!c.empty() && c != ".") out.push_back(c);
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) {
  const bool ra = !a.empty() && a[0] == '/', rb = !b.empty() && b[0] == '/';
  return ra == rb && components(a) == components(b);
}

std::string decode_mount_field(std::string_view field) {
  const auto oct = [](char c) { return c >= '0' && c <= '7'; };
  std::string bytes;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && oct(field[i + 1]) && oct(field[i + 2]) && oct(field[i + 3])) {
      const int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (v <= 255) {
        bytes += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    bytes += field[i];
  }
  return lossy_utf8(bytes);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A cue sheet's text, or "" when it can't be read; never blocks on a FIFO, never reads above 64 MiB.
std::string read_sheet(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxWholeRead) {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.clear();
        break;
      }
      if (n == 0 || text.size() + static_cast<size_t>(n) > kMaxWholeRead) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

fs::path data_file_for(const fs::path& path) {
  const auto ext = path_extension(path);
  const std::string lower = ext ? ascii_lower(*ext) : std::string();
  if (ext && lower == "cue") {
    const std::string text = lossy_utf8(read_sheet(path));
    for (std::string_view raw : split_lines(text)) {
      const std::string line = trim(raw);
      if (line.compare(0, 4, "FILE") != 0) continue;
      const size_t q = line.find('"', 4);
      if (q == std::string::npos) continue;
      const size_t end = line.find('"', q + 1);
      const std::string name = line.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
      return path.parent_path() / name;
    }
    return with_extension(path, "bin");
  }
  if (ext && lower == "ccd") return with_extension(path, "img");
  return path;
}

}  // namespace

std::optional<std::string> path_extension(const fs::path& path) {
  const std::string_view name = final_component(path.native());
  if (name == "." || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

fs::path with_extension(const fs::path& path, std::string_view ext) {
  std::string s = path.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (path_extension(s)) s.erase(s.rfind('.'));
  return fs::path(s + "." + std::string(ext));
}

bool is_disc_source(const fs::path& path) {
  struct stat st;
  // ASCII lower-casing: no other character lower-cases into these six extensions.
  if (const auto ext = path_extension(path)) {
    const std::string lower = ascii_lower(*ext);
    static constexpr std::string_view kImageExtensions[] = {"iso", "bin", "img", "mdf", "cue", "ccd"};
    if (lower.size() == 3 && std::find(std::begin(kImageExtensions), std::end(kImageExtensions), lower) !=
                                 std::end(kImageExtensions)) {
      if (stat_follow(path, st) && S_ISREG(st.st_mode)) return true;
    }
  }
  return stat_follow(path, st) && S_ISBLK(st.st_mode);
}

std::optional<std::string> mount_device_for(const fs::path& canonical_folder, std::string_view mounts) {
  for (std::string_view line : split_lines(mounts)) {
    size_t blank = 0;
    while (blank < line.size() && !is_blank(line[blank])) ++blank;
    if (blank == line.size()) continue;
    const std::string_view device = line.substr(0, blank);
    size_t end = blank + 1;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string point = decode_mount_field(line.substr(blank + 1, end - blank - 1));
    if (!same_path(point, canonical_folder.native())) continue;
    if (device.substr(0, 5) != "/dev/") continue;
    return std::string(device);
  }
  return std::nullopt;
}

std::optional<fs::path> disc_device_in_mounts(const fs::path& folder, std::string_view mounts) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  const auto device = mount_device_for(canonical, mounts);
  if (!device) return std::nullopt;
  struct stat st;
  if (!stat_follow(*device, st) || !S_ISBLK(st.st_mode)) return std::nullopt;
  if (!open_disc_image(*device)) return std::nullopt;
  return fs::path(*device);
}

std::optional<fs::path> disc_device_at(const fs::path& folder) {
  // The mount table is small; a bounded read is plenty.
  const int fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > kMaxWholeRead) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return disc_device_in_mounts(folder, text);
}

bool folder_is_writable(const fs::path& folder) {
  // A new, unique name: never truncates or follows anything already there.
  std::random_device rd;
  for (int attempt = 0; attempt < 32; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
    const fs::path probe = folder / (std::string(".recomp-write-test-") + suffix);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  return false;
}

std::optional<fs::path> find_disc_image_in(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> kept;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path p = it->path();
    if (is_disc_source(p) && open_disc_image(p)) kept.push_back(p);
  }
  std::sort(kept.begin(), kept.end());
  for (const char* want : {"cue", "ccd"}) {
    for (const auto& p : kept) {
      const auto ext = path_extension(p);
      if (ext && equals_ignoring_ascii_case(*ext, want)) return p;
    }
  }
  if (kept.size() == 1) return kept[0];
  return std::nullopt;
}

DiscImage::DiscImage(DiscImage&& other) noexcept
    : sector_size_(other.sector_size_), user_offset_(other.user_offset_), fd_(std::exchange(other.fd_, -1)) {}

DiscImage& DiscImage::operator=(DiscImage&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    sector_size_ = other.sector_size_;
    user_offset_ = other.user_offset_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DiscImage::~DiscImage() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> DiscImage::read_sector(uint64_t sector, std::span<uint8_t, 2048> into) const {
  uint64_t at;
  if (__builtin_mul_overflow(sector, sector_size_, &at) || __builtin_add_overflow(at, user_offset_, &at))
    return fail(os_error_text(EINVAL));
  return pread_exact(fd_, into, at);
}

Result<DiscImage> open_disc_image(const fs::path& path) {
  const fs::path data = data_file_for(path);
  // Non-blocking so that a FIFO named by a sheet can't hang the open.
  const int fd = ::open(data.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(display_path(data) + " can't be opened: " + os_error_text(errno));
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } guard{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)))
    return fail(display_path(data) + " isn't a CD image this can read");
  std::vector<uint8_t> sector(2352);
  for (const Layout& l : kLayouts) {
    const std::span<uint8_t> s(sector.data(), l.sector_size);
    if (!pread_exact(fd, s, 16 * l.sector_size)) continue;
    if (std::memcmp(s.data() + l.user_offset + 1, "CD001", 5) == 0) {
      guard.fd = -1;
      return DiscImage(l.sector_size, l.user_offset, fd);
    }
  }
  return fail(display_path(data) + " isn't a CD image this can read");
}

Result<std::vector<uint8_t>> read_user_data(const DiscImage& image, uint64_t first_sector, uint64_t count) {
  std::vector<uint8_t> out;
  std::array<uint8_t, 2048> sector;
  for (uint64_t k = first_sector; out.size() < count; ++k) {
    if (auto r = image.read_sector(k, sector); !r) return r.failure();
    const uint64_t take = std::min<uint64_t>(2048, count - out.size());
    out.insert(out.end(), sector.begin(), sector.begin() + static_cast<ptrdiff_t>(take));
  }
  return out;
}

std::pair<uint64_t, uint64_t> dir_record_extent(std::span<const uint8_t> record) {
  const auto le32 = [&](size_t at) {
    return uint64_t{record[at]} | uint64_t{record[at + 1]} << 8 | uint64_t{record[at + 2]} << 16 |
           uint64_t{record[at + 3]} << 24;
  };
  return {le32(2) + record[1], le32(10)};
}

std::vector<IsoFile> read_iso_root(const DiscImage& image) {
  IsoListing listing;
  auto pvd = read_user_data(image, 16, 2048);
  if (!pvd) return {};
  const auto [first, size] = dir_record_extent(std::span<const uint8_t>(pvd->data() + 156, 34));
  walk_iso_directory(image, first, size, "", 0, listing);
  return std::move(listing.files);
}

void walk_iso_directory(const DiscImage& image, uint64_t first_sector, uint64_t size, const std::string& prefix,
                        unsigned depth, IsoListing& listing) {
  // A real disc never meets these limits; a crafted one can't make the walk endless or huge.
  if (size > kIsoMaxFolderBytes) return;
  if (!listing.folders_seen.insert(first_sector).second) return;
  auto data = read_user_data(image, first_sector, size);
  if (!data || data->size() < 34) return;
  const std::vector<uint8_t>& d = *data;
  uint64_t pos = 0;
  while (pos + 34 <= d.size()) {
    const uint64_t len = d[pos];
    if (len == 0) {
      pos = (pos / 2048 + 1) * 2048;
      continue;
    }
    const uint64_t usable = std::min<uint64_t>(pos + len, d.size()) - pos;
    const uint64_t id_len = d[pos + 32];
    const bool self_or_parent = id_len == 1 && (d[pos + 33] == 0 || d[pos + 33] == 1);
    if (usable >= 34 && usable >= 33 + id_len && !self_or_parent) {
      std::string_view raw(reinterpret_cast<const char*>(d.data() + pos + 33), id_len);
      raw = raw.substr(0, raw.find(';'));
      while (!raw.empty() && raw.back() == '.') raw.remove_suffix(1);
      // A name holding a separator or a NUL byte could name something else on the host.
      if (!raw.empty() && raw != ".." && raw.find_first_of(std::string_view("/:\\\0", 4)) == std::string_view::npos) {
        const std::string name = latin1_to_utf8(raw);
        const auto [first, fsize] = dir_record_extent(std::span<const uint8_t>(d.data() + pos, 34));
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (d[pos + 25] & 0x02) {
          if (depth < 16) walk_iso_directory(image, first, fsize, path, depth + 1, listing);
        } else {
          if (listing.files.size() >= kIsoMaxFiles) return;
          listing.files.push_back(IsoFile{std::move(path), first, fsize});
        }
      }
    }
    pos += len;
  }
}

Result<std::vector<uint8_t>> read_iso_file(const DiscImage& image, const IsoFile& file) {
  if (file.size > kMaxWholeRead) return fail(os_error_text(EFBIG));
  return read_user_data(image, file.first_sector, file.size);
}

Result<size_t> IsoFileReader::read(std::span<uint8_t> buffer) {
  if (position_ >= file_.size) return size_t{0};
  const uint64_t sector = file_.first_sector + position_ / 2048;
  const uint64_t offset = position_ % 2048;
  const uint64_t count = std::min<uint64_t>({2048 - offset, buffer.size(), file_.size - position_});
  std::array<uint8_t, 2048> data;
  if (auto r = image_.read_sector(sector, data); !r) return r.failure();
  std::memcpy(buffer.data(), data.data() + offset, count);
  position_ += count;
  return static_cast<size_t>(count);
}

IsoFileReader open_iso_file(DiscImage image, const IsoFile& file) { return IsoFileReader(file, std::move(image)); }

}  // namespace recomp
