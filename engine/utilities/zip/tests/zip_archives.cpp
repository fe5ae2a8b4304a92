#include "engine/utilities/zip/tests/zip_archives.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "disc/testing/fixture_tools.h"

namespace recomp::engine::testing {

namespace rt = recomp::testing;

namespace {

// unzip and zipinfo answer 1 for the warning about bytes in front of an archive.
std::string run_for_output(const fs::path& folder, const std::string& command) {
  const fs::path out = folder / ".tool-output";
  rt::must_run(folder, "( " + command + " > " + rt::quoted(out) + " ) || [ $? -eq 1 ]");
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  fs::remove(out);
  return s.str();
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The value after the field's label: "  label:   value".
bool field(const std::string& line, const std::string& label, std::string& value) {
  const std::string t = trimmed(line);
  if (t.rfind(label + ":", 0) != 0) return false;
  value = trimmed(t.substr(label.size() + 1));
  return true;
}

uint32_t leading_number(const std::string& s, int base = 10) {
  return static_cast<uint32_t>(std::stoul(s, nullptr, base));
}

}  // namespace

void make_info_zip_archives(const fs::path& folder) {
  const fs::path tree = folder / "tree";
  for (const char* sub : {"maps", "sound"}) fs::create_directories(tree / sub);
  rt::write_file(tree / "readme.txt", std::string_view("a short text\n"));
  rt::write_file(tree / "empty.dat", std::string_view(""));
  rt::write_file(tree / "maps/level1.txt", rt::seeded_bytes(20000, 1, true));
  rt::write_file(tree / "maps/noise.bin", rt::seeded_bytes(150000, 2));  // random: above 64 KiB compressed
  rt::write_file(tree / "sound/talk.txt", rt::seeded_bytes(70000, 3, true));
  rt::write_file(folder / "stub.bin", rt::seeded_bytes(1000, 5));
  // Stamps of even seconds, so that the DOS time and the extended stamp zipinfo may show agree.
  const std::string stamps =
      "touch -d '1999-12-31 23:59:58' readme.txt && touch -d '2001-02-03 12:05:08' empty.dat maps/level1.txt && "
      "touch -d '2037-06-15 01:02:04' maps/noise.bin && touch -d '1980-01-01 00:00:00' sound/talk.txt";
  const std::string z = "TZ=UTC zip -q ";
  rt::must_run(tree, "export TZ=UTC; " + stamps);
  rt::must_run(tree, z + "-0 ../stored.arc readme.txt empty.dat maps/level1.txt sound/talk.txt");
  rt::must_run(tree, z + "-9 -r -D ../deflated.arc readme.txt empty.dat maps sound");
  rt::must_run(tree, z + "-9 ../commented.arc readme.txt maps/level1.txt");
  rt::must_run(tree, "echo 'the archive comment' | " + z + "-z ../commented.arc");
  rt::must_run(tree, "seq 1 20000 | " + z + "-fz- - - | cat > ../streamed.arc");
  rt::must_run(tree, z + "-Z bzip2 ../bzip2.arc maps/level1.txt && " + z + "-0 ../bzip2.arc readme.txt");
  rt::must_run(folder, "cat stub.bin deflated.arc > stub.arc && cp stub.arc stub_adjusted.arc && "
                       "zip -q -A stub_adjusted.arc");
}

void make_large_archive(const fs::path& folder, const std::string& name, size_t size) {
  fs::create_directories(folder / "large");
  rt::write_file(folder / "large" / "big.txt", rt::seeded_bytes(size, 4, true));
  rt::must_run(folder, "zip -q -9 " + rt::quoted(name) + " large/big.txt");
}

void run_python(const fs::path& folder, const std::string& script) {
  rt::write_file(folder / "make.py", "import zipfile, struct, os\n" + script);
  rt::must_run(folder, rt::python() + " make.py");
}

std::vector<ToolEntry> zipinfo_entries(const fs::path& archive) {
  const fs::path folder = archive.parent_path();
  std::vector<ToolEntry> out;
  std::istringstream verbose(run_for_output(folder, "TZ=UTC zipinfo -v " + rt::quoted(archive) + " 2>/dev/null"));
  std::string line, v;
  bool want_name = false;
  while (std::getline(verbose, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      out.emplace_back();
      want_name = true;
      continue;
    }
    if (out.empty()) continue;
    ToolEntry& e = out.back();
    if (want_name) {
      if (trimmed(line).empty() || line.find("---") != std::string::npos) continue;
      e.name = trimmed(line);
      want_name = false;
    } else if (field(line, "offset of local header from start of archive", v)) {
      e.local_offset = leading_number(v);
    } else if (field(line, "compression method", v)) {
      e.method = v == "none (stored)" ? 0 : v == "deflated" ? 8 : v == "bzipped" ? 12 : 999;
    } else if (field(line, "extended local header", v)) {
      e.data_descriptor = v == "yes";
    } else if (field(line, "32-bit CRC value (hex)", v)) {
      e.crc = leading_number(v, 16);
    } else if (field(line, "compressed size", v)) {
      e.compressed = leading_number(v);
    } else if (field(line, "uncompressed size", v)) {
      e.uncompressed = leading_number(v);
    } else if (field(line, "length of filename", v)) {
      e.name_length = leading_number(v);
    } else if (field(line, "length of extra field", v)) {
      e.extra_length = leading_number(v);
    } else if (field(line, "length of file comment", v)) {
      e.comment_length = leading_number(v);
    }
  }
  // zipinfo -T: permissions, version, system, size, type, method, yyyymmdd.hhmmss, name.
  std::istringstream listing(run_for_output(folder, "TZ=UTC zipinfo -T " + rt::quoted(archive) + " 2>/dev/null"));
  size_t k = 0;
  while (std::getline(listing, line)) {
    std::istringstream words(line);
    std::string w[8];
    for (auto& x : w) words >> x;
    if (w[6].size() != 15 || w[6][8] != '.' || k >= out.size()) continue;
    out[k++].date = w[6];
  }
  EXPECT_EQ(k, out.size()) << "zipinfo -T lists every entry of " << archive;
  return out;
}

std::string unzip_bytes(const fs::path& archive, const std::string& name) {
  return run_for_output(archive.parent_path(),
                        "unzip -p " + rt::quoted(archive) + " " + rt::quoted(name) + " 2>/dev/null");
}

uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes.at(at)} | uint32_t{bytes.at(at + 1)} << 8 | uint32_t{bytes.at(at + 2)} << 16 |
         uint32_t{bytes.at(at + 3)} << 24;
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

RecordPlaces record_places(const std::vector<uint8_t>& bytes, uint32_t bytes_before) {
  RecordPlaces p;
  size_t end = bytes.size() >= 22 ? bytes.size() - 22 : 0;
  while (end > 0 && get_u32(bytes, end) != 0x06054b50) --end;
  const uint32_t count = bytes.at(end + 10) | uint32_t{bytes.at(end + 11)} << 8;
  size_t at = get_u32(bytes, end + 16) + size_t{bytes_before};
  for (uint32_t i = 0; i < count; ++i) {
    p.directory.push_back(static_cast<uint32_t>(at));
    p.local.push_back(get_u32(bytes, at + 42) + bytes_before);
    auto u16 = [&](size_t k) { return size_t{bytes.at(at + k)} | size_t{bytes.at(at + k + 1)} << 8; };
    at += 46 + u16(28) + u16(30) + u16(32);
  }
  return p;
}

}  // namespace recomp::engine::testing
