#include "runtime/src/host/mscab/cabinet.h"

#include <algorithm>
#include <cstring>

#include "disc/src/bytes.h"
#include "disc/src/result.h"
#include "disc/src/text.h"
#include "runtime/src/host/unzip/inflate.h"

namespace recomp {
namespace {

constexpr const char* kDamaged = "the cabinet is cut short or damaged";
constexpr const char* kTooMuch = "the cabinet unpacks to too much";
constexpr uint64_t kMaxOutput = 67108864;

Result<std::vector<CabinetFile>> read_one(std::span<const uint8_t> cab) {
  const ByteReader r(cab);  // the cabinet alone: every bound is the cabinet size
  if (cab.size() < 32) return fail(kDamaged);
  const uint16_t flags = *r.u16(30);
  if (flags & 0x0003) return fail("the cabinet is one of a set");
  const uint16_t folder_count = *r.u16(26);
  const uint16_t file_count = *r.u16(28);
  if (folder_count > 64 || file_count > 4096) return fail("the cabinet lists too much");
  uint64_t folder_pos = 36, folder_reserve = 0, block_reserve = 0;
  if (flags & 0x0004) {
    if (cab.size() < 40) return fail(kDamaged);
    folder_pos = 40 + uint64_t{*r.u16(36)};
    folder_reserve = *r.u8(38);
    block_reserve = *r.u8(39);
  }

  std::vector<std::vector<uint8_t>> folders;
  uint64_t unpacked_before = 0;
  for (uint16_t f = 0; f < folder_count; ++f) {
    const uint64_t entry = folder_pos + f * (8 + folder_reserve);
    if (!r.has(entry, 8 + folder_reserve)) return fail(kDamaged);
    uint64_t block = *r.u32(entry);
    const uint16_t blocks = *r.u16(entry + 4);
    const uint16_t type = *r.u16(entry + 6) & 0x000F;
    std::vector<uint8_t> out;
    for (uint16_t b = 0; b < blocks; ++b) {
      if (!r.has(block, 8 + block_reserve)) return fail(kDamaged);
      const uint64_t stored = *r.u16(block + 4);
      const uint64_t unpacked = *r.u16(block + 6);
      const auto data = r.bytes(block + 8 + block_reserve, stored);
      if (!data) return fail(kDamaged);
      if (unpacked > 32768 || unpacked_before + out.size() + unpacked > kMaxOutput) return fail(kTooMuch);
      const size_t before = out.size();
      if (type == 0) {
        if (stored != unpacked) return fail(kDamaged);
        out.insert(out.end(), data->begin(), data->end());
      } else if (type == 1) {
        if (stored < 2 || (*data)[0] != 'C' || (*data)[1] != 'K') return fail("an MSZIP block has no CK");
        if (auto res = inflate(data->subspan(2), unpacked, out, 32768); !res)
          return fail("the cabinet is damaged: " + res.message());
      } else {
        return fail("the cabinet is packed in a way this can't read (only MSZIP)");
      }
      if (out.size() - before != unpacked) return fail(kDamaged);
      block += 8 + block_reserve + stored;
    }
    unpacked_before += out.size();
    folders.push_back(std::move(out));
  }

  std::vector<CabinetFile> files;
  uint64_t pos = *r.u32(16);
  uint64_t copied = 0;
  for (uint16_t i = 0; i < file_count; ++i) {
    if (!r.has(pos, 16)) return fail(kDamaged);
    const uint64_t size = *r.u32(pos);
    const uint64_t offset = *r.u32(pos + 4);
    const uint16_t folder = *r.u16(pos + 8);
    const uint64_t name_at = pos + 16;
    const uint64_t room = std::min<uint64_t>(cab.size() - name_at, 256);
    const void* zero = std::memchr(cab.data() + name_at, 0, room);
    if (!zero) return fail(kDamaged);
    const size_t name_len = static_cast<const uint8_t*>(zero) - (cab.data() + name_at);
    if (folder >= folders.size() || !range_fits(folders[folder].size(), offset, size)) return fail(kDamaged);
    // Entries may overlap; count what is copied out, not what the folders hold.
    copied += size;
    if (copied > kMaxOutput) return fail(kTooMuch);
    std::string_view name(reinterpret_cast<const char*>(cab.data() + name_at), name_len);
    if (const size_t cut = name.find_last_of("/\\"); cut != std::string_view::npos) name = name.substr(cut + 1);
    const auto& src = folders[folder];
    files.push_back(CabinetFile{latin1_to_utf8(name), std::vector<uint8_t>(src.begin() + static_cast<ptrdiff_t>(offset),
                                                                             src.begin() + static_cast<ptrdiff_t>(offset + size))});
    pos = name_at + name_len + 1;
  }
  return files;
}

}  // namespace

CabinetOutcome read_cabinet(std::span<const uint8_t> buffer) {
  CabinetOutcome outcome;
  const ByteReader r(buffer);
  for (uint64_t p = 0; p + 4 <= buffer.size(); ++p) {
    if (std::memcmp(buffer.data() + p, "MSCF", 4) != 0) continue;
    const uint64_t left = buffer.size() - p;
    if (left < 26 || *r.u16(p + 24) != 0x0103 || *r.u32(p + 8) > left) continue;
    auto files = read_one(buffer.subspan(p, *r.u32(p + 8)));
    if (files) {
      outcome.kind = CabinetOutcome::Kind::Files;
      outcome.files = std::move(*files);
      outcome.message.clear();
      return outcome;
    }
    if (outcome.kind != CabinetOutcome::Kind::Message) {
      outcome.kind = CabinetOutcome::Kind::Message;
      outcome.message = files.message();
    }
  }
  return outcome;
}

}  // namespace recomp
