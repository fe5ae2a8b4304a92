// InitEngine with the engine's real command system, variables, printing and platform start-up,
// and recording stand-ins at the routines of other folders (engine/platform/startup/tests).
#include "engine/core/startup/init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/startup/tests/startup_guest.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kInitEngineAt = 0x42e0b0;

class InitGuest : public StartupGuest {
 public:
  InitGuest() {
    files["fixed-a.cfg"] = "echo A\n";
    files["fixed-b.cfg"] = "echo B\n";
    files["start.cfg"] = "";
    // A fresh process: the fixture's own heap start registered a command already.
    w32(c, kCommandList, 0);
  }

  void start(const std::string& line) {
    const uint32_t text = alloc(1024);
    this->text(text, line);
    call_c(kInitEngineAt, text);
  }

  // What the command buffer holds.
  std::string queued() {
    const uint32_t size = r32(c, kCommandBuffer + MessageBuffer::kCurSize);
    const uint8_t* bytes = guest_span(c, r32(c, kCommandBuffer + MessageBuffer::kData), size);
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }

  bool has_command(const std::string& name) {
    for (const Command& k : registered_commands())
      if (k.name == name) return true;
    return false;
  }

  bool asked(const std::string& file) const {
    return std::find(files_asked.begin(), files_asked.end(), file) != files_asked.end();
  }

  uint32_t variable(uint32_t global) { return r32(c, global); }
  std::string name_of(uint32_t global) { return text_at(r32(c, variable(global) + ConsoleVariable::kName)); }
};

TEST(InitEngine, RunsItsStepsInOrder) {
  InitGuest g;
  g.engine_step = 5;
  g.start("");
  EXPECT_EQ(g.log, (std::vector<std::string>{
                       "RegisterKeyBindingCommands", "InitFileSystem", "InitEventJournal",
                       "ReadRegistryValue 1 config 128", "timeBeginPeriod 1", "GetVersionExA 10174264",
                       "IdentifyProcessor", "GetUserLoginName", "LoadLibraryA input.dll", "GetEngineMilliseconds",
                       "InitNetChannels 1000", "InitServer", "InitClient", "GetEngineMilliseconds"}));
  EXPECT_EQ(g.files_asked, (std::vector<std::string>{"fixed-a.cfg", "fixed-b.cfg", "start.cfg"}));

  // The banner first; the configuration's name before the queued text runs (fixed files, the
  // configuration, the two later texts); the platform; the closing line last.
  const std::vector<std::string> printed = g.printed_on(kConsole);
  const std::vector<std::string> head(printed.begin(), printed.begin() + 18);
  EXPECT_EQ(head, (std::vector<std::string>{"Engine 1.0 today\n", "config start.cfg\n", "running fixed-a\n", "A ", "\n",
                                            "running fixed-b\n", "B ", "\n", "running start.cfg\n", "late ", "a ",
                                            "\n", "late ", "b ", "\n", "detecting processor\n", "cpu-a\n",
                                            "input start"}));
  EXPECT_EQ(printed.back(), "engine started\n");

  // The core variables, each at its pointer.
  const std::pair<uint32_t, const char*> variables[] = {
      {kDeveloperVariable, "developer"},   {kConfigurationFileVariable, "config"}, {kFrameRateCapVariable, "maxfps"},
      {kToggleGuardVariable, "flagctl"},    {kToggledFlagVariable, "flagged"},            {kFrameRateVariable, "fps"},
      {kLogVariable, "log"},               {kTimeScaleVariable, "timescale"},     {kFixedFrameTimeVariable, "fixedtime"},
      {kTraceStatisticsVariable, "tracestats"}, {kPacketDropVariable, "dropsim"}, {kConsoleWindowVariable, "console"},
      {kTimingVariable, "timing"},         {kFrameRateCapOffVariable, "capoff"},      {kServerOnlyVariable, "dedicated"},
      {kServerRunningVariable, "serverrun"}, {kClientRunningVariable, "clientrun"},
      {kErrorsFatalVariable, "allfatal"},  {kUnusedSavedVariable, "unused"},      {kVersionVariable, "version"},
      {kBuildVariable, "build"}};
  for (const auto& [global, name] : variables) EXPECT_EQ(g.name_of(global), name);
  EXPECT_EQ(g.variable_text("config"), "start.cfg");
  EXPECT_EQ(g.variable_text("maxfps"), "85");
  EXPECT_EQ(g.variable_text("timescale"), "1");
  EXPECT_EQ(g.variable_text("version"), "Engine 1.0 today");
  EXPECT_EQ(g.variable_flags(kVersionVariable), 0x44u);
  EXPECT_EQ(g.variable_flags(kTimeScaleVariable), 0x208u);

  for (const auto& [name, handler] : {std::pair{"error", 0x42e5a0u}, {"fault", 0x42e640u}, {"freeze", 0x42e5d0u},
                                      {"quit", 0x42d4e0u}, {"netstats", 0x439b80u}, {"writecfg", 0x42e750u},
                                      {"flag", 0x42e060u}}) {
    const std::vector<EngineGuest::Command> commands = g.registered_commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), EngineGuest::Command{name, handler}), commands.end()) << name;
  }
  EXPECT_EQ(g.word(kFrameTime), 1005);
  EXPECT_EQ(g.word(kEngineStarted), 1);
  EXPECT_EQ(g.word(kStartupLineCount), 1);
  EXPECT_EQ(g.queued(), "");
}

