#include "runtime/src/host/installshield6/installshield6.h"

#include <algorithm>
#include <cstring>

#include "disc/src/bytes.h"
#include "disc/src/text.h"
#include "runtime/src/host/unzip/inflate.h"

namespace recomp {
namespace {

constexpr const char* kCutShort = "the setup's tables are cut short";
constexpr uint64_t kMaxExtract = 67108864;

}  // namespace

Result<uint32_t> read_setup_u32(std::span<const uint8_t> header, uint64_t offset) {
  const auto v = ByteReader(header).u32(offset);
  if (!v) return fail(kCutShort);
  return *v;
}

Result<std::string> read_setup_name(std::span<const uint8_t> header, uint64_t offset) {
  if (offset > header.size()) return fail("a name is outside the setup's tables");
  const uint64_t avail = std::min<uint64_t>(header.size() - offset, 260);
  const auto* start = header.data() + offset;
  const void* zero = std::memchr(start, 0, avail);
  if (!zero) return fail("a name in the setup has no end");
  const size_t len = static_cast<const uint8_t*>(zero) - start;
  return latin1_to_utf8(std::string_view(reinterpret_cast<const char*>(start), len));
}

Result<InstallShield6Setup> parse_installshield6(std::span<const uint8_t> header) {
  const ByteReader r(header);
  if (header.size() < 4) return fail(kCutShort);
  if (std::memcmp(header.data(), "ISc(", 4) != 0) return fail("not an InstallShield setup");
  if (header.size() < 8) return fail(kCutShort);
  const uint32_t version = *r.u32(4);
  if ((version & 0xF000) != 0x6000) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", version);
    return fail(std::string("InstallShield version 0x") + hex + " isn't known");
  }
  if (header.size() < 16) return fail(kCutShort);
  const uint64_t c = *r.u32(12);
  if (header.size() < c + 48) return fail(kCutShort);
  const uint64_t table = c + *r.u32(c + 12);  // file table start C + F
  const uint64_t dirs = *r.u32(c + 28);
  const uint64_t count = *r.u32(c + 40);
  const uint64_t g = *r.u32(c + 44);
  if (dirs > 65536 || count > 65536) return fail("the setup's tables are too big");

  InstallShield6Setup setup;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = table + g + 87 * i;  // each term below 2^33: no wrap in 64 bits
    if (!r.has(at, 87)) return fail("a file entry is outside the setup's tables");
    const uint16_t flags = *r.u16(at);
    const uint32_t name_offset = *r.u32(at + 58);
    if ((flags & kIs6Invalid) || name_offset == 0) continue;
    if (*r.u16(at + 62) >= dirs) return fail("a file entry's folder isn't there");
    auto name = read_setup_name(header, table + name_offset);
    if (!name) return name.failure();
    const std::string& n = *name;
    if (n.empty() || n == ".." || n.find_first_of("/\\:") != std::string::npos)
      return fail("the setup has a name that isn't safe: " + quote_text(n));
    InstallShield6File f;
    f.name = std::move(*name);
    f.expanded_size = *r.u64(at + 2);
    f.compressed_size = *r.u64(at + 10);
    f.data_offset = *r.u64(at + 18);
    f.volume = *r.u16(at + 85);
    f.flags = flags;
    setup.files.push_back(std::move(f));
  }
  return setup;
}

std::optional<InstallShield6File> find_setup_file(const InstallShield6Setup& setup, std::string_view name) {
  for (const auto& f : setup.files)
    if (equals_ignoring_ascii_case(f.name, name)) return f;
  return std::nullopt;
}

Result<std::vector<uint8_t>> extract_installshield6_file(const InstallShield6File& file,
                                                         std::span<const uint8_t> cabinet) {
  const std::string who = file.name + " in the setup ";
  if (file.flags & (kIs6Split | kIs6Obfuscated)) return fail(who + "is split or obfuscated");
  if (file.expanded_size > kMaxExtract) return fail(who + "is too big");
  if (file.data_offset == 0) return fail(who + "isn't inside a cabinet");
  const bool compressed = file.flags & kIs6Compressed;
  const uint64_t stored = compressed ? file.compressed_size : file.expanded_size;
  const auto data = ByteReader(cabinet).bytes(file.data_offset, stored);
  if (!data) return fail(who + "is outside its cabinet: it's cut short or damaged");
  if (!compressed) return std::vector<uint8_t>(data->begin(), data->end());

  std::vector<uint8_t> out;
  out.reserve(file.expanded_size);
  const ByteReader chunks(*data);
  uint64_t pos = 0;
  while (pos < stored) {
    const auto len = chunks.u16(pos);
    if (!len) return fail(who + "has half a chunk");
    const auto chunk = chunks.bytes(pos + 2, *len);
    if (!chunk) return fail(who + "has a chunk past its end");
    if (auto r = inflate(*chunk, file.expanded_size - out.size(), out, 0); !r)
      return fail(who + "is damaged: " + r.message());
    pos += 2 + *len;
  }
  if (out.size() != file.expanded_size) return fail(who + "has the wrong size");
  return out;
}

}  // namespace recomp
