#pragma once
// Heap, Global and Virtual memory over the guest heap, and thread-local storage slots.
#include <cstdint>

namespace recomp {
struct CpuContext;
}

namespace recomp::kernel32 {

// VirtualAlloc never hands out memory at or past the guest stack's lowest page.
inline constexpr uint32_t kVirtualLimit = 0x6FC00000u;

uint32_t HeapAlloc(CpuContext& c, uint32_t heap, uint32_t flags, uint32_t bytes);
uint32_t HeapFree(CpuContext& c, uint32_t heap, uint32_t flags, uint32_t block);
uint32_t HeapReAlloc(CpuContext& c, uint32_t heap, uint32_t flags, uint32_t block, uint32_t bytes);
uint32_t HeapSize(CpuContext& c, uint32_t heap, uint32_t flags, uint32_t block);
uint32_t GlobalAlloc(CpuContext& c, uint32_t flags, uint32_t bytes);
uint32_t GlobalReAlloc(CpuContext& c, uint32_t block, uint32_t bytes, uint32_t flags);
uint32_t GlobalFree(CpuContext& c, uint32_t block);
uint32_t VirtualAlloc(CpuContext& c, uint32_t address, uint32_t size, uint32_t type, uint32_t protect);
uint32_t TlsAlloc(CpuContext& c);
uint32_t TlsGetValue(CpuContext& c, uint32_t index);
uint32_t TlsSetValue(CpuContext& c, uint32_t index, uint32_t value);

}  // namespace recomp::kernel32