TEST(InitEngine, TheCommandLineWinsOverTheConfigurationAndIsNoChangeToSave) {
  InitGuest g;
  g.files["start.cfg"] = "seta foo 5\n";
  g.start("+set foo 9");
  EXPECT_EQ(g.variable_text("foo"), "9");
  // The configuration's command ran in between: it made the variable a saved one.
  const uint32_t foo = g.call_c<uint32_t>(0x42ed20, g.put_text("foo"));  // FindConsoleVariable
  EXPECT_EQ(r32(g.c, foo + ConsoleVariable::kFlags) & 0x81, 0x81u);
  EXPECT_EQ(g.word(kModifiedVariableFlags) & 1, 0);
  // The setting line runs once more, in the first frame.
  EXPECT_EQ(g.queued(), "set foo 9\n");
}

TEST(InitEngine, TheConfigurationNameComesFromTheCommandLineOrTheRegistry) {
  struct Case {
    const char* line;
    std::optional<std::string> registry;
    const char* name;
    const char* stored;    // WriteRegistryValue's line, or ReadRegistryValue's
    const char* variable;  // the command line's setting is laid over it again
  };
  const Case cases[] = {
      {"+set config my", std::nullopt, "my", "WriteRegistryValue 1 config my 128", "my"},
      {"+set config my", "other", "my", "WriteRegistryValue 1 config my 128", "my"},
      {"+set config x", "saved.cfg", "saved.cfg", "ReadRegistryValue 1 config 128", "x"},
      {"+set config x", std::nullopt, "start.cfg", "ReadRegistryValue 1 config 128", "x"},
      {"", "other", "other.cfg", "ReadRegistryValue 1 config 128", "other.cfg"},
  };
  for (const Case& k : cases) {
    InitGuest g;
    g.registry = k.registry;
    g.start(k.line);
    EXPECT_EQ(g.variable_text("config"), k.variable) << k.line;
    EXPECT_EQ(g.log[3], k.stored) << k.line;
    EXPECT_TRUE(g.asked(std::string(k.name).find('.') == std::string::npos ? std::string(k.name) + ".cfg" : k.name))
        << k.line;
    const std::vector<std::string> printed = g.printed_on(kConsole);
    const bool given = std::string(k.stored).starts_with("Write");
    EXPECT_EQ(printed[1], given ? std::string("config given: ") + k.name + "\n" : std::string("config ") + k.name + "\n");
  }
}

TEST(InitEngine, ASafeStartSkipsTheConfigurationAndIsNotRun) {
  for (const char* safe : {"safe", "RESTORE"}) {
    InitGuest g;
    g.start(std::string("+") + safe + "+echo hi");
    EXPECT_FALSE(g.asked("start.cfg")) << safe;
    EXPECT_TRUE(g.asked("fixed-a.cfg"));
    EXPECT_EQ(g.queued(), "echo hi\n");
  }
}

TEST(InitEngine, ADeveloperGetsNoTestCommands) {
  InitGuest g;
  g.start("+set developer 1");
  EXPECT_EQ(g.variable_text("developer"), "1");
  for (const char* name : {"error", "fault", "freeze"}) EXPECT_FALSE(g.has_command(name)) << name;
  EXPECT_TRUE(g.has_command("quit"));
}

TEST(InitEngine, AServerOnlyEngineStartsNoClientAndShowsItsConsole) {
  struct Case {
    const char* line;
    const char* console;
  };
  for (const Case& k : {Case{"+set dedicated 1", "1"}, Case{"+set dedicated 1+set console 2", "2"}}) {
    InitGuest g;
    g.start(k.line);
    EXPECT_EQ(std::count(g.log.begin(), g.log.end(), "InitClient"), 0) << k.line;
    EXPECT_EQ(g.variable_text("console"), k.console) << k.line;
    EXPECT_EQ(g.word(g.variable(kServerOnlyVariable) + ConsoleVariable::kModified), 0);
  }
}

TEST(InitEngine, AReportDuringStartUpEndsTheProgram) {
  struct Case {
    int32_t code;
    const char* message;
  };
  for (const Case& k : {Case{1, "start-up failed"}, Case{2, "start-up failed"}, Case{0, "boom"}}) {
    InitGuest g;
    g.stub_at(service::kInitServer, [&](CpuContext& c) {
      recomp::call_c(c, service::kReportError, k.code, g.put_text("boom"));
      ret(c);
    });
    try {
      g.start("");
      ADD_FAILURE() << "InitEngine came back";
    } catch (const Reported& r) {
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.text, k.message);
    }
    EXPECT_EQ(g.called.back(), std::string("ShowSystemErrorAndExit: ") + k.message);
    EXPECT_EQ(g.word(kEngineStarted), 0);
    EXPECT_EQ(std::count(g.log.begin(), g.log.end(), "InitClient"), 0);
  }
}

}  // namespace
}  // namespace recomp::engine::testing
