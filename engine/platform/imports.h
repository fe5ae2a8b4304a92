#pragma once
// The engine image's import slots that its platform code calls through. The loader fills each
// slot with the thunk of the imported Windows function; the code reads the slot word at every
// call, as the image's indirect calls do, so a test can put a stand-in there. All are stdcall.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

namespace import_slot {
inline constexpr uint32_t kRegSetValueEx = 0x4d5000;          // advapi32 RegSetValueExA
inline constexpr uint32_t kRegCreateKey = 0x4d5004;           // advapi32 RegCreateKeyA: (root, key, out)
inline constexpr uint32_t kRegQueryValueEx = 0x4d5008;        // advapi32 RegQueryValueExA
inline constexpr uint32_t kRegOpenKey = 0x4d500c;             // advapi32 RegOpenKeyA: (root, key, out)
inline constexpr uint32_t kRegCloseKey = 0x4d5014;            // advapi32
inline constexpr uint32_t kCreateFont = 0x4d501c;             // gdi32 CreateFontA
inline constexpr uint32_t kSetDeviceGammaRamp = 0x4d5020;     // gdi32: (dc, ramp)
inline constexpr uint32_t kGetDeviceGammaRamp = 0x4d5024;     // gdi32: (dc, ramp)
inline constexpr uint32_t kDescribePixelFormat = 0x4d5028;    // gdi32
inline constexpr uint32_t kSetPixelFormat = 0x4d502c;         // gdi32
inline constexpr uint32_t kSwapBuffers = 0x4d5030;            // gdi32
inline constexpr uint32_t kSetBkColor = 0x4d5034;             // gdi32
inline constexpr uint32_t kDeleteDc = 0x4d5038;               // gdi32 DeleteDC
inline constexpr uint32_t kSetTextColor = 0x4d503c;           // gdi32
inline constexpr uint32_t kSelectObject = 0x4d5040;           // gdi32
inline constexpr uint32_t kCreateCompatibleDc = 0x4d5044;     // gdi32 CreateCompatibleDC
inline constexpr uint32_t kStretchBlt = 0x4d5048;             // gdi32
inline constexpr uint32_t kCreateSolidBrush = 0x4d504c;       // gdi32
inline constexpr uint32_t kGetDeviceCaps = 0x4d5050;          // gdi32
inline constexpr uint32_t kGetProcAddress = 0x4d5084;         // kernel32 GetProcAddress
inline constexpr uint32_t kLoadLibrary = 0x4d5088;            // kernel32 LoadLibraryA
inline constexpr uint32_t kGlobalUnlock = 0x4d5094;           // kernel32 GlobalUnlock
inline constexpr uint32_t kGlobalLock = 0x4d5098;             // kernel32 GlobalLock
inline constexpr uint32_t kGlobalFree = 0x4d509c;             // kernel32 GlobalFree
inline constexpr uint32_t kGlobalAlloc = 0x4d50a0;            // kernel32 GlobalAlloc
inline constexpr uint32_t kFreeLibrary = 0x4d50a4;            // kernel32 FreeLibrary
inline constexpr uint32_t kFormatMessage = 0x4d50a8;          // kernel32 FormatMessageA
inline constexpr uint32_t kGetLastError = 0x4d50ac;           // kernel32 GetLastError
inline constexpr uint32_t kGetVersionEx = 0x4d50c0;           // kernel32 GetVersionExA
inline constexpr uint32_t kSleep = 0x4d50c4;                  // kernel32 Sleep
inline constexpr uint32_t kStartupKernelCall = 0x4d50c8;      // kernel32, (1): called without a name
inline constexpr uint32_t kMulDiv = 0x4d50d4;                 // kernel32
inline constexpr uint32_t kOutputDebugString = 0x4d50ec;      // kernel32 OutputDebugStringA
inline constexpr uint32_t kGetDriveType = 0x4d50f0;           // kernel32 GetDriveTypeA
inline constexpr uint32_t kSetEvent = 0x4d50fc;               // kernel32
inline constexpr uint32_t kResetEvent = 0x4d5100;             // kernel32
inline constexpr uint32_t kGetSystemDirectory = 0x4d51ac;     // kernel32 GetSystemDirectoryA: (buffer, size)
inline constexpr uint32_t kCreateThread = 0x4d51b0;           // kernel32
inline constexpr uint32_t kCreateEvent = 0x4d51b4;            // kernel32 CreateEventA
inline constexpr uint32_t kWaitForSingleObject = 0x4d51b8;    // kernel32
inline constexpr uint32_t kClipCursor = 0x4d51dc;             // user32 ClipCursor
inline constexpr uint32_t kMessageBox = 0x4d51e0;             // user32 MessageBoxA
inline constexpr uint32_t kShowCursor = 0x4d51e4;             // user32 ShowCursor
inline constexpr uint32_t kGetWindowRect = 0x4d51e8;          // user32 GetWindowRect
inline constexpr uint32_t kSetCapture = 0x4d51ec;             // user32 SetCapture
inline constexpr uint32_t kSetCursorPos = 0x4d51f0;           // user32 SetCursorPos
inline constexpr uint32_t kGetCursorPos = 0x4d51f4;           // user32 GetCursorPos
inline constexpr uint32_t kGetSystemMetrics = 0x4d51f8;       // user32 GetSystemMetrics
inline constexpr uint32_t kReleaseCapture = 0x4d51fc;         // user32 ReleaseCapture
inline constexpr uint32_t kUnregisterHotKey = 0x4d5200;       // user32
inline constexpr uint32_t kDispatchMessage = 0x4d5204;        // user32 DispatchMessageA
inline constexpr uint32_t kRegisterWindowMessage = 0x4d5208;  // user32 RegisterWindowMessageA
inline constexpr uint32_t kRegisterHotKey = 0x4d520c;         // user32
inline constexpr uint32_t kTranslateMessage = 0x4d5210;       // user32
inline constexpr uint32_t kDestroyWindow = 0x4d5214;          // user32
inline constexpr uint32_t kGetWindowLong = 0x4d5218;          // user32 GetWindowLongA
inline constexpr uint32_t kConsoleWindowRelease = 0x4d521c;   // user32, (window): called without a name
inline constexpr uint32_t kSetTimer = 0x4d5220;               // user32
inline constexpr uint32_t kPostQuitMessage = 0x4d5224;        // user32
inline constexpr uint32_t kLoadBitmap = 0x4d5228;             // user32 LoadBitmapA
inline constexpr uint32_t kLoadIcon = 0x4d522c;               // user32 LoadIconA
inline constexpr uint32_t kDefWindowProc = 0x4d5230;          // user32 DefWindowProcA
inline constexpr uint32_t kInvalidateRect = 0x4d5234;         // user32
inline constexpr uint32_t kAdjustWindowRect = 0x4d5238;       // user32
inline constexpr uint32_t kLoadCursor = 0x4d523c;             // user32 LoadCursorA
inline constexpr uint32_t kRegisterClass = 0x4d5240;          // user32 RegisterClassA
inline constexpr uint32_t kReleaseDc = 0x4d5244;              // user32 ReleaseDC
inline constexpr uint32_t kGetDesktopWindow = 0x4d5248;       // user32
inline constexpr uint32_t kGetDc = 0x4d524c;                  // user32 GetDC
inline constexpr uint32_t kUpdateWindow = 0x4d5250;           // user32
inline constexpr uint32_t kSetWindowLong = 0x4d5254;          // user32 SetWindowLongA
inline constexpr uint32_t kShowWindow = 0x4d5258;             // user32
inline constexpr uint32_t kSetWindowText = 0x4d525c;          // user32 SetWindowTextA
inline constexpr uint32_t kSetForegroundWindow = 0x4d5260;    // user32
inline constexpr uint32_t kGetWindowText = 0x4d5264;          // user32 GetWindowTextA
inline constexpr uint32_t kPeekMessage = 0x4d5268;            // user32 PeekMessageA
inline constexpr uint32_t kCallWindowProc = 0x4d526c;         // user32 CallWindowProcA
inline constexpr uint32_t kSetFocus = 0x4d5270;               // user32
inline constexpr uint32_t kOpenClipboard = 0x4d5274;          // user32 OpenClipboard
inline constexpr uint32_t kEmptyClipboard = 0x4d5278;         // user32 EmptyClipboard
inline constexpr uint32_t kSetClipboardData = 0x4d527c;       // user32 SetClipboardData
inline constexpr uint32_t kGetMessage = 0x4d5280;             // user32 GetMessageA
inline constexpr uint32_t kGetClipboardData = 0x4d5284;       // user32 GetClipboardData
inline constexpr uint32_t kCloseClipboard = 0x4d5288;         // user32 CloseClipboard
inline constexpr uint32_t kSendMessage = 0x4d528c;            // user32 SendMessageA
inline constexpr uint32_t kCreateWindowEx = 0x4d5290;         // user32 CreateWindowExA
inline constexpr uint32_t kSystemParametersInfo = 0x4d5294;   // user32 SystemParametersInfoA
inline constexpr uint32_t kSetWindowPos = 0x4d5298;           // user32
inline constexpr uint32_t kChangeDisplaySettings = 0x4d529c;  // user32 ChangeDisplaySettingsA
inline constexpr uint32_t kEnumDisplaySettings = 0x4d52a0;    // user32 EnumDisplaySettingsA
inline constexpr uint32_t kJoyGetDevCaps = 0x4d52a8;          // winmm joyGetDevCapsA
inline constexpr uint32_t kJoyGetNumDevs = 0x4d52ac;          // winmm joyGetNumDevs
inline constexpr uint32_t kMidiInStart = 0x4d52b0;            // winmm midiInStart
inline constexpr uint32_t kMidiInOpen = 0x4d52b4;             // winmm midiInOpen
inline constexpr uint32_t kMidiInGetDevCaps = 0x4d52b8;       // winmm midiInGetDevCapsA
inline constexpr uint32_t kJoyGetPosEx = 0x4d52bc;            // winmm joyGetPosEx
inline constexpr uint32_t kMidiInGetNumDevs = 0x4d52c0;       // winmm midiInGetNumDevs
inline constexpr uint32_t kMidiInClose = 0x4d52c4;            // winmm midiInClose
inline constexpr uint32_t kTimeEndPeriod = 0x4d52c8;          // winmm
inline constexpr uint32_t kTimeGetTime = 0x4d52cc;            // winmm
inline constexpr uint32_t kTimeBeginPeriod = 0x4d52d0;        // winmm
inline constexpr uint32_t kRecvFrom = 0x4d52d8;               // wsock32 recvfrom
inline constexpr uint32_t kBind = 0x4d52dc;                   // wsock32 bind
inline constexpr uint32_t kSocket = 0x4d52e0;                 // wsock32 socket
inline constexpr uint32_t kSendTo = 0x4d52e4;                 // wsock32 sendto
inline constexpr uint32_t kCloseSocket = 0x4d52e8;            // wsock32 closesocket
inline constexpr uint32_t kHtons = 0x4d52ec;                  // wsock32 htons
inline constexpr uint32_t kSetSockOpt = 0x4d52f0;             // wsock32 setsockopt
inline constexpr uint32_t kIoctlSocket = 0x4d52f4;            // wsock32 ioctlsocket
inline constexpr uint32_t kRecv = 0x4d52f8;                   // wsock32 recv
inline constexpr uint32_t kSend = 0x4d52fc;                   // wsock32 send
inline constexpr uint32_t kGetHostName = 0x4d5300;            // wsock32 gethostname
inline constexpr uint32_t kWsaStartup = 0x4d5304;             // wsock32 WSAStartup (ordinal 115)
inline constexpr uint32_t kConnect = 0x4d5308;                // wsock32 connect
inline constexpr uint32_t kNtohl = 0x4d530c;                  // wsock32 ntohl
inline constexpr uint32_t kWsaGetLastError = 0x4d5310;        // wsock32 WSAGetLastError (ordinal 111)
inline constexpr uint32_t kInetAddr = 0x4d5314;               // wsock32 inet_addr
inline constexpr uint32_t kGetHostByName = 0x4d5318;          // wsock32 gethostbyname
}  // namespace import_slot

