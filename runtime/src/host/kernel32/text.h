#pragma once
// Text and code-page answers: every 8-bit guest text is Latin-1, whatever code page a call
// names.
#include <cstdint>

namespace recomp {
struct CpuContext;
}

namespace recomp::kernel32 {

// Unicode lower case of a Latin-1 character: A-Z and 0xC0-0xDE except 0xD7 move by 0x20.
uint8_t latin1_lower(uint8_t ch);

// GetStringType's word for the character with this low byte.
uint16_t character_type(uint8_t ch);

// (number * numerator + denominator / 2) / denominator in 64 bits, truncating; -1 for a
// denominator of 0.
int32_t mul_div(int32_t number, int32_t numerator, int32_t denominator);

uint32_t lstrlenA(CpuContext& c, uint32_t text);
uint32_t lstrcpyA(CpuContext& c, uint32_t to, uint32_t from);
uint32_t lstrcatA(CpuContext& c, uint32_t to, uint32_t from);
uint32_t CompareStringA(CpuContext& c, uint32_t locale, uint32_t flags, uint32_t a, uint32_t a_count, uint32_t b,
                        uint32_t b_count);
uint32_t CompareStringW(CpuContext& c, uint32_t locale, uint32_t flags, uint32_t a, uint32_t a_count, uint32_t b,
                        uint32_t b_count);
uint32_t LCMapStringA(CpuContext& c, uint32_t locale, uint32_t flags, uint32_t source, uint32_t source_count,
                      uint32_t target, uint32_t target_count);
uint32_t LCMapStringW(CpuContext& c, uint32_t locale, uint32_t flags, uint32_t source, uint32_t source_count,
                      uint32_t target, uint32_t target_count);
uint32_t GetStringTypeA(CpuContext& c, uint32_t locale, uint32_t info, uint32_t source, uint32_t count,
                        uint32_t types);
uint32_t GetStringTypeW(CpuContext& c, uint32_t info, uint32_t source, uint32_t count, uint32_t types);
uint32_t MultiByteToWideChar(CpuContext& c, uint32_t code_page, uint32_t flags, uint32_t source, uint32_t count,
                             uint32_t target, uint32_t target_count);
uint32_t WideCharToMultiByte(CpuContext& c, uint32_t code_page, uint32_t flags, uint32_t source, uint32_t count,
                             uint32_t target, uint32_t target_count, uint32_t default_char, uint32_t used_default);
uint32_t GetCPInfo(CpuContext& c, uint32_t code_page, uint32_t info);
uint32_t MulDiv(CpuContext& c, uint32_t number, uint32_t numerator, uint32_t denominator);

}  // namespace recomp::kernel32
