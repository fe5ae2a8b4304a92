#include "runtime/src/pe/pe_image.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

// Little-endian reads that answer nothing past the end of the buffer. Offsets are 64-bit so
// that a sum of file values can't wrap back into range.
std::optional<uint32_t> u32_at(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  const uint8_t* p = bytes.data() + offset;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::optional<uint16_t> u16_at(std::span<const uint8_t> bytes, uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  const uint8_t* p = bytes.data() + offset;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The C library's case table of a UTF-8 locale; without one only ASCII is mapped.
locale_t utf8_locale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return locale;
}

uint32_t lower_code_point(uint32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  locale_t l = utf8_locale();
  if (!l) return cp;
  const wint_t lowered = towlower_l(static_cast<wint_t>(cp), l);
  return lowered > 0x10FFFF ? cp : static_cast<uint32_t>(lowered);
}

}  // namespace

std::string lower_case_text(std::string_view text) {
  const std::string valid = lossy_utf8(text);
  std::string out;
  out.reserve(valid.size());
  size_t i = 0;
  while (i < valid.size()) {
    const uint8_t b = static_cast<uint8_t>(valid[i]);
    uint32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b < 0xE0) {
      cp = b & 0x1F;
      len = 2;
    } else if (b < 0xF0) {
      cp = b & 0x0F;
      len = 3;
    } else {
      cp = b & 0x07;
      len = 4;
    }
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(valid[i + k]) & 0x3F);
    append_utf8(out, lower_code_point(cp));
    i += len;
  }
  return out;
}

std::string read_image_string(std::span<const uint8_t> image, uint32_t rva) {
  if (rva >= image.size()) return {};
  const uint8_t* start = image.data() + rva;
  const size_t room = image.size() - rva;
  const void* zero = std::memchr(start, 0, room);
  const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : room;
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(start), length));
}

std::vector<ImageExport> read_exports(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                      uint32_t size) {
  std::vector<ImageExport> exports;
  if (size == 0) return exports;
  const uint64_t d = rva;
  const uint32_t ordinal_base = u32_at(image, d + 16).value_or(1);
  const uint32_t function_count = u32_at(image, d + 20).value_or(0);
  const uint32_t name_count = u32_at(image, d + 24).value_or(0);
  const uint32_t functions = u32_at(image, d + 28).value_or(0);
  const uint32_t names = u32_at(image, d + 32).value_or(0);
  const uint32_t name_ordinals = u32_at(image, d + 36).value_or(0);
  if (function_count == 0) return exports;

  // Function index -> first name index, built once: a search per function would make a large
  // count quadratic. Only name slots whose ordinal word lies in the image can match.
  std::unordered_map<uint16_t, uint32_t> first_name;
  if (name_ordinals < image.size()) {
    const uint64_t fits = (image.size() - name_ordinals) / 2;
    const uint64_t count = std::min<uint64_t>(name_count, fits);
    for (uint64_t j = 0; j < count; ++j) {
      const uint16_t index = *u16_at(image, name_ordinals + 2 * j);
      first_name.try_emplace(index, static_cast<uint32_t>(j));
    }
  }

  // Function words past the end of the image are skipped, so the loop ends with the image.
  const uint64_t fits = functions < image.size() ? (image.size() - functions) / 4 : 0;
  const uint64_t count = std::min<uint64_t>(function_count, fits);
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t function_rva = *u32_at(image, functions + 4 * i);
    if (function_rva == 0) continue;
    if (function_rva >= d && function_rva < d + size) continue;  // a forwarder
    ImageExport e{std::nullopt, function_rva + image_base, ordinal_base + static_cast<uint32_t>(i)};
    if (name_count != 0 && i <= 0xFFFF) {
      auto it = first_name.find(static_cast<uint16_t>(i));
      if (it != first_name.end()) {
        const std::optional<uint32_t> name_rva = u32_at(image, uint64_t{names} + 4ull * it->second);
        e.name = name_rva ? read_image_string(image, *name_rva) : std::string();
      }
    }
    exports.push_back(std::move(e));
  }
  return exports;
}

std::vector<ImageImport> read_imports(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                      uint32_t size) {
  std::vector<ImageImport> imports;
  if (size == 0) return imports;
  // Each import owns a distinct IAT word in a real image; descriptors that share one lookup
  // table could otherwise multiply into billions of entries.
  const uint64_t limit = image.size() / 4;
  for (uint64_t descriptor = rva;; descriptor += 20) {
    if (descriptor > image.size() || image.size() - descriptor < 20) break;
    const uint32_t first_thunk = *u32_at(image, descriptor + 16);
    if (first_thunk == 0) break;
    const uint32_t original_first_thunk = *u32_at(image, descriptor);
    const std::string dll = lower_case_text(read_image_string(image, *u32_at(image, descriptor + 12)));
    const uint64_t lookup = original_first_thunk != 0 ? original_first_thunk : first_thunk;
    for (uint64_t m = 0;; ++m) {
      const std::optional<uint32_t> entry = u32_at(image, lookup + 4 * m);
      if (!entry || *entry == 0) break;
      if (imports.size() >= limit) return imports;
      ImageImport import{dll, std::nullopt, image_base + first_thunk + static_cast<uint32_t>(4 * m), 0};
      if (*entry & 0x80000000u)
        import.ordinal = *entry & 0xFFFF;
      else
        import.name = read_image_string(image, *entry + 2);  // past the hint
      imports.push_back(std::move(import));
    }
  }
  return imports;
}

