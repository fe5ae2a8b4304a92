#pragma once
// Byte-order conversion, written once for every module copy that has them: a table of eight
// conversion routines filled after probing the processor's order, the routines themselves, and
// the wrappers that convert through a slot of the table.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// The table holds the conversions' addresses, so a copy whose module gives them none takes
// project-assigned ones (docs/module-code.md, point 9).
constexpr bool project_assigned(uint32_t address) { return address >= 0xD0000000u && address <= 0xD2FFFFF0u; }

// Where one module keeps its copy (P::kByteOrder); an address of 0: this copy has no such routine.
struct ByteOrderProfile {
  // Wrappers, each through one slot.
  uint32_t to_little_endian16 = 0;      // slot 4
  uint32_t to_big_endian16 = 0;         // slot 6
  uint32_t to_little_endian16_alt = 0;  // slot 5, also ToLittleEndianShort
  uint32_t to_little_endian32 = 0;      // slot 3
  uint32_t to_little_endian_float = 0;  // slot 0
  // Conversions: module code or project-assigned addresses.
  uint32_t swap16 = 0;
  uint32_t keep16 = 0;
  uint32_t swap16_wide = 0;  // a 32-bit word of which the low 16 bits count; also SwapBytes16Word
  uint32_t swap32 = 0;
  uint32_t keep32 = 0;
  uint32_t swap_float = 0;
  uint32_t keep_float = 0;
  uint32_t init = 0;
  uint32_t table = 0;            // eight routine addresses
  uint32_t big_endian_flag = 0;  // int32: 1 when the probe found a big-endian processor

  // The wrappers and InitByteOrder, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 6> routines() const {
    return {to_little_endian16, to_big_endian16, to_little_endian16_alt, to_little_endian32, to_little_endian_float,
            init};
  }
  constexpr std::array<uint32_t, 7> conversions() const {
    return {swap16, keep16, swap16_wide, swap32, keep32, swap_float, keep_float};
  }
};

template <class Crt>
constexpr bool conversions_placed(const ByteOrderProfile& b) {
  for (uint32_t a : b.conversions())
    if (!in_module_code<Crt>(a) && !project_assigned(a)) return false;
  return true;
}

// Slots of the table: what each converts to or from.
struct ByteOrderSlot {
  static constexpr uint32_t kFloatLittle = 0;
  static constexpr uint32_t k16WideBig = 1;
  static constexpr uint32_t kFloatBig = 2;
  static constexpr uint32_t k32Little = 3;
  static constexpr uint32_t k16Little = 4;
  static constexpr uint32_t k16WideLittle = 5;
  static constexpr uint32_t k16Big = 6;
  static constexpr uint32_t k32Big = 7;
};

template <class P>
struct ByteOrder {
  static_assert(all_in_code<typename P::Crt>(P::kByteOrder), "a routine address lies outside the module's code");
  static_assert(conversions_placed<typename P::Crt>(P::kByteOrder),
                "a conversion lies neither in the module's code nor among the project-assigned addresses");

  static void InitByteOrder(CpuContext& c);
  // The 16-bit wrappers put the value into AX, keeping the upper half of EAX, and call their
  // slot with EAX; EAX is what the slot's routine leaves (KeepBytes16 changes only AX).
  static void ToLittleEndian16(CpuContext& c, uint16_t value);
  static void ToBigEndian16(CpuContext& c, uint16_t value);
  static void ToLittleEndian16Alt(CpuContext& c, uint16_t value);
  static uint32_t ToLittleEndian32(CpuContext& c, uint32_t value);
  // The float's bits as they lie on the stack, handed on unchanged; the result comes back on the x87 stack.
  static double ToLittleEndianFloat(CpuContext& c, uint32_t bits);
  // Change only AX; the upper half of EAX keeps what the caller left there.
  static void KeepBytes16(CpuContext& c, uint16_t value);
  static uint32_t SwapBytes16(CpuContext& c, uint16_t value);
  static uint32_t SwapBytes16Wide(CpuContext& c, uint32_t word);
  static uint32_t SwapBytes32(CpuContext& c, uint32_t value);
  static uint32_t KeepBytes32(CpuContext& c, uint32_t value);
  // The float's bits as they lie on the stack; the result goes through the x87 stack.
  static double SwapBytesFloat(CpuContext& c, uint32_t bits);
  static double KeepBytesFloat(CpuContext& c, uint32_t bits);

  static std::vector<DispatchEntry> entries();

 private:
  static void through16(CpuContext& c, uint16_t value, uint32_t slot);
};

template <class P>
inline constexpr DispatchEntry kInitByteOrder = c_at<P::kByteOrder.init, &ByteOrder<P>::InitByteOrder>;
template <class P>
inline constexpr DispatchEntry kToLittleEndian16 =
    c_at<P::kByteOrder.to_little_endian16, &ByteOrder<P>::ToLittleEndian16>;
template <class P>
inline constexpr DispatchEntry kToBigEndian16 = c_at<P::kByteOrder.to_big_endian16, &ByteOrder<P>::ToBigEndian16>;
template <class P>
inline constexpr DispatchEntry kToLittleEndian16Alt =
    c_at<P::kByteOrder.to_little_endian16_alt, &ByteOrder<P>::ToLittleEndian16Alt>;
template <class P>
inline constexpr DispatchEntry kToLittleEndian32 =
    c_at<P::kByteOrder.to_little_endian32, &ByteOrder<P>::ToLittleEndian32>;
template <class P>
inline constexpr DispatchEntry kToLittleEndianFloat =
    c_at<P::kByteOrder.to_little_endian_float, &ByteOrder<P>::ToLittleEndianFloat>;
template <class P>
inline constexpr DispatchEntry kSwapBytes16 = c_at<P::kByteOrder.swap16, &ByteOrder<P>::SwapBytes16>;
template <class P>
inline constexpr DispatchEntry kKeepBytes16 = c_at<P::kByteOrder.keep16, &ByteOrder<P>::KeepBytes16>;
template <class P>
inline constexpr DispatchEntry kSwapBytes16Wide = c_at<P::kByteOrder.swap16_wide, &ByteOrder<P>::SwapBytes16Wide>;
template <class P>
inline constexpr DispatchEntry kSwapBytes32 = c_at<P::kByteOrder.swap32, &ByteOrder<P>::SwapBytes32>;
template <class P>
inline constexpr DispatchEntry kKeepBytes32 = c_at<P::kByteOrder.keep32, &ByteOrder<P>::KeepBytes32>;
template <class P>
inline constexpr DispatchEntry kSwapBytesFloat = c_at<P::kByteOrder.swap_float, &ByteOrder<P>::SwapBytesFloat>;
template <class P>
inline constexpr DispatchEntry kKeepBytesFloat = c_at<P::kByteOrder.keep_float, &ByteOrder<P>::KeepBytesFloat>;

}  // namespace recomp::fw
