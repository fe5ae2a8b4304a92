// The parsing core on host bytes: the end-record search's reach and windows, directory walks of
// Info-ZIP archives against zipinfo, and the local-header checks.
#include "engine/utilities/zip/zip_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "disc/testing/fixture_tools.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/zip/tests/zip_archives.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;

// A stream over bytes in memory, with the C runtime's rules: a seek before the start fails, one
// past the end succeeds and a read there delivers nothing.
class Bytes final : public zip::Source {
 public:
  explicit Bytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool seek(int32_t offset, int32_t origin) override {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? at_ : static_cast<int64_t>(bytes_.size());
    if (base + offset < 0) return false;
    at_ = base + offset;
    ++seeks;
    return true;
  }
  int64_t tell() override { return at_; }
  bool read(uint8_t* to, uint32_t n) override {
    const int64_t size = static_cast<int64_t>(bytes_.size());
    const int64_t got = std::clamp<int64_t>(size - at_, 0, n);
    if (got > 0) std::memcpy(to, bytes_.data() + at_, static_cast<size_t>(got));
    at_ += got;
    return got == n;
  }
  int seeks = 0;

 private:
  std::vector<uint8_t> bytes_;
  int64_t at_ = 0;
};

uint32_t find(std::vector<uint8_t> bytes) {
  Bytes s(std::move(bytes));
  std::vector<uint8_t> window(zip::kEndSearchWindow);
  return zip::find_end_record(s, window.data());
}

std::vector<uint8_t> with_signatures(size_t size, std::initializer_list<size_t> places) {
  std::vector<uint8_t> b(size, 0x50);  // 'P' everywhere: only a whole signature counts
  for (size_t at : places) std::memcpy(b.data() + at, "PK\x05\x06", 4);
  return b;
}

// The record is found wherever its signature starts within the last 65,535 bytes, across every
// 1,024-byte step of the windows, and nowhere before that.
TEST(ZipFormat, TheEndSearchReachesBackExactly65535Bytes) {
  const size_t size = 100000;
  for (size_t back : {4, 22, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 2047, 2048, 2051, 2052, 40000, 65534, 65535}) {
    EXPECT_EQ(find(with_signatures(size, {size - back})), size - back) << back << " bytes from the end";
  }
  for (size_t back : {65536, 65537, 70000}) EXPECT_EQ(find(with_signatures(size, {size - back})), 0u) << back;
}

TEST(ZipFormat, TheSignatureNearestTheEndWinsAndOffsetZeroIsNone) {
  EXPECT_EQ(find(with_signatures(5000, {100, 4000, 4500})), 4500u);
  EXPECT_EQ(find(with_signatures(5000, {3000, 3001 + 1024})), 4025u);
  EXPECT_EQ(find(with_signatures(3000, {0})), 0u);
  EXPECT_EQ(find(with_signatures(22, {0})), 0u);
  EXPECT_EQ(find(std::vector<uint8_t>(3, 0)), 0u);
}

struct HostArchive {
  Bytes source;
  zip::ArchiveState state{};
  int32_t opened = zip::kIoError;
  explicit HostArchive(const fs::path& file) : source(rt::read_file(file)) {
    std::vector<uint8_t> window(zip::kEndSearchWindow);
    const uint32_t at = zip::find_end_record(source, window.data());
    opened = zip::read_end_record(source, at, state);
  }
};

zip::Buffer host_buffer(std::vector<uint8_t>& bytes) {
  return {static_cast<uint32_t>(bytes.size()), [&bytes](uint32_t) { return bytes.data(); }};
}

std::string dos_stamp(const zip::EntryTime& t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04u%02u%02u.%02u%02u%02u", t.year, t.month + 1, t.day, t.hours, t.minutes, t.seconds);
  return s;
}

using InfoZip = InfoZipSuite;

TEST_F(InfoZip, TheDirectoryWalkReadsWhatZipinfoLists) {
  std::vector<std::string> names = kInfoZipArchives;
  names.push_back("bzip2.arc");
  for (const std::string& archive : names) {
    SCOPED_TRACE(archive);
    const auto expected = zipinfo_entries(at(archive));
    HostArchive a(at(archive));
    ASSERT_EQ(a.opened, zip::kOk);
    EXPECT_EQ(a.state.entry_count, expected.size());
    EXPECT_EQ(a.state.bytes_before, archive == "stub.arc" ? 1000u : 0u);
    std::vector<uint8_t> name(300);
    for (size_t i = 0; i < expected.size(); ++i) {
      const ToolEntry& e = expected[i];
      ASSERT_EQ(i == 0 ? zip::go_to_first_entry(a.source, a.state) : zip::go_to_next_entry(a.source, a.state),
                zip::kOk);
      EXPECT_EQ(a.state.index, i);
      EXPECT_EQ(a.state.valid, 1u);
      zip::EntryInfo info{};
      ASSERT_EQ(zip::read_directory_entry(a.source, a.state, &info, nullptr, host_buffer(name), {}, {}), zip::kOk);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), e.name);
      EXPECT_EQ(info.method, e.method) << e.name;
      EXPECT_EQ(info.crc, e.crc) << e.name;
      EXPECT_EQ(info.compressed_size, e.compressed) << e.name;
      EXPECT_EQ(info.uncompressed_size, e.uncompressed) << e.name;
      EXPECT_EQ(info.name_length, e.name_length) << e.name;
      EXPECT_EQ(info.extra_length, e.extra_length) << e.name;
      EXPECT_EQ(info.comment_length, e.comment_length) << e.name;
      EXPECT_EQ((info.flags & 8) != 0, e.data_descriptor) << e.name;
      EXPECT_EQ(dos_stamp(info.time), e.date) << e.name;
      EXPECT_EQ(a.state.info.crc, e.crc) << "the go-to step keeps the entry in the state";
      // The local header agrees with the directory (flag bit 3 waives the CRC and the sizes).
      zip::LocalHeader local;
      EXPECT_EQ(zip::check_local_header(a.source, a.state, local), e.method == 12 ? zip::kBadArchive : zip::kOk)
          << e.name;
      EXPECT_EQ(a.state.local_offset, e.local_offset) << e.name;
      EXPECT_EQ(local.extra_offset, e.local_offset + 30 + e.name_length) << e.name;
    }
    const uint32_t last = a.state.index;
    EXPECT_EQ(zip::go_to_next_entry(a.source, a.state), zip::kEndOfList);
    EXPECT_EQ(a.state.index, last);
    EXPECT_EQ(a.state.valid, 1u);
  }
}

