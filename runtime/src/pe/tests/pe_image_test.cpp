#include "runtime/src/pe/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "runtime/testing/fixture_game.h"

namespace recomp {
namespace {

using testing::read_fixture_file;
using testing::read_fixture_text;

uint32_t word_at(const std::vector<uint8_t>& bytes, uint64_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}
void put32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t v) { std::memcpy(bytes.data() + offset, &v, 4); }
void put16(std::vector<uint8_t>& bytes, uint64_t offset, uint16_t v) { std::memcpy(bytes.data() + offset, &v, 2); }

// ---- what objdump reads from the same files ----

struct Listing {
  uint32_t image_base = 0, entry_rva = 0, image_size = 0, file_alignment = 0;
  bool is_dll = false;
  std::vector<SectionRecord> sections;
  std::vector<ImageExport> exports;  // forwarders left out, as the reader must
  std::vector<ImageImport> imports;
  std::vector<uint32_t> relocations;
};

uint32_t hex(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

Listing read_listing(const std::string& name) {
  Listing l;
  std::istringstream in(read_fixture_text("listings/" + name + ".txt"));
  std::string line;
  enum { None, Imports, Exports, Names, Relocs, Sections } part = None;
  std::string dll;
  uint32_t first_thunk = 0, m = 0, ordinal_base = 1;
  std::map<uint32_t, std::pair<uint32_t, bool>> functions;  // index -> rva, forwarder
  std::map<uint32_t, std::string> names;
  SectionRecord pending{};
  bool pending_section = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string w0, w1, w2, w3, w4;
    words >> w0 >> w1 >> w2 >> w3 >> w4;
    if (w0 == "Characteristics") l.is_dll = hex(w1) & 0x2000;
    if (w0 == "ImageBase") l.image_base = hex(w1);
    if (w0 == "AddressOfEntryPoint") l.entry_rva = hex(w1);
    if (w0 == "SizeOfImage") l.image_size = hex(w1);
    if (w0 == "FileAlignment") l.file_alignment = hex(w1);
    if (line.starts_with("The Import Tables")) part = Imports;
    if (line.starts_with("The Export Tables")) part = Exports;
    if (line.starts_with("[Ordinal/Name Pointer]")) part = Names;
    if (line.starts_with("PE File Base Relocations")) part = Relocs;
    if (line.starts_with("Sections:")) part = Sections;
    if (w0 == "Ordinal" && w1 == "Base") ordinal_base = std::stoul(w2);
    switch (part) {
      case Imports:
        if (line.size() > 1 && line[0] == ' ' && !w4.empty() && w0 != "vma:" && std::isxdigit(w0[0]) &&
            w1.size() == 8) {
          std::istringstream fields(line);
          std::string f[6];
          for (auto& s : f) fields >> s;
          first_thunk = hex(f[5]);
          m = 0;
        } else if (w0 == "DLL" && w1 == "Name:") {
          dll = w2;
          std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char ch) { return std::tolower(ch); });
        } else if (line.starts_with("\t") && w0 != "vma:" && w0 != "DLL" && !w1.empty()) {
          ImageImport i{dll, std::nullopt, l.image_base + first_thunk + 4 * m++, 0};
          if (hex(w0) & 0x80000000u)
            i.ordinal = std::stoul(w1);
          else
            i.name = w2;
          l.imports.push_back(i);
        }
        break;
      case Exports:
        if (w0 == "[" && w2.starts_with("+base[")) {
          // "[   4] +base[   5] 1011 Export RVA"
          const uint32_t index = std::stoul(w1.substr(0, w1.size() - 1));
          std::string rest = line.substr(line.find(']', line.find("+base")) + 1);
          std::istringstream r(rest);
          std::string rva, kind;
          r >> rva >> kind;
          functions[index] = {hex(rva), kind == "Forwarder"};
        }
        break;
      case Names:
        if (w0 == "[") names[std::stoul(w1.substr(0, w1.size() - 1))] = w2;
        break;
      case Relocs:
        if (w0 == "reloc" && line.find("HIGHLOW") != std::string::npos)
          l.relocations.push_back(l.image_base + hex(w4.substr(1, w4.size() - 2)));
        break;
      case Sections:
        if (pending_section) {
          const uint32_t size = pending.end;
          const bool contents = line.find("CONTENTS") != std::string::npos;
          const uint32_t raw = contents ? (size + l.file_alignment - 1) / l.file_alignment * l.file_alignment : 0;
          pending.end = pending.start + std::max(size, raw);
          pending.executable = line.find("CODE") != std::string::npos;
          l.sections.push_back(pending);
          pending_section = false;
        } else if (!w0.empty() && std::isdigit(w0[0]) && w1.starts_with(".")) {
          pending = SectionRecord{hex(w3), hex(w2), false};
          pending_section = true;
        }
        break;
      case None:
        break;
    }
  }
  for (const auto& [index, f] : functions) {
    if (f.second || f.first == 0) continue;
    ImageExport e{std::nullopt, l.image_base + f.first, ordinal_base + index};
    if (names.count(index)) e.name = names[index];
    l.exports.push_back(e);
  }
  return l;
}

