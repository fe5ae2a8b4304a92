#include "engine/testing/engine_guest.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>
#include <span>
#include <stdexcept>
#include <utility>

#include "disc/testing/fixture_tools.h"
#include "engine/core/commands/commands.h"
#include "engine/core/files/search_records.h"
#include "engine/core/variables/console_variable.h"
#include "engine/entries.h"
#include "engine/globals.h"
#include "engine/utilities/memory/memory.h"
#include "mods/video_modes.h"
#include "modules/crt/api.h"
#include "src/overrides/error_recovery.h"
#include "src/overrides/runtime_links.h"
#include "src/overrides/view_input.h"

namespace recomp::engine::testing {

namespace fs = std::filesystem;

namespace {

// The engine's routines that other folders build, written out here rather than taken from
// engine/services.h, so that a wrong address there shows.
constexpr uint32_t kSendFormattedToClientAConsole = 0x40a9d0;
constexpr uint32_t kStopClientGameAndSounds = 0x4207d0;
constexpr uint32_t kDropToMenu = 0x4209b0;
constexpr uint32_t kStartClientSubsystems = 0x422130;
constexpr uint32_t kShutdownClient = 0x422a00;
constexpr uint32_t kReadWholeFile = 0x430df0;
constexpr uint32_t kShutdownServer = 0x4467c0;
constexpr uint32_t kShowSystemErrorAndExit = 0x457f40;
constexpr uint32_t kPrintToSystemConsole = 0x458000;
constexpr uint32_t kSendTextToDebugger = 0x458010;
constexpr uint32_t kGetMilliseconds = 0x45a670;
constexpr uint32_t kStaticTextSize = 16384;
// Natives of this image that the stand-ins call as the real routines do.
constexpr uint32_t kInitMemory = 0x439200;
constexpr uint32_t kAllocateFileMemory = 0x4392a0;

// The merged dispatch whose displaced natives the overrides call; one fixture lives at a time.
MergedDispatch& merged_dispatch() {
  static MergedDispatch merged;
  return merged;
}

// The engine texts the console variables read, with the tests' own wording: each shows its
// arguments, so a test sees what was passed.
constexpr std::pair<uint32_t, const char*> kVariableTexts[] = {
    {kVariableMultiplyCommandName, "mul"},
    {kBlankText, " "},
    {kZeroText, "0"},
    {kOneText, "1"},
    {kStemPrefix, "save/"},
    {kStemKindB, ".b"},
    {kStemKindD, ".d"},
    {kTextFormat, "%s"},
    {kRestrictedSwitchName, "allow"},
    {kIntegerFormat, "%i"},
    {kVariableRestoreCommandName, "restore"},
    {kVariableSetCommandName, "set"},
    {kStemFormat, "%s%s-%s%s"},
    {kStemKindC, ".c"},
    {kStemKindA, ".a"},
    {kDeleteStemFilesFormat, "delete stem files: %s\n"},
    {kVariableStorageFullText, "no room"},
    {kVariableDefaultDiffersFormat, "%s: default %s, asked %s\n"},
    {kInvalidVariableName, "badname"},
    {kInvalidVariableNameFormat, "invalid name: %s\n"},
    {kVariableNullArgumentText, "null name or default"},
    {kVariableDelayedFormat, "delayed: %s\n"},
    {kVariableRestrictedFormat, "restricted: %s\n"},
    {kVariableProtectedFormat, "protected: %s\n"},
    {kVariableReadOnlyFormat, "read only: %s\n"},
    {kVariableSetDeveloperFormat, "set %s %s\n"},
    {kStringFloatFormat, "%f"},
    {kVariablePendingLineFormat, "pending %s\n"},
    {kVariableLineFormat, "%s is %s, default %s\n"},
    {kToggleUsageText, "usage: toggle\n"},
    {kSetUsageText, "usage: set\n"},
    {kSetClientTextUsageText, "usage: set client\n"},
    {kSetServerTextUsageText, "usage: set server\n"},
    {kSetSavedUsageText, "usage: set saved\n"},
    {kResetUsageText, "usage: reset\n"},
    {kAddUsageText, "usage: add\n"},
    {kSubtractUsageText, "usage: subtract\n"},
    {kMultiplyUsageText, "usage: multiply\n"},
    {kConfigurationLineFormat, "set %s \"%s\"\n"},
    {kVariableTotalFormat, "%i variables\n"},
    {kVariableListLineFormat, " %s \"%s\"\n"},
    {kListColumnRestricted, "R"},
    {kListColumnDelayed, "L"},
    {kListColumnSaved, "A"},
    {kListColumnProtected, "I"},
    {kListColumnReadOnly, "O"},
    {kListColumnClientText, "U"},
    {kListColumnServerText, "S"},
    {kVariableSubtractCommandName, "sub"},
    {kVariableAddCommandName, "add"},
    {kVariableListCommandName, "list"},
    {kVariableResetCommandName, "reset"},
    {kVariableSetSavedCommandName, "seta"},
    {kVariableSetClientTextCommandName, "setu"},
    {kVariableSetServerTextCommandName, "sets"},
    {kVariableToggleCommandName, "toggle"},
};

// The file system's texts, in the tests' words.
constexpr std::pair<uint32_t, const char*> kFileTexts[] = {
    {kParentFolderName, ".."},
    {kFreeFileHandleText, "no file at that handle"},
    {kArchiveFileHandleText, "an archive entry has no stream"},
    {kBadFileHandleText, "bad file handle"},
    {kOsPathFormat, "%s\\%s"},
    {kGamePathFormat, "%s/%s"},
    {kCreatePathRefusedFormat, "refused to create %s\n"},
    {kForbiddenPathTextB, "::"},
    {kCopyWriteFailedText, "copy: short write"},
    {kWriteModeText, "wb"},
    {kCopyReadFailedText, "copy: short read"},
    {kReadModeText, "rb"},
    {kCopyFileFormat, "copy %s %s\n"},
    {kFileSystemNotStartedText, "file system not started"},
    {kOpenForWriteFormat, "write %s\n"},
    {kNoFreeFileHandleText, "no free file handle"},
    {kAppendUncheckedModeText, "ab"},
    {kOpenForAppendUncheckedFormat, "append! %s\n"},
    {kAppendModeText, "ab"},
    {kOpenForAppendFormat, "append %s\n"},
    {kFoundInFolderFormat, "%s from %s %s\n"},
    {kFoundInArchiveFormat, "%s from archive %s\n"},
    {kArchiveReopenFailedFormat, "cannot reopen %s"},
    {kFileNotFoundFormat, "no file %s\n"},
    {kFolderTypeText, ".dat"},
    {kOpenedOsPathFormat, "opened %s\n"},
    {kNullFileNameText, "null file name"},
    {kNullHandlePointerText, "null handle pointer"},
    {kNoOpenArchiveEntryFormat, "no open entry: %s"},
    {kFileReadFailedText, "file read failed"},
    {kFileWriteFailedText, "file write failed\n"},
    {kFileWriteStalledText, "file write stalled\n"},
    {kBadSeekOriginText, "bad seek origin"},
    {kJournalRecordingFormat, "recording %s\n"},
    {kJournalReadFailedText, "journal read failed"},
    {kJournalPlaybackFormat, "playing back %s\n"},
    {kEmptyFileNameText, "empty file name"},
};

// A zeroed record of size bytes.
uint32_t zeroed(EngineGuest& g, uint32_t size) {
  const uint32_t at = g.alloc(size);
  std::memset(guest_span(g.c, at, size), 0, size);
  return at;
}

}  // namespace

EngineGuest::EngineGuest() {
  install(engine_entries());
  write_supplied_data(c);

  // Engine image data the utilities read where it lies; the values are the tests' own.
  image_text(kEmptyText, "");
  image_text(kMemoryGuardText, "tracked memory: a trailing guard is damaged");  // 44 bytes here
  image_text(kMemoryTouchFormat, "touched %d KB in %d ms\n");
  image_text(kMemoryCommandName, "memoryreport");
  f32(kRandomFractionScale, 1.0f / 65536.0f);
  f32(kColorByteScale, 255.0f);
  f32(kFloatZero, 0.0f);
  f32(kFloatOne, 1.0f);
  f64(kDoubleOne, 1.0);
  f64(kDoubleNearZero, 0.0);
  f64(kSlerpThreshold, 1e-6);
  f64(kDegreesToRadians, std::numbers::pi / 180.0);
  // The text routines' messages (engine/core/text), each within the room before the next one.
  image_text(kDeltaStatisticsFormat, "%i%% by pattern\n");
  image_text(kDeltaStatisticsHeading, "entity deltas:\n");
  image_text(kAppendFullText, "append: already full");
  image_text(kCopySizeBelowOneText, "copy: size below 1");
  image_text(kCopyNullSourceText, "copy: no source");
  image_text(kFormatTooLongText, "%i chars do not fit in %i bytes");
  image_text(kInfoGetTooLongText, "GetInfoValue: text too long");
  image_text(kInfoKeyRefusedText, "\\");
  image_text(kInfoRemoveRefusedText, "RemoveInfoKey: refused");
  image_text(kInfoRemoveTooLongText, "RemoveInfoKey: text too long");
  image_text(kInfoSetNoRoomText, "SetInfoValue: no room");
  image_text(kInfoPairFormat, "\\%s\\%s");
  image_text(kInfoQuoteRefusedText, "SetInfoValue: quote");
  image_text(kInfoSemicolonRefusedText, "SetInfoValue: semicolon");
  image_text(kInfoBackslashRefusedText, "SetInfoValue: backslash");
  image_text(kInfoSetTooLongText, "SetInfoValue: text too long");
  for (const auto& [address, words] : kVariableTexts) image_text(address, words);
  image_text(kTextLineFormat, "%s\n");
  image_text(kLocalHostName, "localhost");
  image_text(kCompareBasesBadTypeText, "CompareNetAddressBases: bad");
  image_text(kIpxAddressFormat, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x:%i");
  image_text(kIpAddressFormat, "%i.%i.%i.%i:%i");
  image_text(kLoopbackAddressText, "loopback");
  image_text(kCompareBadTypeText, "CompareNetAddresses: bad type");
  image_text(kLineEndText, "\n");
  image_text(kCommandBufferFullText, "command buffer full\n");
  image_text(kCommandInsertFullText, "no room to insert\n");
  image_text(kBadExecutionModeText, "bad execution mode");
  image_text(kScriptRunningFormat, "running %s\n");
  image_text(kScriptMissingFormat, "cannot run %s\n");
  image_text(kScriptExtension, ".cfg");
  image_text(kScriptUsageText, "usage: run <file>\n");
  image_text(kVariableTextUsageText, "usage: vrun <variable>\n");
  image_text(kPrintArgumentFormat, "%s ");
  image_text(kAliasNameTooLongText, "alias name too long\n");
  image_text(kAliasListFormat, "%s : %s");
  image_text(kAliasListHeading, "aliases:\n");
  image_text(kAliasLineFormat, "alias %s \"%s\"\n");
  image_text(kCommandDefinedFormat, "%s already defined\n");
  image_text(kAliasLoopText, "alias loop\n");
  image_text(kCommandCountFormat, "%i commands\n");
  image_text(kListCommandsName, "commandlist");
  image_text(kScriptFileCommandName, "run");
  image_text(kVariableTextCommandName, "vrun");
  image_text(kPrintArgumentsCommandName, "echo");
  image_text(kWaitCommandName, "wait");
  image_text(kAliasCommandName, "alias");
  image_text(kQuitCommandText, "quit");
  image_text(kEventOverflowText, "event queue overflowed\n");
  image_text(kConsoleEchoFormat, "]%s\n");
  image_text(kConsoleLevelErrorFormat, "no console level %i");
  // The input devices' and MIDI's texts.
  static constexpr std::pair<uint32_t, const char*> kInputTexts[] = {
      {kMinusOneText, "-1"},
      {kInputReadyText, "input ready"},
      {kMouseReadyText, "mouse device ready"},
      {kMouseBufferSizeFailedText, "mouse buffer size failed"},
      {kMouseCooperationFailedText, "mouse cooperation failed"},
      {kMouseDataFormatFailedText, "mouse data format failed"},
      {kMouseDeviceFailedText, "mouse device failed"},
      {kInputRootFailedText, "input root failed"},
      {kInputEntryMissingText, "input entry missing"},
      {kInputEntryName, "CreateInput"},
      {kInputLoadFailedText, "input library failed"},
      {kInputLibraryName, "input.dll"},
      {kInputLibraryStartText, "input library start"},
      {kMouseModeName, "mousemode"},
      {kMouseFallbackText, "window-system mouse instead"},
      {kMouseWindowSystemText, "window-system mouse"},
      {kMouseModeForcedText, "mouse mode forced"},
      {kMouseOffText, "mouse off"},
      {kInputStartText, "input start"},
      {kMidiCommandName, "midiinfo"},
      {kJoystickThresholdName, "joythreshold"},
      {kJoystickThresholdDefault, "0.15"},
      {kJoystickPrintName, "joyprint"},
      {kJoystickMouseFactorName, "joyfactor"},
      {kJoystickMouseFactorDefault, "0.01"},
      {kJoystickName, "joystick"},
      {kMidiDeviceName, "mididevice"},
      {kMidiChannelName, "midichannel"},
      {kMidiName, "midi"},
      {kJoystickNoHatText, "no hat"},
      {kJoystickHatText, "hat"},
      {kJoystickCapsFormat, "caps %x"},
      {kJoystickAxesFormat, "axes %d of %d"},
      {kJoystickButtonsFormat, "buttons %d of %d"},
      {kJoystickKeyFormat, "key %s"},
      {kJoystickDriverFormat, "driver %s"},
      {kJoystickProductFormat, "product %s"},
      {kJoystickFoundText, "joystick found"},
      {kJoystickCapsFailedFormat, "joystick caps failed %d"},
      {kJoystickNotFoundFormat, "no joystick answers %d"},
      {kJoystickNoDevicesText, "no joystick devices"},
      {kJoystickOffText, "joystick off"},
      {kJoystickStateFormat, "%x %d %.2f %.2f %.2f %.2f %d %d"},
      {kMidiProductFormat, "product %d"},
      {kMidiMakerFormat, "maker %d"},
      {kMidiDeviceFormat, "%d: %s"},
      {kMidiOtherMark, " "},
      {kMidiChosenMark, "*"},
      {kMidiCountFormat, "devices %d"},
      {kMidiDeviceNumberFormat, "device %d"},
      {kMidiChannelFormat, "channel %d"},
      {kMidiSwitchFormat, "midi %s"},
      {kMidiOnText, "on"},
      {kMidiOffText, "off"},
      // The record's first three words after the device: ids, driver version, name's first bytes.
      {kMidiOpenFailedFormat, "midi device %d failed: %x %x %x"},
  };
  for (const auto& [address, t] : kInputTexts) image_text(address, t);
  // The frame's and the event loop's texts.
  static constexpr std::pair<uint32_t, const char*> kFrameTexts[] = {
      {kJournalOffText, "no journal\n"},
      {kJournalResetVariableName, "journal"},
      {kJournalReplayText, "replaying the journal\n"},
      {kDataJournalFileName, "data.journal"},
      {kEventJournalFileName, "ev.journal"},
      {kJournalRecordText, "recording journal\n"},
      {kEventJournalVariableName, "journal"},
      {kJournalWriteErrorText, "journal write failed"},
      {kJournalReadErrorText, "journal read failed"},
      {kPushedEventOverflowText, "pushed events overflowed\n"},
      {kServerPacketTimeFormat, "packet %i ms\n"},
      {kBadEventTypeFormat, "bad event type at %i"},
      {kOversizePacketText, "oversize packet\n"},
      {kServerOnlyVariableName, "dedicated"},
      {kConfigurationAliasesHeading, "// aliases\n"},
      {kConfigurationVariablesHeading, "// vars\n"},
      {kConfigurationBindingsHeading, "// bindings\n"},
      {kConfigurationSpacer, "\n"},
      {kConfigurationHeader, "// written by the engine\n"},
      {kConfigurationOpenFailedFormat, "cannot write %s\n"},
      {kConfigurationWritingFormat, "writing %s\n"},
      {kWriteConfigurationUsageText, "usage: writeconfig <file>\n"},
      {kFrameStallFormat, "server frame %i ms\n"},
      {kTraceStatisticsFormat, "traces %i %i %i %i\n"},
      {kFrameTimingFormat, "frame %i: %i all, %i sv, %i ev, %i cl, %i gm, %i fe, %i be\n"},
  };
  for (const auto& [address, t] : kFrameTexts) image_text(address, t);
  f32(kMillisecondsToSeconds, 0.001f);
  f64(kFrameRateFrames, 16.0);
  f64(kJoystickAxisScale, 1.0 / 32768.0);
  f32(kJoystickAxisLowest, -1.0f);
  // The start-up's texts (engine/core/startup, engine/platform/startup); the module names and
  // exports are those of the fixture game's two DLLs.
  static constexpr std::pair<uint32_t, const char*> kStartupTexts[] = {
      {kStringNumberFormat, "%i"},
      {kVersionVariableName, "version"},
      {kToggledFlagVariableName, "flagged"},
      {kClientRunningVariableName, "clientrun"},
      {kFrameCapOffVariableName, "capoff"},
      {kSafeStartCommandText, "safe"},
      {kEngineStartedText, "engine started\n"},
      {kBuildVariableName, "build"},
      {kBuildVariableDefault, "b1"},
      {kVersionFormat, "%s %s %s"},
      {kUnusedSavedVariableName, "unused"},
      {kErrorsFatalVariableName, "allfatal"},
      {kServerRunningVariableName, "serverrun"},
      {kServerOnlyVariableName, "dedicated"},
      {kTimingVariableName, "timing"},
      {kConsoleWindowVariableName, "console"},
      {kPacketDropVariableName, "dropsim"},
      {kTraceStatisticsVariableName, "tracestats"},
      {kFixedFrameTimeVariableName, "fixedtime"},
      {kTimeScaleVariableName, "timescale"},
      {kLogVariableName, "log"},
      {kFrameRateMeasureVariableName, "fps"},
      {kFlagSwitchVariableName, "flagctl"},
      {kFrameRateCapVariableName, "maxfps"},
      {kFrameRateCapDefault, "85"},
      {kToggleFlagCommandName, "flag"},
      {kWriteConfigurationCommandName, "writecfg"},
      {kNetStatisticCommandName, "netstats"},
      {kFreezeCommandName, "freeze"},
      {kFaultTestCommandName, "fault"},
      {kErrorTestCommandName, "error"},
      {kStartupCommandsB, "echo late b\n"},
      {kStartupCommandsA, "echo late a\n"},
      {kConfigurationNameFormat, "config %s\n"},
      {kExecuteConfigurationFormat, "run %s\n"},
      {kConfigurationGivenFormat, "config given: %s\n"},
      {kConfigurationVariableName, "config"},
      {kDefaultConfigurationName, "start"},
      {kFixedConfigurationCommandB, "run fixed-b\n"},
      {kFixedConfigurationCommandA, "run fixed-a\n"},
      {kDeveloperVariableName, "developer"},
      {kStartupFailedText, "start-up failed"},
      {kBannerFormat, "%s %s %s\n"},
      {kBannerTextA, "Engine"},
      {kBannerTextB, "1.0"},
      {kBannerTextC, "today"},
      {kErrorTestFatalText, "error test"},
      {kErrorTestDropText, "error test drop"},
      {kFreezeUsageText, "usage: freeze\n"},
      {kGameFilePathFormat, "%s/%s"},
      {kGameLibraryFreeFailedText, "game module not freed"},
      {kGameEntryName, "alpha_add"},
      {kGameLibraryName, "gamex86.dll"},
      {kGameLibraryFailedText, "no game module"},
      {kSystemErrorFormat, "system: %s"},
      {kLibraryFailedFormat, "cannot load %s\n"},
      {kLibraryLoadingFormat, "loading %s\n"},
      {kGamePathVariableName, "gamelib"},
      {kGameLibraryLoadedText, "game module already loaded"},
      {kClientGameLibraryFreeFailedText, "client module not freed"},
      {kClientGameEntryMissingText, "client entry missing"},
      {kClientGameEntryName, "beta_value"},
      {kClientGameLibraryFailedText, "no client module"},
      {kClientGamePathVariableName, "clientlib"},
      {kClientGameLibraryName, "cgamex86.dll"},
      {kUserNameVariableName, "username"},
      {kProcessorCodeVariableName, "cpucode"},
      {kProcessorUnknownFormat, "unknown processor %s\n"},
      {kProcessorKeyword16, "k16"},
      {kProcessorKeyword35, "k35"},
      {kProcessorKeyword48, "k48"},
      {kProcessorKeyword34, "k34"},
      {kProcessorKeyword33, "k33"},
      {kProcessorNamedText, "processor named\n"},
      {kProcessorCodeFailedFormat, "bad processor %i"},
      {kProcessorTextG, "cpu-g"},
      {kProcessorTextF, "cpu-f"},
      {kProcessorTextE, "cpu-e"},
      {kProcessorTextD, "cpu-d"},
      {kProcessorTextC, "cpu-c"},
      {kProcessorTextB, "cpu-b"},
      {kProcessorTextA, "cpu-a"},
      {kProcessorDetectingText, "detecting processor\n"},
      {kProcessorVariableName, "cpu"},
      {kProcessorDetectText, "detect"},
      {kWindowProcedureVariableName, "winproc"},
      {kInstanceVariableName, "instance"},
      {kSystemFamilyVariableName, "os"},
      {kSystemFamilyOther, "os-other"},
      {kSystemFamilyOldest, "os-a"},
      {kSystemFamilyOlder, "os-b"},
      {kSystemFamilyNewer, "os-c"},
      {kHotKeyFamilyText, "os-nt"},
      {kSystemMinorVariableName, "osminor"},
      {kSystemMajorVariableName, "osmajor"},
      {kSystemPlatformZeroText, "no platform"},
      {kSystemTooOldText, "version too old"},
      {kSystemVersionFailedText, "no version"},
      {kRestartNetworkCommandName, "netrestart"},
      {kRestartInputCommandName, "inrestart"},
      {kCurrentFolderFormat, "folder %s\n"},
  };
  for (const auto& [address, t] : kStartupTexts) image_text(address, t);
  f64(kFreezeSecondsPerMillisecond, 0.001);
  developer_variable = alloc(ConsoleVariable::kSize);
  std::memset(guest_span(c, developer_variable, ConsoleVariable::kSize), 0, ConsoleVariable::kSize);
  w32(c, kDeveloperVariable, developer_variable);

  // The texts the printing and the reports use.
  image_text(kDropMessageFormat, "ERROR: %s\n");
  image_text(kDropReasonFormat, "server stopped: %s");
  image_text(kFatalReasonFormat, "server stopped for good: %s");
  image_text(kErrorDuringErrorFormat, "error during error: %s");
  image_text(kQuitReason, "quitting");
  image_text(kLogFileName, "console.log");
  image_text(kLogOpeningFormat, "log opened %s");
  image_text(kInfoMissingValueText, "MISSING VALUE\n");

  // The folders' and the registry's texts.
  image_text(kRegistryKeyName, "Software\\Test\\Engine");
  image_text(kFolderPatternFormat, "%s/*%s");
  image_text(kDiscMarkerMode, "r");
  image_text(kDiscMarkerPathFormat, "%s/%s");
  image_text(kDiscMarkerName, "disc.mark");
  image_text(kDiscPathValueName, "cdpath");
  // The value tracks' and the folder browsing's texts.
  image_text(kValueTrackCountFormat, "too many values: %s\n");
  image_text(kValueTrackExtension, ".dat");
  static constexpr std::pair<uint32_t, const char*> kBrowsingTexts[] = {
      {kCurrentFolderName, "."},
      {kParentFolderName, ".."},
      {kListFolderUsageText, "usage: ls [/a..] [/o..] [path]\n"},
      {kBrowseOsFolderName, "browse"},
      {kBrowseFolderName, "relbrow"},
      {kBrowseOsFolderLeaf, ""},
      {kChangeFolderFailedFormat, "%s: %s\n"},
      {kChangeFolderUsageText, "usage: cd [folder]\n"},
      {kFolderLineFormat, "%s\n"},
      {kListNoFilesText, "no files\n"},
      {kListTotalsFormat, "%d files %u bytes\n"},
      {kListNameFormat, "%s"},
      {kListKilobyteFormat, "%5.1fK "},
      {kListMegabyteFormat, "%5.1fM "},
      {kListFolderSizeFormat, "%s "},
      {kListFolderMark, "<DIR>"},
      {kListDateFormat, "%d/%d/%d %d:%02d%c "},
      {kListHeaderFormat, "dir %s\n"},
      {kMatchAllPattern, "*.*"},
      {kListFolderFailedFormat, "%s: %s!\n"},
  };
  for (const auto& [address, t] : kBrowsingTexts) image_text(address, t);
  f64(kListKilobyteScale, 1.0 / 1024);
  f64(kListMegabyteScale, 1.0 / 1048576);

  // The outlets of the print routines, and what a report reaches.
  stub_at(kPrintToSystemConsole, [this](CpuContext& g) {
    printed.push_back({kConsole, text_at(arg(g, 1))});
    ret(g);
  });
  stub_at(kSendFormattedToClientAConsole, [this](CpuContext& g) {
    printed.push_back({kClientConsole, text_at(arg(g, 1))});
    ret(g);
  });
  stub_at(kSendTextToDebugger, [this](CpuContext& g) {
    printed.push_back({kDebugger, text_at(arg(g, 1))});
    ret(g);
  });
  // (format, ...): formats as the real one does and unwinds, for the process would end.
  stub_at(kShowSystemErrorAndExit, [this](CpuContext& g) {
    const std::string message = formatted(g, arg(g, 1), VaArgs{g.esp + 8});
    called.push_back("ShowSystemErrorAndExit: " + message);
    throw Reported{0, message};
  });
  stub_at(kShutdownServer, [this](CpuContext& g) {
    called.push_back("ShutdownServer: " + text_at(arg(g, 1)));
    ret(g);
  });
  for (const auto& [address, name] : {std::pair{kShutdownClient, "ShutdownClient"}, {kDropToMenu, "DropToMenu"},
                                      {kStopClientGameAndSounds, "StopClientGameAndSounds"},
                                      {kStartClientSubsystems, "StartClientSubsystems"}})
    stub_at(address, [this, name](CpuContext& g) {
      called.push_back(name);
      ret(g);
    });
  formatted_text_ = alloc(kStaticTextSize);
  stub_at(kGetMilliseconds, [this](CpuContext& g) {
    g.eax = static_cast<uint32_t>(clock);
    clock += clock_step;
    ret(g);
  });

  for (const auto& [address, words] : kFileTexts) image_text(address, words);
  // The frame function's own body behind the frame override, and the natives of the whole-file
  // read, the long jump and the mouse button behind theirs, as in a run.
  const uint32_t frame_body = stub([this](CpuContext& g) {
    if (frame) frame(g);
    g.eax = 1;
    ret(g);
  });
  engine_frame_ = c.dispatch.find(overrides::kRunFrame);
  MergedDispatch& merged = merged_dispatch();
  const DispatchEntry list[] = {{kReadWholeFile, c.dispatch.find(kReadWholeFile)},
                                {overrides::kRunFrame, c.dispatch.find(frame_body)},
                                {overrides::kGuestLongjmp, c.dispatch.find(overrides::kGuestLongjmp)},
                                {overrides::kMouseButtonEvent, c.dispatch.find(overrides::kMouseButtonEvent)}};
  const DispatchEntry override_entries[] = {
      raw_entry(mods::kReadWholeFile, &mods::patch_options_menu),
      raw_entry(overrides::kRunFrame, &overrides::run_frame_with_error_recovery),
      raw_entry(overrides::kGuestLongjmp, &overrides::longjmp_unwind),
      raw_entry(overrides::kMouseButtonEvent, &overrides::sticky_click)};
  const std::span<const DispatchEntry> lists[] = {list};
  merged = merge_dispatch(lists, override_entries);
  recomp::overrides::use_merged_dispatch(merged);
  install(merged.entries);

  call_c(kInitMemory);
}

fs::path EngineGuest::served_folder() {
  if (!served_root_) {
    served_root_ = std::make_shared<recomp::testing::TempDir>();
    const fs::path game = served_root_->path() / "game";
    fs::create_directories(game / kGameFolderName);
    runtime.folder = game.native();
    // The file system's variables, off, with the base path C:\GAME.
    for (const uint32_t global : {kFileSystemDebugVariable, kRestrictedFoldersVariable, kDiscCopyVariable,
                                  kBasePathVariable, kDiscPathVariable}) {
      const uint32_t record = zeroed(*this, ConsoleVariable::kSize);
      w32(c, record + ConsoleVariable::kText, put_text(global == kBasePathVariable ? "C:\\GAME" : ""));
      w32(c, global, record);
    }
    const uint32_t folder = zeroed(*this, SearchFolder::kSize);
    text(folder + SearchFolder::kBasePath, "C:\\GAME");
    text(folder + SearchFolder::kGameFolder, kGameFolderName);
    const uint32_t entry = zeroed(*this, SearchPathEntry::kSize);
    w32(c, entry + SearchPathEntry::kFolder, folder);
    w32(c, kSearchPathHead, entry);
    text(kCurrentGameFolder, kGameFolderName);
  }
  return fs::path(runtime.folder) / kGameFolderName;
}

fs::path EngineGuest::served_parent() {
  served_folder();
  return served_root_->path();
}

void EngineGuest::write_file(const std::string& name, std::string_view bytes) {
  // A game name: never a host path, never outside the folder.
  const fs::path relative = fs::path(name).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..")
    throw std::logic_error("engine fixture: " + name + " names no file inside the game folder");
  const fs::path path = served_folder() / relative;
  fs::create_directories(path.parent_path());
  recomp::testing::write_file(path, bytes);
}

void EngineGuest::image_text(uint32_t address, std::string_view words) {
  const uint32_t end = address + static_cast<uint32_t>(words.size()) + 1;
  // Two folders may seed the same text at the same address.
  if (const auto same = seeded_.find(address); same != seeded_.end() && same->second == end && text_at(address) == words)
    return;
  const auto next = seeded_.lower_bound(address);
  if (next != seeded_.end() && next->first < end)
    throw std::logic_error("engine fixture: the text \"" + std::string(words) + "\" at " + std::to_string(address) +
                           " runs into the one at " + std::to_string(next->first));
  if (next != seeded_.begin() && std::prev(next)->second > address)
    throw std::logic_error("engine fixture: a seeded text at " + std::to_string(address) + " lies inside another");
  seeded_[address] = end;
  text(address, words);
}

void EngineGuest::use_engine_frame() {
  for (DispatchEntry& e : merged_dispatch().displaced)
    if (e.address == overrides::kRunFrame) e.fn = engine_frame_;
}

int32_t EngineGuest::file_blocks() {
  const uint32_t head = kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kFile;
  int32_t n = 0;
  for (uint32_t b = r32(c, head + MemoryBlockHeader::kNext); b != head && n < 100000;
       b = r32(c, b + MemoryBlockHeader::kNext))
    ++n;
  return n;
}

void EngineGuest::stand_in_whole_files() {
  // (name, buffer pointer or 0, quiet) -> length, or -1 with the pointer cleared.
  stub_at(kReadWholeFile, [this](CpuContext& g) {
    const uint32_t name = arg(g, 1), out = arg(g, 2);
    files_asked.push_back(text_at(name));
    const auto found = files.find(text_at(name));
    if (found == files.end()) {
      if (out != 0) w32(g, out, 0);
      g.eax = static_cast<uint32_t>(-1);
    } else {
      const auto n = static_cast<uint32_t>(found->second.size());
      if (out != 0) {
        const uint32_t block = recomp::call_c<uint32_t>(g, kAllocateFileMemory, n + 1);
        uint8_t* to = guest_span(g, block, uint64_t{n} + 1);
        std::memcpy(to, found->second.data(), n);
        to[n] = 0;
        w32(g, out, block);
      }
      g.eax = n;
    }
    ret(g);
  });
}

void EngineGuest::mark_file_system_started() {
  const uint32_t entry = alloc(SearchPathEntry::kSize);
  std::memset(guest_span(c, entry, SearchPathEntry::kSize), 0, SearchPathEntry::kSize);
  w32(c, kSearchPathHead, entry);
}

std::vector<EngineGuest::Command> EngineGuest::registered_commands() {
  std::vector<Command> out;
  for (uint32_t r = r32(c, kCommandList); r != 0 && out.size() < 1000; r = r32(c, r + CommandRecord::kNext))
    out.push_back({text_at(r32(c, r + CommandRecord::kName)), r32(c, r + CommandRecord::kHandler)});
  return out;
}

void EngineGuest::set_developer(int32_t value) {
  w32(c, developer_variable + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
}

std::string EngineGuest::formatted(CpuContext& g, uint32_t format, VaArgs args) {
  crt::body::format_cut(g, formatted_text_, kStaticTextSize, format, args);
  return text_at(formatted_text_);
}

bool EngineGuest::shut_server_since(size_t first) const {
  for (size_t i = first; i < called.size(); ++i)
    if (called[i].starts_with("ShutdownServer")) return true;
  return false;
}

void EngineGuest::reports_over() {
  w32(c, kErrorInProgress, 0);
  w32(c, kErrorRepeatCount, 0);
}

std::string EngineGuest::trace_of(const std::function<void()>& call) {
  const char* before = std::getenv("RECOMP_TRACE");
  const std::string saved = before ? before : "";
  setenv("RECOMP_TRACE", "1", 1);
  std::string out = recomp::testing::capture_stdout([&] {
    InFrame frame_running;
    try {
      call();
    } catch (const overrides::FrameUnwind&) {
    } catch (const Reported&) {
    }
  });
  reports_over();
  if (before)
    setenv("RECOMP_TRACE", saved.c_str(), 1);
  else
    unsetenv("RECOMP_TRACE");
  return out;
}

std::vector<std::string> EngineGuest::printed_on(const std::string& channel) const {
  std::vector<std::string> out;
  for (const Printed& p : printed)
    if (p.channel == channel) out.push_back(p.text);
  return out;
}

}  // namespace recomp::engine::testing
