#include "runtime/src/host/launcher/testing/fake_disc.h"

#include <gtest/gtest.h>

#include "disc/testing/fixture_tools.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

std::string q(const fs::path& path) { return recomp::testing::quoted(path); }

std::string generator() { return python() + " " + q(fs::path(RECOMP_LAUNCHER_TESTING_DIR) / "make_is6.py"); }

struct Entry {
  std::string name;
  std::vector<uint8_t> bytes;
  int volume;
};

void make_setup(const fs::path& out, const std::vector<Entry>& entries) {
  fs::create_directories(out / "src");
  std::string command = generator() + " " + q(out);
  for (size_t i = 0; i < entries.size(); ++i) {
    const fs::path file = out / "src" / std::to_string(i);
    write_file(file, entries[i].bytes);
    command += " " + q(entries[i].name + "=" + file.string() + "@" + std::to_string(entries[i].volume));
  }
  must_run(out, command);
  fs::remove_all(out / "src");
}

std::vector<uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<uint8_t> cd_file_bytes(const std::string& name) {
  if (name == "PAK0.PK3") return seeded_bytes(1536 * 1024 + 77, 7);
  if (name == "AUTOEXEC.CFG") return text_bytes("exec cd.cfg\n");
  if (name == "DEFAULT.CFG") return text_bytes("bind w +forward\n");
  uint32_t seed = 0;
  for (char c : name) seed = seed * 31 + static_cast<uint8_t>(c);
  return seeded_bytes(3000, seed);  // "<LANG>/PAK1.PK3"
}

fs::path make_fake_cd(const fs::path& work, const FakeCdOptions& options, const std::string& name) {
  const fs::path cd = work / name;
  const fs::path install = cd / "INSTALL";
  std::vector<Entry> entries;
  for (int i = 0; i < options.engine_decoys; ++i) entries.push_back({"VORN2.EXE", module_bytes(Build::old, 0), 1});
  entries.push_back({"vorn2.exe", module_bytes(options.build, 0), options.engine_in_volume2 ? 2 : 1});
  entries.push_back({"gamex86.dll", module_bytes(options.build, 1), 1});
  entries.push_back({"cgamex86.dll", module_bytes(options.build, 2), 1});
  entries.push_back({"MSS32.DLL", seeded_bytes(700, 31), 1});
  entries.push_back({"mp3dec.asi", seeded_bytes(500, 32), 2});
  entries.push_back({"Mssfast.m3d", seeded_bytes(300, 33), 1});
  entries.push_back({"readme.txt", text_bytes("not copied\n"), 2});
  make_setup(work / (name + "-setup"), entries);
  fs::create_directories(install / "VORN");
  fs::copy_file(work / (name + "-setup") / "data1.hdr", install / "DATA1.HDR");
  fs::copy_file(work / (name + "-setup") / "data1.cab", install / "DATA1.CAB");
  fs::copy_file(work / (name + "-setup") / "data2.cab", install / "DATA2.CAB");
  fs::remove_all(work / (name + "-setup"));
  write_file(install / "VORN" / "PAK0.PK3", cd_file_bytes("PAK0.PK3"));
  if (options.autoexec) write_file(install / "VORN" / "AUTOEXEC.CFG", cd_file_bytes("AUTOEXEC.CFG"));
  write_file(install / "VORN" / "DEFAULT.CFG", cd_file_bytes("DEFAULT.CFG"));
  for (const std::string& language : options.languages) {
    fs::create_directories(install / "VORN" / language);
    write_file(install / "VORN" / language / "PAK1.PK3", cd_file_bytes(language + "/PAK1.PK3"));
  }
  return cd;
}

fs::path make_iso(const fs::path& folder, const fs::path& iso) {
  must_run(iso.parent_path(), "genisoimage -quiet -V GAME -o " + q(iso) + " " + q(folder));
  return iso;
}