ParsedImage parse_fixture(const std::string& path) {
  std::optional<ParsedImage> parsed = parse_pe(read_fixture_file(path));
  if (!parsed) throw std::runtime_error("the reader refused " + path);
  return std::move(*parsed);
}

class FixtureFile : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureFile, ReadsWhatObjdumpReads) {
  const std::string path = GetParam();
  const Listing l = read_listing(module_name_of(path));
  const ParsedImage p = parse_fixture(path);

  EXPECT_EQ(p.base, l.image_base);
  EXPECT_EQ(p.entry, l.image_base + l.entry_rva);
  EXPECT_EQ(p.image.size(), l.image_size);
  EXPECT_EQ(p.is_dll, l.is_dll);

  ASSERT_EQ(p.sections.size(), l.sections.size());
  for (size_t i = 0; i < l.sections.size(); ++i) {
    EXPECT_EQ(p.sections[i].start, l.sections[i].start) << i;
    EXPECT_EQ(p.sections[i].end, l.sections[i].end) << i;
    EXPECT_EQ(p.sections[i].executable, l.sections[i].executable) << i;
  }

  ASSERT_EQ(p.exports.size(), l.exports.size());
  for (size_t i = 0; i < l.exports.size(); ++i) {
    EXPECT_EQ(p.exports[i].name, l.exports[i].name) << i;
    EXPECT_EQ(p.exports[i].address, l.exports[i].address) << i;
    EXPECT_EQ(p.exports[i].ordinal, l.exports[i].ordinal) << i;
  }

  ASSERT_EQ(p.imports.size(), l.imports.size());
  for (size_t i = 0; i < l.imports.size(); ++i) {
    EXPECT_EQ(p.imports[i].dll, l.imports[i].dll) << i;
    EXPECT_EQ(p.imports[i].name, l.imports[i].name) << i;
    EXPECT_EQ(p.imports[i].slot, l.imports[i].slot) << i;
    EXPECT_EQ(p.imports[i].ordinal, l.imports[i].ordinal) << i;
  }

  EXPECT_EQ(p.relocations, l.relocations);
  EXPECT_FALSE(p.relocations.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixture, FixtureFile, ::testing::Values("fixture.exe", "sub/alpha.dll", "sub/beta.dll"));

TEST(FixtureExports, NonameKeepsItsOrdinalAndTheForwarderIsAbsent) {
  const ParsedImage alpha = parse_fixture("sub/alpha.dll");
  auto by_ordinal = [&](uint32_t ordinal) -> const ImageExport* {
    for (const ImageExport& e : alpha.exports)
      if (e.ordinal == ordinal) return &e;
    return nullptr;
  };
  ASSERT_NE(by_ordinal(5), nullptr);
  EXPECT_FALSE(by_ordinal(5)->name.has_value());
  EXPECT_EQ(by_ordinal(6), nullptr);  // fwd = beta.beta_forwarded
  ASSERT_NE(by_ordinal(1), nullptr);
  EXPECT_EQ(by_ordinal(1)->name, "alpha_add");
}

TEST(FixtureImports, DllNamesAreLowerCasedAndOrdinalsKept) {
  const ParsedImage exe = parse_fixture("fixture.exe");
  std::vector<std::string> seen;
  for (const ImageImport& i : exe.imports)
    seen.push_back(i.dll + "!" + (i.name ? *i.name : "#" + std::to_string(i.ordinal)));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha.dll!#5", "alpha.dll!alpha_add", "alpha.dll!fwd",
                                            "beta.dll!beta_value", "dplayx.dll!#2", "gdi32.dll!SwapBuffers",
                                            "kernel32.dll!GetTickCount", "winmm.dll!mciSendCommandA"}));
}

