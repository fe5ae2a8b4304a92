// Test-only command-line front end over the readers, for timing against other unpackers.
// Outputs go to fixed names (out/0, out/1, ...): no archive chooses where anything is written.
//   extract_tool zip ARCHIVE NAME OUTFILE | cab FILE OUTDIR | is6 HEADER CABINET OUTDIR | iso IMAGE DEST
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc/src/unpack.h"
#include "runtime/src/host/installshield6/installshield6.h"
#include "runtime/src/host/mscab/cabinet.h"
#include "runtime/src/host/unzip/zip.h"

namespace {

std::vector<uint8_t> slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spill(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "zip" && argc == 5) {
    auto r = recomp::zip_extract(slurp(argv[2]), argv[3], uint64_t{1} << 32);
    if (!r) return failed(r.message());
    if (!r->has_value()) return failed("not found");
    spill(argv[4], **r);
    return 0;
  }
  if (mode == "cab" && argc == 4) {
    const auto outcome = recomp::read_cabinet(slurp(argv[2]));
    if (outcome.kind != recomp::CabinetOutcome::Kind::Files) return failed(outcome.message);
    std::filesystem::create_directories(argv[3]);
    for (size_t i = 0; i < outcome.files.size(); ++i) spill(std::filesystem::path(argv[3]) / std::to_string(i), outcome.files[i].bytes);
    return 0;
  }
  if (mode == "is6" && argc == 5) {
    auto setup = recomp::parse_installshield6(slurp(argv[2]));
    if (!setup) return failed(setup.message());
    const auto cabinet = slurp(argv[3]);
    std::filesystem::create_directories(argv[4]);
    for (size_t i = 0; i < setup->files.size(); ++i) {
      auto bytes = recomp::extract_installshield6_file(setup->files[i], cabinet);
      if (!bytes) return failed(bytes.message());
      spill(std::filesystem::path(argv[4]) / std::to_string(i), *bytes);
    }
    return 0;
  }
  if (mode == "iso" && argc == 4) {
    auto r = recomp::unpack_disc_image_into(argv[2], argv[3], nullptr);
    return r ? 0 : failed(r.message());
  }
  return failed("usage: extract_tool zip ARCHIVE NAME OUT | cab FILE OUTDIR | is6 HEADER CABINET OUTDIR | iso IMAGE DEST");
}
