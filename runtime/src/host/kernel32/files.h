#pragma once
// Guest file handles over real host files in the game folder.
#include <cstdint>
#include <string>

namespace recomp {

struct CpuContext;

// Opens (or creates) the file the guest names; the new counted handle, or 0xFFFFFFFF with the
// last-error word set (80 when CREATE_NEW finds the file, 2 for every other failure).
uint32_t open_guest_file(CpuContext& c, const std::string& name, uint32_t access, uint32_t disposition);

// Reads up to count bytes into guest memory at buffer (clamped at the top of guest memory);
// the bytes that arrived. A handle not in the table gives 0.
uint32_t read_guest_file(CpuContext& c, uint32_t handle, uint32_t buffer, uint32_t count);

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t CreateFileA(CpuContext& c, uint32_t name, uint32_t access, uint32_t share, uint32_t security,
                     uint32_t disposition, uint32_t flags, uint32_t templ);
uint32_t CreateFileW(CpuContext& c, uint32_t name, uint32_t access, uint32_t share, uint32_t security,
                     uint32_t disposition, uint32_t flags, uint32_t templ);
uint32_t OpenFile(CpuContext& c, uint32_t name, uint32_t reopen, uint32_t style);
uint32_t ReadFile(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count, uint32_t read, uint32_t overlapped);
uint32_t lread(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count);
uint32_t WriteFile(CpuContext& c, uint32_t file, uint32_t buffer, uint32_t count, uint32_t written,
                   uint32_t overlapped);
uint32_t SetFilePointer(CpuContext& c, uint32_t file, uint32_t distance, uint32_t high, uint32_t method);
uint32_t llseek(CpuContext& c, uint32_t file, uint32_t offset, uint32_t origin);
uint32_t GetFileSize(CpuContext& c, uint32_t file, uint32_t high);
uint32_t GetFileInformationByHandle(CpuContext& c, uint32_t file, uint32_t information);
uint32_t GetFileType(CpuContext& c, uint32_t file);
uint32_t SetEndOfFile(CpuContext& c, uint32_t file);
uint32_t CloseHandle(CpuContext& c, uint32_t object);
uint32_t lclose(CpuContext& c, uint32_t file);

}  // namespace recomp::kernel32