TEST(FixtureImports, ReadFromFirstThunkWhenOriginalFirstThunkIsZero) {
  std::vector<uint8_t> file = read_fixture_file("fixture.exe");
  const ParsedImage original = *parse_pe(file);
  // Zero OriginalFirstThunk of every descriptor in the file's import section.
  const uint32_t pe = word_at(file, 60);
  const uint32_t import_rva = word_at(file, pe + 128);
  const uint32_t sections = pe + 24 + (file[pe + 20] | file[pe + 21] << 8);
  uint64_t import_offset = 0;
  for (uint32_t k = 0; k < file[pe + 6]; ++k) {
    const uint32_t h = sections + 40 * k;
    const uint32_t va = word_at(file, h + 12), raw = word_at(file, h + 16), ptr = word_at(file, h + 20);
    if (import_rva >= va && import_rva < va + raw) import_offset = ptr + (import_rva - va);
  }
  ASSERT_NE(import_offset, 0u);
  for (uint64_t d = import_offset; word_at(file, d + 16) != 0; d += 20) put32(file, d, 0);

  const std::optional<ParsedImage> patched = parse_pe(file);
  ASSERT_TRUE(patched);
  ASSERT_EQ(patched->imports.size(), original.imports.size());
  for (size_t i = 0; i < original.imports.size(); ++i) {
    EXPECT_EQ(patched->imports[i].name, original.imports[i].name);
    EXPECT_EQ(patched->imports[i].ordinal, original.imports[i].ordinal);
    EXPECT_EQ(patched->imports[i].slot, original.imports[i].slot);
  }
}

TEST(ModuleName, IsTheLastComponentLowerCased) {
  EXPECT_EQ(module_name_of("sub/alpha.dll"), "alpha.dll");
  EXPECT_EQ(module_name_of("vorn/GameX86.DLL"), "gamex86.dll");
  EXPECT_EQ(module_name_of("FIXTURE.EXE"), "fixture.exe");
  EXPECT_EQ(lower_case_text("\xC3\x84LPHA.DLL"), "\xC3\xA4lpha.dll");  // Ä
}

TEST(ImageString, StopsAtZeroOrTheEndAndReplacesInvalidUtf8) {
  const std::vector<uint8_t> image = {'a', 'b', 0, 'c', 0xFF, 'd', 0xE2, 0x82};
  EXPECT_EQ(read_image_string(image, 0), "ab");
  EXPECT_EQ(read_image_string(image, 3), "c\xEF\xBF\xBD" "d\xEF\xBF\xBD");
  EXPECT_EQ(read_image_string(image, 8), "");
  EXPECT_EQ(read_image_string(image, 0xFFFFFFFF), "");
}

// ---- rebasing ----

TEST(Rebase, MovesEveryRelocatedWordByTheDeltaAndNothingElse) {
  for (const char* path : {"fixture.exe", "sub/alpha.dll", "sub/beta.dll"}) {
    const ParsedImage before = parse_fixture(path);
    ParsedImage after = before;
    const uint32_t new_base = before.base == 0x10000000 ? 0x12000000 : 0x400000;
    const uint32_t delta = new_base - before.base;
    rebase_image(after, new_base);

    std::vector<bool> relocated(before.image.size());
    for (uint32_t r : before.relocations) {
      const uint32_t offset = r - before.base;
      EXPECT_EQ(word_at(after.image, offset), word_at(before.image, offset) + delta) << path << " " << offset;
      for (int k = 0; k < 4; ++k) relocated[offset + k] = true;
    }
    for (size_t i = 0; i < before.image.size(); ++i)
      if (!relocated[i]) {
        ASSERT_EQ(after.image[i], before.image[i]) << path << " byte " << i;
      }

    EXPECT_EQ(after.base, new_base);
    EXPECT_EQ(after.entry, before.entry + delta);
    for (size_t i = 0; i < before.imports.size(); ++i) EXPECT_EQ(after.imports[i].slot, before.imports[i].slot + delta);
    for (size_t i = 0; i < before.exports.size(); ++i)
      EXPECT_EQ(after.exports[i].address, before.exports[i].address + delta);
    for (size_t i = 0; i < before.sections.size(); ++i) {
      EXPECT_EQ(after.sections[i].start, before.sections[i].start + delta);
      EXPECT_EQ(after.sections[i].end, before.sections[i].end + delta);
    }
    for (size_t i = 0; i < before.relocations.size(); ++i)
      EXPECT_EQ(after.relocations[i], before.relocations[i] + delta);
  }
}

