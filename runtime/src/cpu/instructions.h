#pragma once
// Shared routines for the x86 instructions that the recompiled code doesn't translate inline.
// Guest addresses wrap modulo 2^32.
#include <cstdint>
#include <string_view>

namespace recomp {

struct CpuContext;

void cpu_div(CpuContext& c, uint32_t divisor);   // DIV r/m32
void cpu_idiv(CpuContext& c, int32_t divisor);   // IDIV r/m32
uint32_t cpu_eflags(const CpuContext& c);        // the word PUSHFD pushes
void cpu_pushad(CpuContext& c);                  // PUSHAD

// size: 1, 2, anything else means 4. rep: 0 or 1.
void cpu_movs(CpuContext& c, uint32_t size, uint32_t rep);
void cpu_stos(CpuContext& c, uint32_t size, uint32_t rep);
// mode: 0 none, 1 REPE, anything else REPNE.
void cpu_scas(CpuContext& c, uint32_t size, uint32_t mode);
void cpu_cmps(CpuContext& c, uint32_t size, uint32_t mode);

double x87_load_extended(const CpuContext& c, uint32_t address);           // FLD m80
void x87_store_extended(CpuContext& c, uint32_t address, double value);     // FSTP m80
double x87_round(const CpuContext& c, double value);                        // FRNDINT
int32_t x87_to_int32(const CpuContext& c, double value);                    // FIST m32
int64_t x87_to_int64(const CpuContext& c, double value);                    // FISTP m64
// FISTP m64 under chop (the C runtime's _ftol): NaN and out of range give 0x8000000000000000.
int64_t x87_truncate_to_int64(const CpuContext& c, double value);
void x87_scale(CpuContext& c);                                              // FSCALE

[[noreturn]] void untranslated_instruction(uint32_t address, std::string_view mnemonic);

}  // namespace recomp
