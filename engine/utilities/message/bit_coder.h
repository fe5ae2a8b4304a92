#pragma once
// The message coder's core over the seven words of a MessageBuffer and the bytes of its data,
// free of the guest: values go in and out least significant bit first, fields of 1 to 32 bits
// follow each other without gaps, and a byte-aligned block after a partly used byte skips one
// whole byte. Both ends of every connection run it, so this layout is the wire format.
#include <cstdint>
#include <span>

namespace recomp::engine::bits {

struct MessageWords {
  int32_t allow_overflow = 0;  // a byte-aligned write that does not fit clears the message
  int32_t overflowed = 0;
  uint32_t data = 0;  // guest address of the bytes
  int32_t max_size = 0;
  int32_t cur_size = 0;    // bytes written; a partly written byte counts
  int32_t read_count = 0;  // bytes consumed; a partly read byte counts
  int32_t bit = 0;         // 0-7: next bit inside the last partly used byte
};

// The bytes a coder works on are data[0, max_size): a byte outside them is never written and
// reads as 0, whatever the words say.
enum class BitWrite { Written, NoRoom, BadCount };
BitWrite write_bits(MessageWords& m, std::span<uint8_t> data, int32_t value, int32_t count);
// count < 0: a signed field of -count bits.
int32_t read_bits(MessageWords& m, std::span<const uint8_t> data, int32_t count);

// A byte-aligned write of length bytes: first the alignment, then the room check.
enum class Room { Fits, Full, LongerThanBuffer, Overflow };
Room make_room(MessageWords& m, int32_t length);
// Where the block goes (an offset into data); cur_size grows by length.
int32_t take_room(MessageWords& m, int32_t length);

void clear(MessageWords& m);  // cur_size, overflowed and bit 0
void align_read(MessageWords& m);
// A reader has n bytes left (read_count + n <= cur_size, compared before anything is read).
bool bytes_left(const MessageWords& m, int32_t n);

}  // namespace recomp::engine::bits