uint32_t export_address(const ParsedImage& p, const std::string& name) {
  for (const ImageExport& e : p.exports)
    if (e.name == name) return e.address;
  throw std::runtime_error("no export " + name);
}

TEST(Rebase, DataPointersStillReachTheirTargets) {
  ParsedImage beta = parse_fixture("sub/beta.dll");
  rebase_image(beta, 0x12000000);
  // int *beta_pointers[2] = {&beta_first, &beta_second};
  const uint32_t pointers = export_address(beta, "beta_pointers") - beta.base;
  const uint32_t first = word_at(beta.image, pointers), second = word_at(beta.image, pointers + 4);
  ASSERT_GE(first, 0x12000000u);
  ASSERT_GE(second, 0x12000000u);
  EXPECT_EQ(word_at(beta.image, first - 0x12000000), 0x0B0B0B0Bu);
  EXPECT_EQ(word_at(beta.image, second - 0x12000000), 0x0C0C0C0Cu);

  ParsedImage exe = parse_fixture("fixture.exe");
  rebase_image(exe, 0x400000);
  // volatile unsigned *fixture_marker_pointer = &fixture_marker;
  EXPECT_EQ(word_at(exe.image, export_address(exe, "fixture_marker_pointer") - 0x400000),
            export_address(exe, "fixture_marker"));
}

TEST(Rebase, DeltaZeroChangesNothing) {
  const ParsedImage before = parse_fixture("sub/alpha.dll");
  ParsedImage after = before;
  rebase_image(after, before.base);
  EXPECT_EQ(after.image, before.image);
  EXPECT_EQ(after.relocations, before.relocations);
  EXPECT_EQ(after.entry, before.entry);
}

// ---- malformed images ----

// A minimal PE32: headers at 0x40, one section at RVA 0x1000 whose raw data starts at file
// offset 0x200. Tests write directory structures into the section's bytes.
struct MiniPe {
  static constexpr uint32_t kPe = 0x40, kTable = kPe + 24 + 0xE0, kRaw = 0x200, kRva = 0x1000;
  std::vector<uint8_t> file;

  MiniPe() : file(kRaw + 0x1000) {
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 60, kPe);
    std::memcpy(file.data() + kPe, "PE\0\0", 4);
    put16(file, kPe + 4, 0x14C);
    put16(file, kPe + 6, 1);          // sections
    put16(file, kPe + 20, 0xE0);      // SizeOfOptionalHeader
    put16(file, kPe + 22, 0x2102);    // a DLL
    put16(file, kPe + 24, 0x10B);     // PE32
    put32(file, kPe + 40, 0x1000);    // entry
    put32(file, kPe + 52, 0x10000000);
    put32(file, kPe + 80, 0x2000);    // SizeOfImage
    put32(file, kPe + 84, kRaw);      // SizeOfHeaders
    put32(file, kTable + 8, 0x1000);  // VirtualSize
    put32(file, kTable + 12, kRva);
    put32(file, kTable + 16, 0x1000); // SizeOfRawData
    put32(file, kTable + 20, kRaw);
    put32(file, kTable + 36, 0xC0000040);
  }
  // RVA inside the section -> file offset.
  static uint32_t at(uint32_t rva) { return kRaw + (rva - kRva); }
  void directory(int index, uint32_t rva, uint32_t size) {
    put32(file, kPe + 120 + 8 * index, rva);
    put32(file, kPe + 124 + 8 * index, size);
  }
  void set32(uint32_t offset, uint32_t v) { put32(file, offset, v); }
  void text(uint32_t offset, const char* s) { std::memcpy(file.data() + offset, s, std::strlen(s) + 1); }
};

TEST(MiniPe, IsAcceptedAsBuilt) {
  MiniPe pe;
  pe.file[MiniPe::kRaw] = 0xAB;
  const std::optional<ParsedImage> p = parse_pe(pe.file);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->is_dll);
  EXPECT_EQ(p->entry, 0x10001000u);
  EXPECT_EQ(p->image[0x1000], 0xAB);
  ASSERT_EQ(p->sections.size(), 1u);
  EXPECT_FALSE(p->sections[0].executable);
}

struct Refused {
  const char* input;
  std::function<std::vector<uint8_t>()> make;
};

