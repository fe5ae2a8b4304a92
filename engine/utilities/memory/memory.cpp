#include "engine/utilities/memory/memory.h"

#include <cstring>
#include <string>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using H = MemoryBlockHeader;
using Crt = crt::api<crt::EngineCrt>;

constexpr uint32_t head_of(int32_t tag) { return kMemoryTagLists + H::kSize * static_cast<uint32_t>(tag); }

// The lists have thirteen heads; no caller passes another tag, and none may be indexed.
void refuse_tag(CpuContext& c, const char* routine, int32_t tag) {
  note_mended(routine, "tag " + std::to_string(tag) + " refused, there is no such list");
  report_error(c, routine, 0, supplied(c, Supplied::HeapTagOutOfRange), tag);
}

uint32_t trailer_of(const CpuContext& c, uint32_t block) { return block + r32(c, block + H::kTotalSize) - 4; }

// The label of tags 1-12; the report's loop asks for no other.
uint32_t tag_label(CpuContext& c, int32_t tag) {
  if (tag < 1 || tag > 12) report_error(c, "PrintMemoryReport", 0, supplied(c, Supplied::HeapNoLabel), tag);
  const uint32_t first = static_cast<uint32_t>(Supplied::HeapLabel1);
  return supplied(c, static_cast<Supplied>(first + static_cast<uint32_t>(tag - 1)));
}

uint32_t allocate_cleared(CpuContext& c, int32_t size, int32_t tag) {
  const uint32_t p = call_c<uint32_t, kAllocateMemory>(c, size, tag);
  if (p != 0) std::memset(guest_span(c, p, static_cast<uint32_t>(size)), 0, static_cast<uint32_t>(size));
  return p;
}

}  // namespace

uint32_t AllocateMemory(CpuContext& c, int32_t size, int32_t tag) {
  if (size <= 0) {
    print_developer(c, supplied(c, Supplied::HeapSizeWarning), size, tag);
    return 0;
  }
  if (tag == 0) report_error(c, "AllocateMemory", 0, supplied(c, Supplied::HeapTagZero));
  if (tag < 0 || tag >= kMemoryTagCount) refuse_tag(c, "AllocateMemory", tag);
  // size is at most 0x7FFFFFFF, so the sum cannot wrap in 32 unsigned bits.
  const uint32_t total = (static_cast<uint32_t>(size) + 23) & ~3u;
  const uint32_t block = Crt::malloc(c, total);
  if (block == 0) report_error(c, "AllocateMemory", 0, supplied(c, Supplied::HeapNoMemory), total);
  const uint32_t head = head_of(tag);
  const uint32_t last = r32(c, head + H::kPrevious);
  w32(c, block + H::kTotalSize, total);
  w32(c, block + H::kGuard, kMemoryGuard);
  w32(c, block + H::kNext, head);
  w32(c, block + H::kPrevious, last);
  w32(c, last + H::kNext, block);
  w32(c, head + H::kPrevious, block);
  w32(c, block + total - 4, kMemoryGuard);
  return block + H::kSize;
}

void FreeMemory(CpuContext& c, uint32_t pointer) {
  if (pointer == 0) report_error(c, "FreeMemory", 1, supplied(c, Supplied::HeapNullFree));
  const uint32_t block = pointer - H::kSize;
  if (r32(c, block + H::kGuard) != kMemoryGuard)
    report_error(c, "FreeMemory", 0, supplied(c, Supplied::HeapHeaderGuard));
  if (r32(c, trailer_of(c, block)) != kMemoryGuard)
    report_error(c, "FreeMemory", 0, supplied(c, Supplied::HeapTrailerGuard));
  const uint32_t previous = r32(c, block + H::kPrevious);
  const uint32_t next = r32(c, block + H::kNext);
  w32(c, previous + H::kNext, next);
  w32(c, next + H::kPrevious, previous);
  w32(c, block + H::kNext, block);
  w32(c, block + H::kPrevious, block);
  Crt::free(c, block);
}

void FreeMemoryByTag(CpuContext& c, int32_t tag) {
  if (tag < 0 || tag >= kMemoryTagCount) refuse_tag(c, "FreeMemoryByTag", tag);
  const uint32_t head = head_of(tag);
  for (uint32_t block = r32(c, head + H::kNext); block != head;) {
    const uint32_t next = r32(c, block + H::kNext);
    call_c<void, kFreeMemory>(c, block + H::kSize);
    block = next;
  }
}

