#pragma once
// Bodies of byteorder.h, included only where a module instantiates them.
#include <bit>

#include "modules/framework/byteorder.h"

namespace recomp::fw {

namespace detail {
constexpr uint32_t reverse_bytes(uint32_t v) {
  return (v & 0xFFu) << 24 | (v >> 8 & 0xFFu) << 16 | (v >> 16 & 0xFFu) << 8 | v >> 24;
}
}  // namespace detail

template <class P>
void ByteOrder<P>::InitByteOrder(CpuContext& c) {
  constexpr ByteOrderProfile b = P::kByteOrder;
  // The probe reads back bytes 1, 0 through guest memory, as the module does: the guest is
  // little-endian, so the other branch never runs here but is kept for the table's sake.
  Local probe(c, 2);
  w8(c, probe.address(), 1);
  w8(c, probe.address() + 1, 0);
  const bool little = static_cast<int16_t>(r16(c, probe.address())) == 1;
  w32(c, b.big_endian_flag, little ? 0u : 1u);
  auto put = [&](uint32_t slot, uint32_t on_little, uint32_t on_big) {
    w32(c, b.table + 4 * slot, little ? on_little : on_big);
  };
  // The module writes the slots in this order.
  put(ByteOrderSlot::k16Big, b.swap16, b.keep16);
  put(ByteOrderSlot::k16Little, b.keep16, b.swap16);
  put(ByteOrderSlot::k16WideBig, b.swap16_wide, b.keep16);
  put(ByteOrderSlot::k16WideLittle, b.keep16, b.swap16_wide);
  put(ByteOrderSlot::k32Big, b.swap32, b.keep32);
  put(ByteOrderSlot::k32Little, b.keep32, b.swap32);
  put(ByteOrderSlot::kFloatBig, b.swap_float, b.keep_float);
  put(ByteOrderSlot::kFloatLittle, b.keep_float, b.swap_float);
}

template <class P>
void ByteOrder<P>::through16(CpuContext& c, uint16_t value, uint32_t slot) {
  c.eax = (c.eax & 0xFFFF0000u) | value;
  call_c(c, r32(c, P::kByteOrder.table + 4 * slot), c.eax);
}

template <class P>
void ByteOrder<P>::ToLittleEndian16(CpuContext& c, uint16_t value) {
  through16(c, value, ByteOrderSlot::k16Little);
}

template <class P>
void ByteOrder<P>::ToBigEndian16(CpuContext& c, uint16_t value) {
  through16(c, value, ByteOrderSlot::k16Big);
}

template <class P>
void ByteOrder<P>::ToLittleEndian16Alt(CpuContext& c, uint16_t value) {
  through16(c, value, ByteOrderSlot::k16WideLittle);
}

template <class P>
uint32_t ByteOrder<P>::ToLittleEndian32(CpuContext& c, uint32_t value) {
  return call_c<uint32_t>(c, r32(c, P::kByteOrder.table + 4 * ByteOrderSlot::k32Little), value);
}

template <class P>
double ByteOrder<P>::ToLittleEndianFloat(CpuContext& c, uint32_t bits) {
  return call_c<double>(c, r32(c, P::kByteOrder.table + 4 * ByteOrderSlot::kFloatLittle), bits);
}

template <class P>
void ByteOrder<P>::KeepBytes16(CpuContext& c, uint16_t value) {
  c.eax = (c.eax & 0xFFFF0000u) | value;
}

template <class P>
uint32_t ByteOrder<P>::SwapBytes16(CpuContext&, uint16_t value) {
  return static_cast<uint32_t>((value & 0xFFu) << 8 | value >> 8);
}

template <class P>
uint32_t ByteOrder<P>::SwapBytes16Wide(CpuContext& c, uint32_t word) {
  return SwapBytes16(c, static_cast<uint16_t>(word));
}

template <class P>
uint32_t ByteOrder<P>::SwapBytes32(CpuContext&, uint32_t value) {
  return detail::reverse_bytes(value);
}

template <class P>
uint32_t ByteOrder<P>::KeepBytes32(CpuContext&, uint32_t value) {
  return value;
}

// A float loaded onto the x87 stack: a signalling NaN comes back quiet, as the load makes it.
template <class P>
double ByteOrder<P>::SwapBytesFloat(CpuContext&, uint32_t bits) {
  return static_cast<double>(std::bit_cast<float>(detail::reverse_bytes(bits)));
}

template <class P>
double ByteOrder<P>::KeepBytesFloat(CpuContext&, uint32_t bits) {
  return static_cast<double>(std::bit_cast<float>(bits));
}

template <class P>
std::vector<DispatchEntry> ByteOrder<P>::entries() {
  constexpr ByteOrderProfile b = P::kByteOrder;
  std::vector<DispatchEntry> out;
  add_c<b.to_little_endian16, &ByteOrder::ToLittleEndian16>(out);
  add_c<b.to_big_endian16, &ByteOrder::ToBigEndian16>(out);
  add_c<b.to_little_endian16_alt, &ByteOrder::ToLittleEndian16Alt>(out);
  add_c<b.to_little_endian32, &ByteOrder::ToLittleEndian32>(out);
  add_c<b.to_little_endian_float, &ByteOrder::ToLittleEndianFloat>(out);
  add_c<b.swap16, &ByteOrder::SwapBytes16>(out);
  add_c<b.keep16, &ByteOrder::KeepBytes16>(out);
  add_c<b.swap16_wide, &ByteOrder::SwapBytes16Wide>(out);
  add_c<b.swap32, &ByteOrder::SwapBytes32>(out);
  add_c<b.keep32, &ByteOrder::KeepBytes32>(out);
  add_c<b.swap_float, &ByteOrder::SwapBytesFloat>(out);
  add_c<b.keep_float, &ByteOrder::KeepBytesFloat>(out);
  add_c<b.init, &ByteOrder::InitByteOrder>(out);
  return out;
}

}  // namespace recomp::fw