TEST(MalformedImage, IsRefused) {
  auto mini = [](auto change) {
    return [change] {
      MiniPe pe;
      change(pe);
      return pe.file;
    };
  };
  const Refused rows[] = {
      {"63 bytes",
       [] {
         MiniPe pe;
         pe.file.resize(63);
         return pe.file;
       }},
      {"no PE signature", mini([](MiniPe& pe) { pe.file[MiniPe::kPe + 1] = 'X'; })},
      {"Machine 0x8664 (patched fixture)",
       [] {
         std::vector<uint8_t> f = read_fixture_file("fixture.exe");
         put16(f, word_at(f, 60) + 4, 0x8664);
         return f;
       }},
      {"file ends before e_lfanew + 88",
       [] {
         MiniPe pe;
         pe.file.resize(MiniPe::kPe + 87);
         return pe.file;
       }},
      {"e_lfanew 0xFFFFFFF0", mini([](MiniPe& pe) { pe.set32(60, 0xFFFFFFF0); })},
      {"file shorter than SizeOfHeaders", mini([](MiniPe& pe) { pe.set32(MiniPe::kPe + 84, 0x1201); })},
      {"SizeOfImage below SizeOfHeaders", mini([](MiniPe& pe) { pe.set32(MiniPe::kPe + 80, 0x1FF); })},
      {"SizeOfImage 0xFFFFF000", mini([](MiniPe& pe) { pe.set32(MiniPe::kPe + 80, 0xFFFFF000); })},
      {"a section header partly past the end of the file",
       [] {
         MiniPe pe;
         put16(pe.file, MiniPe::kPe + 6, 2);
         pe.set32(MiniPe::kPe + 84, MiniPe::kTable + 60);
         pe.file.resize(MiniPe::kTable + 60);
         return pe.file;
       }},
      {"file ends before e_lfanew + 168",
       [] {
         MiniPe pe;
         put16(pe.file, MiniPe::kPe + 6, 0);
         pe.set32(MiniPe::kPe + 84, MiniPe::kPe + 100);
         pe.file.resize(MiniPe::kPe + 167);
         return pe.file;
       }},
  };
  for (const Refused& row : rows) EXPECT_FALSE(parse_pe(row.make()).has_value()) << row.input;
}

TEST(MalformedImage, SectionDataIsCopiedAsFarAsTheFileGoes) {
  MiniPe short_raw;
  std::fill(short_raw.file.begin() + MiniPe::kRaw, short_raw.file.end(), 0x5A);
  short_raw.file.resize(MiniPe::kRaw + 0x80);  // raw data claims 0x1000 bytes
  const std::optional<ParsedImage> p = parse_pe(short_raw.file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->image[0x107F], 0x5A);
  EXPECT_EQ(p->image[0x1080], 0);

  MiniPe no_raw;
  std::fill(no_raw.file.begin() + MiniPe::kRaw, no_raw.file.end(), 0x5A);
  no_raw.set32(MiniPe::kTable + 20, 0);  // PointerToRawData
  const std::optional<ParsedImage> q = parse_pe(no_raw.file);
  ASSERT_TRUE(q);
  EXPECT_TRUE(std::all_of(q->image.begin() + 0x1000, q->image.end(), [](uint8_t b) { return b == 0; }));
}

TEST(MalformedImage, ExportDirectoryOutsideTheImageGivesNoExports) {
  MiniPe pe;
  pe.directory(0, 0x7FFFFFF0, 0x40);
  const std::optional<ParsedImage> p = parse_pe(pe.file);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->exports.empty());
}

TEST(MalformedImage, HugeFunctionCountReadsOnlyWordsInsideTheImage) {
  std::vector<uint8_t> file = read_fixture_file("sub/alpha.dll");
  const ParsedImage original = *parse_pe(file);
  // The export directory lies in .edata; find its file offset through the section table.
  const uint32_t pe = word_at(file, 60);
  const uint32_t export_rva = word_at(file, pe + 120), export_size = word_at(file, pe + 124);
  const uint32_t table = pe + 24 + (file[pe + 20] | file[pe + 21] << 8);
  uint64_t offset = 0;
  for (uint32_t k = 0; k < file[pe + 6]; ++k) {
    const uint32_t h = table + 40 * k;
    const uint32_t va = word_at(file, h + 12), raw = word_at(file, h + 16), ptr = word_at(file, h + 20);
    if (export_rva >= va && export_rva < va + raw) offset = ptr + (export_rva - va);
  }
  ASSERT_NE(offset, 0u);
  put32(file, offset + 20, 0xFFFFFFFF);

  const std::optional<ParsedImage> p = parse_pe(file);
  ASSERT_TRUE(p);
  ASSERT_GE(p->exports.size(), original.exports.size());
  for (size_t i = 0; i < original.exports.size(); ++i) {
    EXPECT_EQ(p->exports[i].ordinal, original.exports[i].ordinal);
    EXPECT_EQ(p->exports[i].address, original.exports[i].address);
  }
  // Every later word of the image that is non-zero and no forwarder counts as a function.
  const uint32_t functions = word_at(p->image, export_rva + 28);
  size_t expected = original.exports.size();
  for (uint64_t at = functions + 4ull * 6; at + 4 <= p->image.size(); at += 4) {
    const uint32_t rva = word_at(p->image, at);
    if (rva != 0 && !(rva >= export_rva && rva < export_rva + export_size)) ++expected;
  }
  EXPECT_EQ(p->exports.size(), expected);
}