fs::path make_raw_image(const fs::path& iso, const std::string& stem) {
  const fs::path folder = iso.parent_path();
  must_run(folder, python() + " " + q(source_file("disc/tests/raw_sectors.py")) + " " + q(iso) + " " +
                       q(stem + ".bin") + " mode1");
  write_file(folder / (stem + ".cue"),
             "FILE \"" + stem + ".bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  return folder / (stem + ".cue");
}

std::vector<uint8_t> patch_pak2() { return seeded_bytes(40000, 88); }
std::vector<uint8_t> patch_autoexec() { return text_bytes("exec patch.cfg\n"); }

fs::path make_fake_patch(const fs::path& work, PatchShape shape, const FakePatchOptions& options) {
  const fs::path setup = work / "patch-setup";
  fs::remove_all(setup);
  std::vector<Entry> entries = {{"vorn2.exe", module_bytes(options.build, 0), 1},
                                {"gamex86.dll", module_bytes(options.build, 1), 1},
                                {"cgamex86.dll", module_bytes(options.build, 2), 1},
                                {"pak2.pk3", patch_pak2(), 1}};
  if (options.autoexec) entries.push_back({"autoexec.cfg", patch_autoexec(), 1});
  make_setup(setup, entries);
  if (shape == PatchShape::folder || shape == PatchShape::header) {
    fs::path folder = work / "patch";
    fs::path inner = folder;
    for (int i = 0; i < options.folder_depth; ++i) inner /= "level" + std::to_string(i);
    fs::create_directories(inner);
    fs::copy_file(setup / "data1.hdr", inner / "data1.hdr");
    fs::copy_file(setup / "data1.cab", inner / "data1.cab");
    return shape == PatchShape::folder ? folder : inner / "data1.hdr";
  }
  must_run(setup, "gcab -c -z setup.cab data1.hdr data1.cab");
  std::vector<uint8_t> exe = seeded_bytes(4096, 5);
  exe[0] = 'M';
  exe[1] = 'Z';
  const std::vector<uint8_t> cab = read_file(setup / "setup.cab");
  exe.insert(exe.end(), cab.begin(), cab.end());
  write_file(work / "setup.exe", exe);
  if (shape == PatchShape::setup_exe) return work / "setup.exe";
  must_run(work, "zip -q zrq2uk102.zip setup.exe");
  return work / "zrq2uk102.zip";
}

std::vector<fs::path> make_fake_patches(const fs::path& work) {
  std::vector<fs::path> shapes;
  shapes.push_back(make_fake_patch(work, PatchShape::folder));
  shapes.push_back(shapes.back() / "level0" / "level1" / "data1.hdr");
  must_run(work / "patch-setup", "gcab -c -z setup.cab data1.hdr data1.cab");
  std::vector<uint8_t> exe = seeded_bytes(4096, 5);
  exe[0] = 'M';
  exe[1] = 'Z';
  const std::vector<uint8_t> cab = read_file(work / "patch-setup" / "setup.cab");
  exe.insert(exe.end(), cab.begin(), cab.end());
  write_file(work / "setup.exe", exe);
  shapes.push_back(work / "setup.exe");
  must_run(work, "zip -q zrq2uk102.zip setup.exe");
  shapes.push_back(work / "zrq2uk102.zip");
  return shapes;
}

fs::path make_game_disc(const fs::path& work, const std::vector<std::string>& prefixes, Build build,
                        bool all_modules) {
  const fs::path tree = work / "game-disc";
  for (const std::string& prefix : prefixes) {
    const std::string_view upper[3] = {"VORN2.EXE", "VORN/GAMEX86.DLL", "VORN/CGAMEX86.DLL"};
    for (size_t i = 0; i < 3; ++i) {
      if (!all_modules && i == 2) continue;
      const fs::path file = tree / (prefix + std::string(upper[i]));
      fs::create_directories(file.parent_path());
      write_file(file, module_bytes(build, i));
    }
  }
  fs::create_directories(tree);
  write_file(tree / "README.TXT", std::string_view("the game\n"));
  return make_iso(tree, work / "game.iso");
}

}  // namespace recomp::testing
