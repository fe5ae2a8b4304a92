#pragma once
// Reading a 32-bit Windows module file into the image the Windows loader would map, and moving
// it to another base. The files are untrusted: every offset is checked in 64-bit arithmetic and
// a value that points outside the image is skipped, never read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

// Larger images are refused: no module of a 32-bit game comes near it, and the reader must not
// be made to allocate gigabytes.
inline constexpr uint32_t kMaxImageSize = 256u << 20;

struct SectionRecord {
  uint32_t start;  // absolute
  uint32_t end;
  bool executable;
};

struct ImageExport {
  std::optional<std::string> name;
  uint32_t address;  // absolute
  uint32_t ordinal;
};

struct ImageImport {
  std::string dll;                  // lower case
  std::optional<std::string> name;  // none for an import by ordinal
  uint32_t slot;                    // absolute address of its IAT word
  uint32_t ordinal;                 // 0 for an import by name
};

struct ParsedImage {
  std::vector<uint8_t> image;  // SizeOfImage bytes, headers and sections placed
  std::vector<SectionRecord> sections;
  std::vector<ImageExport> exports;
  std::vector<ImageImport> imports;
  std::vector<uint32_t> relocations;  // absolute addresses of the words to fix
  uint32_t base = 0;
  uint32_t entry = 0;  // 0: none
  bool is_dll = false;
};

// One module of the game as the game thread loads it.
struct LoadedModule {
  std::string name;  // last path component, lower case
  ParsedImage image;
};

// Nothing when the file isn't a well-formed 32-bit i386 image; never a partial result.
std::optional<ParsedImage> parse_pe(std::span<const uint8_t> file);

// The directory readers work on the placed image; D and S are the directory's RVA and size.
std::vector<ImageExport> read_exports(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                      uint32_t size);
std::vector<ImageImport> read_imports(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                      uint32_t size);
std::vector<uint32_t> read_relocations(std::span<const uint8_t> image, uint32_t image_base, uint32_t rva,
                                       uint32_t size);

// The bytes from rva to the first 0 byte or the end of the image, as UTF-8 with invalid
// sequences replaced by U+FFFD. An rva outside the image gives "".
std::string read_image_string(std::span<const uint8_t> image, uint32_t rva);

// Applies the base relocations for a move to new_base and shifts every absolute address of
// the record by the same (wrapping) delta.
void rebase_image(ParsedImage& parsed, uint32_t new_base);

// "sub/Alpha.DLL" -> "alpha.dll".
std::string module_name_of(std::string_view file);

// Unicode lower-case mapping of UTF-8 text (one code point to one).
std::string lower_case_text(std::string_view text);

}  // namespace recomp