TEST(MalformedImage, ImportDescriptorsRunningOffTheImageEndTheList) {
  MiniPe pe;
  // The image ends at 0x1200; the one whole descriptor ends there too, so the next one runs off.
  pe.set32(MiniPe::kPe + 80, 0x1200);
  const uint32_t d = MiniPe::at(0x11EC);
  pe.set32(d + 0, 0x1180);   // OriginalFirstThunk
  pe.set32(d + 12, 0x1160);  // Name
  pe.set32(d + 16, 0x11A0);  // FirstThunk
  pe.text(MiniPe::at(0x1160), "KERNEL32.DLL");
  pe.set32(MiniPe::at(0x1180), 0x11C0);  // hint/name
  pe.set32(MiniPe::at(0x1184), 0x80000007);
  pe.set32(MiniPe::at(0x1188), 0x7FFFFFF0);  // a name RVA outside the image
  pe.text(MiniPe::at(0x11C2), "GetTickCount");
  pe.directory(1, 0x11EC, 40);
  std::optional<ParsedImage> p = parse_pe(pe.file);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->imports.size(), 3u);
  EXPECT_EQ(p->imports[0].dll, "kernel32.dll");
  EXPECT_EQ(p->imports[0].name, "GetTickCount");
  EXPECT_EQ(p->imports[0].slot, 0x100011A0u);
  EXPECT_EQ(p->imports[1].ordinal, 7u);
  EXPECT_FALSE(p->imports[1].name.has_value());
  EXPECT_EQ(p->imports[2].name, "");

  // A descriptor that straddles the end of the image is not read at all.
  MiniPe off = pe;
  off.directory(1, 0x11F0, 40);
  p = parse_pe(off.file);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->imports.empty());
}

TEST(MalformedImage, RelocationBlocks) {
  MiniPe pe;
  const uint32_t r = MiniPe::at(0x1100);
  // Block 1: page 0x1000, three entries: HIGHLOW 0x010, padding, HIGHLOW 0xFFE (the word at
  // 0x1FFE would end past SizeOfImage 0x2000).
  pe.set32(r, 0x1000);
  pe.set32(r + 4, 8 + 6);
  put16(pe.file, r + 8, 0x3010);
  put16(pe.file, r + 10, 0x0000);
  put16(pe.file, r + 12, 0x3FFE);
  // Block 2 at r + 14: size 4 ends the reading; block 3 would add 0x1020.
  pe.set32(r + 14, 0x1000);
  pe.set32(r + 18, 4);
  pe.set32(r + 22, 0x1000);
  pe.set32(r + 26, 10);
  put16(pe.file, r + 30, 0x3020);
  pe.directory(5, 0x1100, 64);
  pe.set32(MiniPe::at(0x1010), 0x10001234);
  pe.set32(MiniPe::at(0x1FFC), 0x55667788);

  std::optional<ParsedImage> p = parse_pe(pe.file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->relocations, (std::vector<uint32_t>{0x10001010, 0x10001FFE}));
  const std::vector<uint8_t> before = p->image;
  rebase_image(*p, 0x11000000);
  EXPECT_EQ(word_at(p->image, 0x1010), 0x11001234u);
  EXPECT_EQ(word_at(p->image, 0x1FFC), 0x55667788u);  // the word past the end stays as it was
  for (size_t i = 0; i < before.size(); ++i)
    if (i < 0x1010 || i >= 0x1014) {
      ASSERT_EQ(p->image[i], before[i]) << i;
    }
}

}  // namespace
}  // namespace recomp
