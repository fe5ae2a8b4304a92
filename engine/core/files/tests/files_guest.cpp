#include "engine/core/files/tests/files_guest.h"

#include <cstring>

#include "disc/testing/fixture_tools.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {

namespace rt = recomp::testing;
using H = FileHandleEntry;
using Crt = crt::api<crt::EngineCrt>;

std::string file_bytes(const std::filesystem::path& p) {
  const auto b = rt::read_file(p);
  return std::string(b.begin(), b.end());
}

FileGuest::FileGuest() {
  folder = served_folder();
  // (OS path): makes the folder as the platform layer does, an existing one included.
  stub_at(at::kCreateOsFolder, [this](CpuContext& g) {
    folders_made.push_back(text_at(arg(g, 1)));
    Crt::mkdir(g, arg(g, 1));
    ret(g);
  });
  // (handle) -> the C runtime's fflush of its stream.
  stub_at(at::kFlushFile, [](CpuContext& g) {
    const uint32_t entry = kFileHandleTable + H::kSize * arg(g, 1);
    g.eax = static_cast<uint32_t>(Crt::fflush(g, r32(g, entry + H::kObject)));
    ret(g);
  });
}

std::vector<int32_t> FileGuest::busy_handles() {
  std::vector<int32_t> out;
  for (int32_t h = 0; h < kFileHandleCount; ++h)
    if (object(h) != 0) out.push_back(h);
  return out;
}

std::pair<int32_t, int32_t> FileGuest::open_read(const std::string& name, int32_t own_reader, int32_t quiet) {
  const uint32_t handle = alloc(4);
  w32(c, handle, 0xEEEEEEEE);
  const auto n = call_c<int32_t>(at::kOpenFileForRead, text_of(name), handle, own_reader, quiet);
  return {n, static_cast<int32_t>(r32(c, handle))};
}

std::pair<int32_t, std::string> FileGuest::read(int32_t handle, int32_t n) {
  const uint32_t buffer = alloc(static_cast<uint32_t>(n) + 1);
  const auto got = call_c<int32_t>(at::kReadFromFile, buffer, n, handle);
  const uint32_t size = got > 0 ? static_cast<uint32_t>(got) : 0;
  return {got, std::string(reinterpret_cast<const char*>(guest_span(c, buffer, size)), size)};
}

int32_t FileGuest::write(int32_t handle, const std::string& bytes) {
  const uint32_t buffer = alloc(static_cast<uint32_t>(bytes.size()) + 1);
  std::memcpy(guest_span(c, buffer, bytes.size()), bytes.data(), bytes.size());
  return call_c<int32_t>(at::kWriteToFile, buffer, static_cast<int32_t>(bytes.size()), handle);
}

std::pair<int32_t, std::string> FileGuest::read_whole(const std::string& name, int32_t quiet) {
  const uint32_t out = alloc(4);
  w32(c, out, 0xEEEEEEEE);
  const auto n = call_c<int32_t>(at::kReadWholeFile, text_of(name), out, quiet);
  const uint32_t block = r32(c, out);
  if (block == 0 || n < 0) return {n, ""};
  return {n, std::string(reinterpret_cast<const char*>(guest_span(c, block, uint64_t(n) + 1)), size_t(n) + 1)};
}

void FileGuest::push_entry(uint32_t archive, uint32_t folder_record) {
  const uint32_t e = alloc(SearchPathEntry::kSize);
  w32(c, e + SearchPathEntry::kNext, r32(c, kSearchPathHead));
  w32(c, e + SearchPathEntry::kArchive, archive);
  w32(c, e + SearchPathEntry::kFolder, folder_record);
  w32(c, kSearchPathHead, e);
}

void FileGuest::add_folder(const std::string& base_path, const std::string& game_folder) {
  const uint32_t f = alloc(SearchFolder::kSize);
  std::memset(guest_span(c, f, SearchFolder::kSize), 0, SearchFolder::kSize);
  text(f + SearchFolder::kBasePath, base_path);
  text(f + SearchFolder::kGameFolder, game_folder);
  push_entry(0, f);
}

uint32_t FileGuest::add_archive(const std::string& os_path, uint32_t checksum) {
  using AR = ArchiveRecord;
  using AF = ArchiveFileRecord;
  const uint32_t reader = recomp::call_c<uint32_t, kOpenZipArchive>(c, text_of(os_path));
  if (reader == 0) return 0;
  const uint32_t global = alloc(ZipGlobalInfo::kSize);
  EXPECT_EQ((recomp::call_c<int32_t, kGetZipGlobalInfo>(c, reader, global)), zip::kOk);
  const uint32_t count = r32(c, global + ZipGlobalInfo::kEntryCount);
  const uint32_t archive = alloc(AR::kSize);
  std::memset(guest_span(c, archive, AR::kSize), 0, AR::kSize);
  text(archive + AR::kOsPath, os_path);
  w32(c, archive + AR::kReader, reader);
  w32(c, archive + AR::kChecksum, checksum);
  w32(c, archive + AR::kEntryCount, count);
  const uint32_t files = alloc(count * AF::kSize + 1);
  w32(c, archive + AR::kFiles, files);
  const uint32_t info = alloc(ZipEntryInfo::kSize), name = alloc(AF::kNameSize);
  recomp::call_c<int32_t, kGoToFirstZipEntry>(c, reader);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ((recomp::call_c<int32_t, kGetCurrentZipEntryInfo>(c, reader, info, name, AF::kNameSize, 0u, 0u, 0u, 0u)),
              zip::kOk);
    w8(c, name + AF::kNameSize - 1, 0);
    Crt::strlwr(c, name);
    const uint32_t record = files + i * AF::kSize;
    std::memset(guest_span(c, record, AF::kSize), 0, AF::kSize);
    Crt::strcpy(c, record + AF::kName, name);
    w32(c, record + AF::kUncompressedSize, r32(c, info + ZipEntryInfo::kUncompressedSize));
    std::memcpy(guest_span(c, record + AF::kReaderState, AF::kReaderStateSize), guest_span(c, reader, 128), 128);
    const uint32_t bucket =
        archive + AR::kBuckets + 4 * static_cast<uint32_t>(recomp::call_c<int32_t, kHashFileName>(c, name));
    w32(c, record + AF::kNextInBucket, r32(c, bucket));
    w32(c, bucket, record);
    recomp::call_c<int32_t, kGoToNextZipEntry>(c, reader);
  }
  push_entry(archive, 0);
  return archive;
}

void FileGuest::zip(const std::string& archive, const std::string& options, const std::string& names) {
  rt::must_run(folder, "zip -q " + options + " " + rt::quoted(archive) + " " + names);
}

}  // namespace recomp::engine::testing
