#pragma once
// Disc sources (image files, block devices, mounted folders) and the ISO 9660 tree of an image.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disc/src/result.h"

namespace recomp {

namespace fs = std::filesystem;

// The text after the last "." of the final component; none for ".name", "." and "..".
std::optional<std::string> path_extension(const fs::path& path);
// The path with its extension set to ext: replaced when it has one, added otherwise.
fs::path with_extension(const fs::path& path, std::string_view ext);

// An image file (iso, bin, img, mdf, cue, ccd) or a block device.
bool is_disc_source(const fs::path& path);
// The block device holding a readable disc mounted on folder, from /proc/self/mounts.
std::optional<fs::path> disc_device_at(const fs::path& folder);
// The same over a given mount table.
std::optional<fs::path> disc_device_in_mounts(const fs::path& folder, std::string_view mounts);
// The device of the mount table line that decides for this canonical folder, before any check.
std::optional<std::string> mount_device_for(const fs::path& canonical_folder, std::string_view mounts);
// Whether a new file can be created in folder.
bool folder_is_writable(const fs::path& folder);
// The image to use among the folder's entries: a .cue, else a .ccd, else the only one.
std::optional<fs::path> find_disc_image_in(const fs::path& folder);

// An opened image or device; owns its descriptor.
class DiscImage {
 public:
  DiscImage(uint64_t sector_size, uint64_t user_offset, int fd)
      : sector_size_(sector_size), user_offset_(user_offset), fd_(fd) {}
  DiscImage(DiscImage&& other) noexcept;
  DiscImage& operator=(DiscImage&& other) noexcept;
  DiscImage(const DiscImage&) = delete;
  DiscImage& operator=(const DiscImage&) = delete;
  ~DiscImage();

  uint64_t sector_size() const { return sector_size_; }
  uint64_t user_offset() const { return user_offset_; }
  int fd() const { return fd_; }

  // The 2048 user bytes of one sector, read with pread; a short file gives the short-read text.
  Result<void> read_sector(uint64_t sector, std::span<uint8_t, 2048> into) const;

 private:
  uint64_t sector_size_;
  uint64_t user_offset_;
  int fd_;
};

// Resolves a .cue or .ccd sheet to its data file and finds the sector layout.
Result<DiscImage> open_disc_image(const fs::path& path);

// User bytes of consecutive sectors; errors are system error texts.
Result<std::vector<uint8_t>> read_user_data(const DiscImage& image, uint64_t first_sector, uint64_t count);

struct IsoFile {
  std::string path;  // folders and name joined by "/", no leading "/"
  uint64_t first_sector = 0;
  uint64_t size = 0;
};

// What one listing remembers while it walks.
struct IsoListing {
  std::vector<IsoFile> files;
  std::set<uint64_t> folders_seen;  // first sectors of the folders walked
};

inline constexpr size_t kIsoMaxFiles = 100000;
inline constexpr uint64_t kIsoMaxFolderBytes = 16u << 20;
inline constexpr uint64_t kMaxWholeRead = 67108864;

// Every file of the disc in directory order; an unreadable root gives an empty list.
std::vector<IsoFile> read_iso_root(const DiscImage& image);
void walk_iso_directory(const DiscImage& image, uint64_t first_sector, uint64_t size, const std::string& prefix,
                        unsigned depth, IsoListing& listing);
// First sector (extent + extended attribute length) and size of a directory record.
std::pair<uint64_t, uint64_t> dir_record_extent(std::span<const uint8_t> record);

// The whole of one file; above 64 MiB the system's "File too large" error.
Result<std::vector<uint8_t>> read_iso_file(const DiscImage& image, const IsoFile& file);

class IsoFileReader {
 public:
  IsoFileReader(IsoFile file, DiscImage image) : file_(std::move(file)), image_(std::move(image)) {}
  // At most one sector per call; 0 at the end of the file.
  Result<size_t> read(std::span<uint8_t> buffer);
  const IsoFile& file() const { return file_; }
  // Gives the image back once the file is done.
  DiscImage release() && { return std::move(image_); }

 private:
  IsoFile file_;
  DiscImage image_;
  uint64_t position_ = 0;
};

IsoFileReader open_iso_file(DiscImage image, const IsoFile& file);

}  // namespace recomp