// Calls the function whose thunk the slot holds; the callee pops its arguments.
template <class R = void, class... A>
R call_import(CpuContext& c, uint32_t slot, const A&... args) {
  return call_std<R>(c, r32(c, slot), args...);
}

// Windows message numbers and values the platform code uses.
namespace win {
inline constexpr uint32_t kCreate = 0x1;
inline constexpr uint32_t kDestroy = 0x2;
inline constexpr uint32_t kMove = 0x3;
inline constexpr uint32_t kActivate = 0x6;
inline constexpr uint32_t kKillFocus = 0x8;
inline constexpr uint32_t kSetText = 0xc;
inline constexpr uint32_t kClose = 0x10;
inline constexpr uint32_t kEraseBackground = 0x14;
inline constexpr uint32_t kSetFont = 0x30;
inline constexpr uint32_t kSetSelection = 0xb1;      // EM_SETSEL
inline constexpr uint32_t kLineScroll = 0xb6;        // EM_LINESCROLL
inline constexpr uint32_t kScrollCaret = 0xb7;       // EM_SCROLLCARET
inline constexpr uint32_t kReplaceSelection = 0xc2;  // EM_REPLACESEL
inline constexpr uint32_t kKeyDown = 0x100;
inline constexpr uint32_t kKeyUp = 0x101;
inline constexpr uint32_t kChar = 0x102;
inline constexpr uint32_t kSysKeyDown = 0x104;
inline constexpr uint32_t kSysKeyUp = 0x105;
inline constexpr uint32_t kCommand = 0x111;
inline constexpr uint32_t kSysCommand = 0x112;
inline constexpr uint32_t kTimer = 0x113;
inline constexpr uint32_t kControlColorStatic = 0x138;
inline constexpr uint32_t kMouseMove = 0x200;
inline constexpr uint32_t kLeftButtonDown = 0x201;
inline constexpr uint32_t kLeftButtonUp = 0x202;
inline constexpr uint32_t kRightButtonDown = 0x204;
inline constexpr uint32_t kMouseWheel = 0x20a;
inline constexpr uint32_t kCopy = 0x301;
inline constexpr uint32_t kScreenSave = 0xf140;  // SC_SCREENSAVE
inline constexpr uint32_t kKeyMenu = 0xf100;     // SC_KEYMENU
inline constexpr int32_t kHide = 0;
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kMinimize = 6;
inline constexpr int32_t kRestore = 9;
inline constexpr int32_t kShowDefault = 10;
// The 28-byte MSG record: window, message, wParam, lParam, time, point.
inline constexpr uint32_t kMessageSize = 28;
inline constexpr uint32_t kMessageTime = 16;
}  // namespace win

}  // namespace recomp::engine