std::vector<uint32_t> read_relocations(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                       uint32_t size) {
  std::vector<uint32_t> relocations;
  const uint64_t end = uint64_t{rva} + size;
  for (uint64_t block = rva; block + 8 <= end;) {
    const std::optional<uint32_t> page = u32_at(image, block);
    const std::optional<uint32_t> block_size = u32_at(image, block + 4);
    if (!page || !block_size || *block_size < 8) break;
    const uint64_t entries = (uint64_t{*block_size} - 8 + 1) / 2;
    const uint64_t first = block + 8;
    const uint64_t fits = first < image.size() ? (image.size() - first) / 2 : 0;
    const uint64_t count = std::min(entries, fits);
    for (uint64_t k = 0; k < count; ++k) {
      const uint16_t entry = *u16_at(image, first + 2 * k);
      if (entry >> 12 == 3) relocations.push_back(*page + (entry & 0xFFFu) + image_base);
    }
    block += *block_size;
  }
  return relocations;
}

std::optional<ParsedImage> parse_pe(std::span<const uint8_t> file) {
  const uint64_t file_size = file.size();
  if (file_size < 64) return std::nullopt;
  const uint64_t pe = *u32_at(file, 60);
  if (pe + 88 > file_size) return std::nullopt;
  if (std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) return std::nullopt;
  if (*u16_at(file, pe + 4) != 0x14C) return std::nullopt;

  const uint16_t section_count = *u16_at(file, pe + 6);
  const uint16_t optional_header_size = *u16_at(file, pe + 20);
  const uint16_t characteristics = *u16_at(file, pe + 22);
  const uint32_t entry_rva = *u32_at(file, pe + 40);
  const uint32_t image_base = *u32_at(file, pe + 52);
  const uint32_t image_size = *u32_at(file, pe + 80);
  const uint32_t headers_size = *u32_at(file, pe + 84);

  if (image_size > kMaxImageSize) return std::nullopt;
  if (file_size < headers_size || image_size < headers_size) return std::nullopt;
  ParsedImage parsed;
  parsed.image.assign(image_size, 0);
  std::copy_n(file.data(), headers_size, parsed.image.data());

  const uint64_t table = pe + 24 + optional_header_size;
  for (uint64_t k = 0; k < section_count; ++k) {
    const uint64_t header = table + 40 * k;
    if (header + 40 > file_size) return std::nullopt;
    const uint32_t virtual_size = *u32_at(file, header + 8);
    const uint32_t virtual_address = *u32_at(file, header + 12);
    const uint32_t raw_size = *u32_at(file, header + 16);
    const uint64_t raw_pointer = *u32_at(file, header + 20);
    const uint32_t section_flags = *u32_at(file, header + 36);
    const uint64_t length =
        virtual_address < image_size ? std::min<uint64_t>(raw_size, image_size - virtual_address) : 0;
    if (length != 0 && raw_pointer != 0) {
      const uint64_t n = std::min(length, raw_pointer < file_size ? file_size - raw_pointer : 0);
      if (raw_pointer + n > file_size || uint64_t{virtual_address} + n > image_size) return std::nullopt;
      std::copy_n(file.data() + raw_pointer, n, parsed.image.data() + virtual_address);
    }
    const uint32_t start = image_base + virtual_address;
    parsed.sections.push_back(
        SectionRecord{start, start + std::max(virtual_size, raw_size), (section_flags & 0x20000000u) != 0});
  }

  parsed.entry = entry_rva != 0 ? image_base + entry_rva : 0;
  parsed.is_dll = (characteristics & 0x2000) != 0;
  parsed.base = image_base;

  if (pe + 168 > file_size) return std::nullopt;
  const std::span<const uint8_t> image(parsed.image);
  parsed.exports = read_exports(image, image_base, *u32_at(file, pe + 120), *u32_at(file, pe + 124));
  parsed.imports = read_imports(image, image_base, *u32_at(file, pe + 128), *u32_at(file, pe + 132));
  parsed.relocations = read_relocations(image, image_base, *u32_at(file, pe + 160), *u32_at(file, pe + 164));
  return parsed;
}

void rebase_image(ParsedImage& parsed, uint32_t new_base) {
  const uint32_t delta = new_base - parsed.base;
  if (delta == 0) return;
  const uint64_t image_size = parsed.image.size();
  for (uint32_t& r : parsed.relocations) {
    const uint64_t offset = static_cast<uint32_t>(r - parsed.base);
    if (offset + 4 <= image_size) {
      uint8_t* p = parsed.image.data() + offset;
      uint32_t word;
      std::memcpy(&word, p, 4);
      word += delta;
      std::memcpy(p, &word, 4);
    }
    r += delta;
  }
  parsed.base = new_base;
  if (parsed.entry != 0) parsed.entry += delta;
  for (ImageImport& i : parsed.imports) i.slot += delta;
  for (ImageExport& e : parsed.exports) e.address += delta;
  for (SectionRecord& s : parsed.sections) {
    s.start += delta;
    s.end += delta;
  }
}

std::string module_name_of(std::string_view file) {
  const size_t slash = file.rfind('/');
  return lower_case_text(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

}  // namespace recomp