void CheckMemoryGuards(CpuContext& c) {
  for (int32_t tag = 0; tag < kMemoryTagCount; ++tag) {
    const uint32_t head = head_of(tag);
    for (uint32_t block = r32(c, head + H::kNext); block != head; block = r32(c, block + H::kNext))
      if (r32(c, trailer_of(c, block)) != kMemoryGuard) report_error(c, "CheckMemoryGuards", 0, kMemoryGuardText);
  }
}

void TouchAllMemory(CpuContext& c) {
  call_c<void, kCheckMemoryGuards>(c);
  const auto start = call_c<int32_t>(c, service::kGetMilliseconds);
  int32_t sum = 0;
  for (int32_t tag = 0; tag < kMemoryTagCount; ++tag) {
    const uint32_t head = head_of(tag);
    for (uint32_t block = r32(c, head + H::kNext); block != head; block = r32(c, block + H::kNext)) {
      const auto total = static_cast<int32_t>(r32(c, block + H::kTotalSize));
      if (total < 4) continue;
      const uint32_t words = static_cast<uint32_t>(total) / 4;
      const uint8_t* bytes = guest_span(c, block, uint64_t{words} * 4);
      for (uint32_t i = 0; i < words; ++i) {
        int32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        sum += word;
      }
    }
  }
  const auto end = call_c<int32_t>(c, service::kGetMilliseconds);
  const uint32_t developer = r32(c, kDeveloperVariable);
  if (static_cast<int32_t>(r32(c, developer + ConsoleVariable::kInteger)) == 2)
    print_developer(c, kMemoryTouchFormat, sum * 4 / 1024, end - start);
}

void InitMemory(CpuContext& c) {
  std::memset(guest_span(c, kMemoryTagLists, H::kSize * kMemoryTagCount), 0, H::kSize * kMemoryTagCount);
  for (int32_t tag = 0; tag < kMemoryTagCount; ++tag) {
    const uint32_t head = head_of(tag);
    w32(c, head + H::kNext, head);
    w32(c, head + H::kPrevious, head);
  }
  call_c(c, service::kAddCommand, kMemoryCommandName, static_cast<uint32_t>(kPrintMemoryReport.address));
}

void ShutdownMemory(CpuContext& c) {
  call_c<void, kCheckMemoryGuards>(c);
  for (int32_t tag = 0; tag < kMemoryTagCount; ++tag) call_c<void, kFreeMemoryByTag>(c, tag);
}

void PrintMemoryReport(CpuContext& c) {
  print_message(c, supplied(c, Supplied::HeapReportHeading));
  int32_t all_bytes = 0, all_blocks = 0;
  for (int32_t tag = 1; tag < kMemoryTagCount; ++tag) {
    int32_t bytes = 0, blocks = 0;
    const uint32_t head = head_of(tag);
    for (uint32_t block = r32(c, head + H::kNext); block != head; block = r32(c, block + H::kNext)) {
      const auto total = static_cast<int32_t>(r32(c, block + H::kTotalSize));
      if (call_c<int32_t>(c, service::kGetCommandArgCount) != 1)
        print_message(c, supplied(c, Supplied::HeapReportBlock), block, total);
      bytes += total;
      ++blocks;
    }
    print_message(c, supplied(c, Supplied::HeapReportTag), bytes / 1024, blocks, tag_label(c, tag));
    all_bytes += bytes;
    all_blocks += blocks;
  }
  const double scaled = static_cast<double>(all_bytes) * ldf(c, supplied(c, Supplied::HeapReportScale));
  print_message(c, supplied(c, Supplied::HeapReportTotal), scaled, all_blocks);
}

uint32_t AllocateGeneralMemory(CpuContext& c, int32_t size) {
  return allocate_cleared(c, size, memory_tag::kGeneral);
}

uint32_t AllocateMapMemory(CpuContext& c, int32_t size) { return allocate_cleared(c, size, memory_tag::kMap); }

uint32_t AllocateFileMemory(CpuContext& c, int32_t size) {
  return call_c<uint32_t, kAllocateMemory>(c, size, memory_tag::kFile);
}

void FreeMapMemory(CpuContext& c) { call_c<void, kFreeMemoryByTag>(c, memory_tag::kMap); }

void FreeFileMemory(CpuContext& c, uint32_t pointer) { call_c<void, kFreeMemory>(c, pointer); }

void DoNothing(CpuContext&) {}

std::vector<DispatchEntry> memory_entries() {
  return {kFreeMemory,         kFreeMemoryByTag, kAllocateMemory, kCheckMemoryGuards,
          kPrintMemoryReport,  kInitMemory,      kShutdownMemory, kAllocateMapMemory,
          kAllocateFileMemory, kFreeFileMemory,  kDoNothing,      kAllocateGeneralMemory};
}

}  // namespace recomp::engine