// Each mismatch of the local header, and a later failed read overriding an earlier mismatch.
TEST_F(InfoZip, TheLocalHeaderChecks) {
  const auto original = rt::read_file(at("stored.arc"));
  const uint32_t local = record_places(original).local[0];
  const struct {
    const char* what;
    size_t offset;  // from the local header
    uint8_t value;
    bool truncate_after_name_length;
    int32_t expected;
  } cases[] = {
      {"as made", 0, 0, false, zip::kOk},
      {"signature", 0, 0x51, false, zip::kBadArchive},
      {"method", 8, 8, false, zip::kBadArchive},
      {"CRC", 14, 0x5a, false, zip::kBadArchive},
      {"compressed size", 18, 0x77, false, zip::kBadArchive},
      {"uncompressed size", 22, 0x77, false, zip::kBadArchive},
      {"name length", 26, 0x33, false, zip::kBadArchive},
      {"version, not compared", 4, 0x7f, false, zip::kOk},
      {"time, not compared", 10, 0x7f, false, zip::kOk},
      {"signature, then the file ends", 0, 0x51, true, zip::kIoError},
  };
  for (const auto& k : cases) {
    auto bytes = original;
    if (k.offset != 0 || k.value != 0) bytes[local + k.offset] = k.value;
    if (k.truncate_after_name_length) bytes.resize(local + 28);
    Bytes source(bytes);
    std::vector<uint8_t> window(zip::kEndSearchWindow);
    zip::ArchiveState state{};
    // The end record of the untouched bytes: the cut file has none.
    {
      Bytes whole(original);
      ASSERT_EQ(zip::read_end_record(whole, zip::find_end_record(whole, window.data()), state), zip::kOk);
      ASSERT_EQ(zip::go_to_first_entry(whole, state), zip::kOk);
    }
    zip::LocalHeader out;
    EXPECT_EQ(zip::check_local_header(source, state, out), k.expected) << k.what;
  }
}

TEST(ZipFormat, APlaceBeyondTheStreamsOffsetsIsAFailedSeek) {
  Bytes s(std::vector<uint8_t>(10));
  EngineGuest g;  // for trace_of
  std::string note = g.trace_of([&] {
    EXPECT_FALSE(zip::seek_to(s, uint64_t{std::numeric_limits<int32_t>::max()} + 1, "CheckZipLocalHeader"));
  });
  EXPECT_NE(note.find("CheckZipLocalHeader"), std::string::npos) << note;
  EXPECT_EQ(s.seeks, 0);
  EXPECT_TRUE(zip::seek_to(s, std::numeric_limits<int32_t>::max(), "CheckZipLocalHeader"));
}

TEST(ZipFormat, DosTimes) {
  // 2001-02-03 12:05:08: date (21 << 9 | 2 << 5 | 3), time (12 << 11 | 5 << 5 | 4).
  const zip::EntryTime t = zip::ConvertDosDateTime((21u << 9 | 2u << 5 | 3u) << 16 | (12u << 11 | 5u << 5 | 4u));
  EXPECT_EQ(dos_stamp(t), "20010203.120508");
  // Month 0 gives month -1; every field at its widest.
  const zip::EntryTime z = zip::ConvertDosDateTime(0);
  EXPECT_EQ(z.month, 0xFFFFFFFFu);
  EXPECT_EQ(z.year, 1980u);
  const zip::EntryTime m = zip::ConvertDosDateTime(0xFFFFFFFFu);
  EXPECT_EQ(m.year, 1980u + 127);
  EXPECT_EQ(m.month, 14u);
  EXPECT_EQ(m.day, 31u);
  EXPECT_EQ(m.hours, 31u);
  EXPECT_EQ(m.minutes, 63u);
  EXPECT_EQ(m.seconds, 62u);
}

}  // namespace
}  // namespace recomp::engine::testing
