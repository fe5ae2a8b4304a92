#include "runtime/src/host/unzip/zip.h"

#include <algorithm>

#include "disc/src/bytes.h"
#include "disc/src/text.h"
#include "runtime/src/host/unzip/inflate.h"

namespace recomp {
namespace {

constexpr const char* kDamaged = "the zip is cut short or damaged";

struct Entry {
  uint16_t flags;
  uint16_t method;
  uint32_t compressed;
  uint32_t uncompressed;
  uint64_t local_offset;  // prefix correction already added
  std::string_view name;  // raw bytes
};

std::string_view base_name(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

Result<std::vector<Entry>> read_directory(std::span<const uint8_t> data) {
  const ByteReader r(data);
  if (data.size() < 22) return fail(kDamaged);
  const uint64_t top = data.size() - 22;
  const uint64_t bottom = data.size() > 65557 ? data.size() - 65557 : 0;
  std::optional<uint64_t> end;
  for (uint64_t p = top + 1; p-- > bottom;) {
    if (*r.u32(p) == 0x06054b50) {
      end = p;
      break;
    }
  }
  if (!end) return fail(kDamaged);
  const uint16_t total = *r.u16(*end + 10);
  const uint64_t cd_size = *r.u32(*end + 12);
  const uint64_t cd_offset = *r.u32(*end + 16);
  if (*end < cd_size + cd_offset) return fail(kDamaged);  // 64-bit: no wrap
  const uint64_t prefix = *end - cd_size - cd_offset;
  uint64_t pos = *end - cd_size;

  std::vector<Entry> entries;
  entries.reserve(total);
  for (uint32_t i = 0; i < total; ++i) {
    if (!r.has(pos, 46) || *r.u32(pos) != 0x02014b50) return fail(kDamaged);
    Entry e;
    e.flags = *r.u16(pos + 8);
    e.method = *r.u16(pos + 10);
    e.compressed = *r.u32(pos + 20);
    e.uncompressed = *r.u32(pos + 24);
    const uint64_t n = *r.u16(pos + 28), x = *r.u16(pos + 30), c = *r.u16(pos + 32);
    e.local_offset = *r.u32(pos + 42) + prefix;
    const auto name = r.bytes(pos + 46, n);
    if (!name || !r.has(pos + 46 + n, x + c)) return fail(kDamaged);
    e.name = std::string_view(reinterpret_cast<const char*>(name->data()), name->size());
    entries.push_back(e);
    pos += 46 + n + x + c;
  }
  return entries;
}

}  // namespace

Result<std::vector<std::string>> zip_list(std::span<const uint8_t> archive) {
  auto entries = read_directory(archive);
  if (!entries) return entries.failure();
  std::vector<std::string> names;
  for (const Entry& e : *entries) {
    const std::string_view base = base_name(e.name);
    if (!base.empty()) names.push_back(latin1_to_utf8(base));
  }
  return names;
}

Result<std::optional<std::vector<uint8_t>>> zip_extract(std::span<const uint8_t> archive, std::string_view wanted,
                                                        uint64_t size_limit) {
  auto entries = read_directory(archive);
  if (!entries) return entries.failure();
  const Entry* match = nullptr;
  for (const Entry& e : *entries) {
    if (equals_ignoring_ascii_case(base_name(e.name), wanted)) {
      match = &e;
      break;
    }
  }
  if (!match) return std::optional<std::vector<uint8_t>>();
  const Entry& e = *match;
  const std::string name(wanted);
  if (e.flags & 1) return fail(name + " in the zip is encrypted");
  if (e.uncompressed > size_limit) return fail(name + " in the zip is too big");

  const ByteReader r(archive);
  const uint64_t h = e.local_offset;
  if (!r.has(h, 30) || *r.u32(h) != 0x04034b50) return fail(kDamaged);
  const uint64_t data_start = h + 30 + *r.u16(h + 26) + *r.u16(h + 28);
  const auto data = r.bytes(data_start, e.compressed);
  if (!data) return fail(kDamaged);

  std::vector<uint8_t> out;
  if (e.method == 0) {
    if (e.compressed != e.uncompressed) return fail(name + " in the zip is packed in a way this can't read");
    out.assign(data->begin(), data->end());
  } else if (e.method == 8) {
    out.reserve(std::min<uint64_t>(e.uncompressed, uint64_t{1} << 26));  // a size field alone never sizes a huge buffer
    if (auto r8 = inflate(*data, e.uncompressed, out, 0); !r8) return r8.failure();
  } else {
    return fail(name + " in the zip is packed in a way this can't read");
  }
  if (out.size() != e.uncompressed) return fail(kDamaged);
  return std::optional<std::vector<uint8_t>>(std::move(out));
}

}  // namespace recomp
