#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/src/host/kernel32/files.h"
#include "runtime/src/host/kernel32/guest_paths.h"
#include "runtime/src/host/kernel32/kernel32.h"
#include "runtime/src/host/kernel32/memory.h"
#include "runtime/src/host/kernel32/modules.h"
#include "runtime/src/host/kernel32/search.h"
#include "runtime/src/host/kernel32/sync.h"
#include "runtime/src/host/kernel32/text.h"
#include "runtime/src/host/kernel32/time_process.h"
#include "runtime/src/host/mod/handler_entry.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace kernel32 {
namespace {

// Fixed answers, by argument words.
template <uint32_t V>
uint32_t answer0(CpuContext&) {
  return V;
}
template <uint32_t V>
uint32_t answer1(CpuContext&, uint32_t) {
  return V;
}
template <uint32_t V>
uint32_t answer2(CpuContext&, uint32_t, uint32_t) {
  return V;
}
template <uint32_t V>
uint32_t answer3(CpuContext&, uint32_t, uint32_t, uint32_t) {
  return V;
}
uint32_t same_as_argument(CpuContext&, uint32_t value) { return value; }
uint32_t FormatMessageA(CpuContext&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return 0;
}
// No thread is ever started for the modules: the one caller (the renderer's hand-over) takes 0 as
// "no render thread" and keeps drawing on the game thread.
uint32_t CreateThread(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  c.runtime->last_error = 50;  // ERROR_NOT_SUPPORTED
  return 0;
}
uint32_t GetLocaleInfo(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t) {
  c.runtime->last_error = 1;
  return 0;
}
uint32_t SetLastError(CpuContext& c, uint32_t value) {
  c.runtime->last_error = value;
  return 0;
}
uint32_t GetLastError(CpuContext& c) { return c.runtime->last_error; }

struct Served {
  std::string_view name;
  GuestApiHandler handler;
};

// A handler whose pop count is checked against the body's parameters at compile time.
#define K32(name, body, words) Served{name, std_handler<&body, 4 * (words)>}

constexpr Served kServed[] = {
    // Fixed answers.
    K32("HeapCompact", answer2<0>, 2),
    K32("IsBadReadPtr", answer2<0>, 2),
    K32("IsBadWritePtr", answer2<0>, 2),
    K32("WaitForSingleObject", answer2<0>, 2),
    K32("DeleteCriticalSection", answer1<0>, 1),
    K32("EnterCriticalSection", answer1<0>, 1),
    K32("InitializeCriticalSection", answer1<0>, 1),
    K32("IsBadCodePtr", answer1<0>, 1),
    K32("LeaveCriticalSection", answer1<0>, 1),
    K32("SetErrorMode", answer1<0>, 1),
    K32("SetUnhandledExceptionFilter", answer1<0>, 1),
    K32("UnhandledExceptionFilter", answer1<0>, 1),
    K32("HeapCreate", answer3<1>, 3),
    K32("HeapValidate", answer3<1>, 3),
    K32("VirtualFree", answer3<1>, 3),
    K32("DisableThreadLibraryCalls", answer1<1>, 1),
    K32("FlushFileBuffers", answer1<1>, 1),
    K32("FreeEnvironmentStringsA", answer1<1>, 1),
    K32("FreeEnvironmentStringsW", answer1<1>, 1),
    K32("GlobalUnlock", answer1<1>, 1),
    K32("HeapDestroy", answer1<1>, 1),
    K32("IsValidCodePage", answer1<1>, 1),
    K32("ReleaseMutex", answer1<1>, 1),
    K32("ResetEvent", answer1<1>, 1),
    K32("SetCurrentDirectoryA", answer1<1>, 1),
    K32("SetEvent", answer1<1>, 1),
    K32("TlsFree", answer1<1>, 1),
    K32("Beep", answer2<1>, 2),
    K32("IsValidLocale", answer2<1>, 2),
    K32("SetConsoleCtrlHandler", answer2<1>, 2),
    K32("SetEnvironmentVariableA", answer2<1>, 2),
    K32("SetEnvironmentVariableW", answer2<1>, 2),
    K32("SetFileAttributesA", answer2<1>, 2),
    K32("SetPriorityClass", answer2<1>, 2),
    K32("SetStdHandle", answer2<1>, 2),
    K32("SetThreadPriority", answer2<1>, 2),
    K32("GetStdHandle", same_as_argument, 1),
    K32("GlobalHandle", same_as_argument, 1),
    K32("GlobalLock", same_as_argument, 1),
    K32("SetHandleCount", same_as_argument, 1),
    K32("GetCurrentProcessId", answer0<1>, 0),
    K32("GetCurrentThreadId", answer0<1>, 0),
    K32("GetCurrentProcess", answer0<0xFFFFFFFF>, 0),
    K32("GetCurrentThread", answer0<0xFFFFFFFE>, 0),
    K32("GetSystemDefaultLangID", answer0<1033>, 0),
    K32("GetUserDefaultLCID", answer0<1033>, 0),
    K32("GetACP", answer0<1252>, 0),
    K32("GetOEMCP", answer0<437>, 0),
    K32("GetVersion", answer0<0xC0000A04>, 0),
    K32("FormatMessageA", FormatMessageA, 7),
    K32("CreateThread", CreateThread, 6),
    K32("GetLocaleInfoA", GetLocaleInfo, 4),
    K32("GetLocaleInfoW", GetLocaleInfo, 4),
    K32("SetLastError", SetLastError, 1),
    K32("GetLastError", GetLastError, 0),
    // Paths.
    K32("GetFileAttributesA", GetFileAttributesA, 1),
    K32("DeleteFileA", DeleteFileA, 1),
    K32("MoveFileA", MoveFileA, 2),
    K32("CopyFileA", CopyFileA, 3),
    K32("CreateDirectoryA", CreateDirectoryA, 2),
    K32("RemoveDirectoryA", RemoveDirectoryA, 1),
    K32("GetCurrentDirectoryA", GetCurrentDirectoryA, 2),
    K32("GetFullPathNameA", GetFullPathNameA, 4),
    K32("GetSystemDirectoryA", GetSystemDirectoryA, 2),
    K32("GetDiskFreeSpaceA", GetDiskFreeSpaceA, 5),
    K32("GetDriveTypeA", GetDriveTypeA, 1),
    // Modules.
    K32("LoadLibraryA", LoadLibraryA, 1),
    K32("FreeLibrary", FreeLibrary, 1),
    K32("GetProcAddress", GetProcAddress, 2),
    K32("GetModuleHandleA", GetModuleHandleA, 1),
    K32("GetModuleFileNameA", GetModuleFileNameA, 3),
    // Memory and thread-local storage.
    K32("HeapAlloc", HeapAlloc, 3),
    K32("HeapFree", HeapFree, 3),
    K32("HeapReAlloc", HeapReAlloc, 4),
    K32("HeapSize", HeapSize, 3),
    K32("GlobalAlloc", GlobalAlloc, 2),
    K32("GlobalReAlloc", GlobalReAlloc, 3),
    K32("GlobalFree", GlobalFree, 1),
    K32("VirtualAlloc", VirtualAlloc, 4),
    K32("TlsAlloc", TlsAlloc, 0),
    K32("TlsGetValue", TlsGetValue, 1),
    K32("TlsSetValue", TlsSetValue, 2),
    // Time, environment and process.
    K32("GetTickCount", GetTickCount, 0),
    K32("GetSystemTime", GetSystemTime, 1),
    K32("GetLocalTime", GetSystemTime, 1),
    K32("FileTimeToSystemTime", FileTimeToSystemTime, 2),
    K32("FileTimeToLocalFileTime", FileTimeToLocalFileTime, 2),
    K32("GetTimeZoneInformation", GetTimeZoneInformation, 1),
    K32("GetVersionExA", GetVersionExA, 1),
    K32("GetCommandLineA", GetCommandLineA, 0),
    K32("GetCommandLineW", GetCommandLineW, 0),
    K32("GetEnvironmentStrings", GetEnvironmentStrings, 0),
    K32("GetEnvironmentStringsW", GetEnvironmentStringsW, 0),
    K32("GetStartupInfoA", GetStartupInfoA, 1),
    K32("GetSystemInfo", GetSystemInfo, 1),
    K32("GlobalMemoryStatus", GlobalMemoryStatus, 1),
    K32("OutputDebugStringA", OutputDebugStringA, 1),
    K32("ExitProcess", ExitProcess, 1),
    K32("TerminateProcess", TerminateProcess, 2),
    // Synchronisation.
    K32("CreateMutexA", CreateMutexA, 3),
    K32("CreateEventA", CreateEventA, 4),
    K32("InterlockedIncrement", InterlockedIncrement, 1),
    K32("InterlockedDecrement", InterlockedDecrement, 1),
    K32("Sleep", Sleep, 1),
    // File handles.
    K32("CreateFileA", CreateFileA, 7),
    K32("CreateFileW", CreateFileW, 7),
    K32("OpenFile", OpenFile, 3),
    K32("ReadFile", ReadFile, 5),
    K32("_lread", lread, 3),
    K32("_hread", lread, 3),
    K32("WriteFile", WriteFile, 5),
    K32("SetFilePointer", SetFilePointer, 4),
    K32("_llseek", llseek, 3),
    K32("GetFileSize", GetFileSize, 2),
    K32("GetFileInformationByHandle", GetFileInformationByHandle, 2),
    K32("GetFileType", GetFileType, 1),
    K32("SetEndOfFile", SetEndOfFile, 1),
    K32("CloseHandle", CloseHandle, 1),
    K32("_lclose", lclose, 1),
    // Directory search.
    K32("FindFirstFileA", FindFirstFileA, 2),
    K32("FindNextFileA", FindNextFileA, 2),
    K32("FindClose", FindClose, 1),
    // Text and code pages.
    K32("lstrlenA", lstrlenA, 1),
    K32("lstrcpyA", lstrcpyA, 2),
    K32("lstrcatA", lstrcatA, 2),
    K32("CompareStringA", CompareStringA, 6),
    K32("CompareStringW", CompareStringW, 6),
    K32("LCMapStringA", LCMapStringA, 6),
    K32("LCMapStringW", LCMapStringW, 6),
    K32("GetStringTypeA", GetStringTypeA, 5),
    K32("GetStringTypeW", GetStringTypeW, 4),
    K32("MultiByteToWideChar", MultiByteToWideChar, 6),
    K32("WideCharToMultiByte", WideCharToMultiByte, 8),
    K32("GetCPInfo", GetCPInfo, 2),
    K32("MulDiv", MulDiv, 3),
};
#undef K32

static_assert(std::size(kServed) == 135, "kernel32 serves 135 names");

}  // namespace
}  // namespace kernel32

GuestApiHandler resolve_kernel32(std::string_view name) {
  for (const kernel32::Served& s : kernel32::kServed)
    if (s.name == name) return s.handler;
  return nullptr;
}

}  // namespace recomp
