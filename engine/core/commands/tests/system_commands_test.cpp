// Tests of the command system's own commands and the alias services at their engine addresses.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/commands/tests/command_guest.h"
#include "engine/services.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<Args>;

// With the six commands registered and stand-ins for the file, variable, text and match routines.
class SystemCommands : public CommandGuest {
 public:
  SystemCommands() {
    call_c(kRegisterAt);
    add_recorder("rec");
    mark_file_system_started();  // the script command frees what it read
    // (name, out) -> length; the block from AllocateFileMemory, or -1 and 0 when absent.
    stub_at(service::kLoadFile, [this](CpuContext& g) {
      const std::string name = text_at(arg(g, 1));
      files_asked.push_back(name);
      const auto found = files.find(name);
      if (found == files.end()) {
        w32(g, arg(g, 2), 0);
        g.eax = static_cast<uint32_t>(-1);
      } else {
        const auto n = static_cast<uint32_t>(found->second.size());
        const uint32_t block = recomp::call_c<uint32_t>(g, kAllocateFileMemory.address, n + 1);
        text(block, found->second);
        w32(g, arg(g, 2), block);
        g.eax = n;
      }
      ret(g);
    });
    stub_at(kGetVariableStringAt, [this](CpuContext& g) {
      const auto found = variables.find(text_at(arg(g, 1)));
      g.eax = found == variables.end() ? kEmptyText : put_text(found->second);
      ret(g);
    });
    stub_at(kMatchWildcardAt, [this](CpuContext& g) {
      matched_case.push_back(static_cast<int32_t>(arg(g, 3)));
      g.eax = fnmatch(text_at(arg(g, 1)).c_str(), text_at(arg(g, 2)).c_str(), FNM_CASEFOLD) == 0 ? 1 : 0;
      ret(g);
    });
    // (file, format, ...): the formatted text recorded with its file.
    stub_at(kPrintToFileAt, [this](CpuContext& g) {
      const uint32_t line = alloc(2048);
      crt::body::format_cut(g, line, 2048, arg(g, 2), VaArgs{g.esp + 12});
      written.push_back({std::to_string(arg(g, 1)), text_at(line)});
      ret(g);
    });
  }

  std::map<std::string, std::string> files;  // what LoadFile finds, by name
  std::vector<std::string> files_asked;
  std::map<std::string, std::string> variables;
  std::vector<int32_t> matched_case;
  std::vector<Args> written;

  std::map<std::string, std::string> aliases() {
    std::map<std::string, std::string> out;
    for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AliasRecord::kNext))
      out[text_at(a + AliasRecord::kName)] = text_at(r32(c, a + AliasRecord::kValue));
    return out;
  }
  Args alias_names() {
    Args out;
    for (uint32_t a = r32(c, kAliasList); a != 0; a = r32(c, a + AliasRecord::kNext))
      out.push_back(text_at(a + AliasRecord::kName));
    return out;
  }
};

TEST(SystemCommands, SixAreRegisteredTheListCommandFirst) {
  SystemCommands g;
  const std::vector<EngineGuest::Command> expected = {
      {"rec", g.registered_commands()[0].handler}, {"alias", kAliasCommandAt}, {"wait", kRunWaitAt},
      {"echo", kPrintArgumentsAt},                 {"vrun", kVariableTextAt},  {"run", kScriptFileAt},
      {"commandlist", kListCommandsAt},           {"memoryreport", 0x439020}};
  EXPECT_EQ(g.registered_commands(), expected);
}

TEST(SystemCommands, AScriptRunsBeforeWhatWasQueuedAndNestedScriptsRunInPlace) {
  SystemCommands g;
  g.files["outer.cfg"] = "rec o1\nrun inner.txt\nrec o2\n";
  g.files["inner.txt"] = "rec i1\n";
  g.append("rec later\n");
  g.line("run outer");
  g.run(0);
  EXPECT_EQ(g.files_asked, (Args{"outer.cfg", "inner.txt"}));
  EXPECT_EQ(g.ran, (Lines{{"rec", "o1"}, {"rec", "i1"}, {"rec", "o2"}, {"rec", "later"}}));
  EXPECT_EQ(g.printed_on(kConsole), (Args{"running outer\n", "running inner.txt\n"}));
  EXPECT_EQ(g.file_blocks(), 0);  // both scripts' buffers went back

  g.printed.clear();
  g.line("run missing");
  g.line("run");
  g.line("run a b");
  EXPECT_EQ(g.printed_on(kConsole), (Args{"cannot run missing\n", "usage: run <file>\n", "usage: run <file>\n"}));
  EXPECT_EQ(g.queued(), "");
}

TEST(SystemCommands, VariableTextIsInsertedAsALine) {
  SystemCommands g;
  g.variables["script"] = "rec from variable";
  g.append("rec later\n");
  g.line("vrun script");
  g.line("vrun unknown");  // the empty text: an empty line
  EXPECT_EQ(g.queued(), "\n\nrec from variable\n\nrec later\n");
  g.run(0);
  EXPECT_EQ(g.ran, (Lines{{"rec", "from", "variable"}, {"rec", "later"}}));
  g.line("vrun");
  EXPECT_EQ(g.printed_on(kConsole), Args{"usage: vrun <variable>\n"});
}

TEST(SystemCommands, EchoPrintsEachArgumentAndOneLineEnd) {
  SystemCommands g;
  g.line("echo a \"b c\"");
  g.line("echo");
  EXPECT_EQ(g.printed_on(kConsole), (Args{"a ", "b c ", "\n", "\n"}));
}

TEST(SystemCommands, TheAliasCommandDefinesRedefinesAndLists) {
  SystemCommands g;
  g.line("alias go rec a \"b c\"");
  g.line("alias nothing");
  EXPECT_EQ(g.aliases(), (std::map<std::string, std::string>{{"go", "rec a b c\n"}, {"nothing", "\n"}}));
  EXPECT_EQ(g.word(kModifiedVariableFlags), 1);

  // Redefined in place: one record, the old value freed.
  w32(g.c, kModifiedVariableFlags, 0x10);
  const int32_t blocks = g.command_blocks();
  g.line("alias go rec z");
  EXPECT_EQ(g.command_blocks(), blocks);
  EXPECT_EQ(g.alias_names(), (Args{"nothing", "go"}));
  EXPECT_EQ(g.aliases()["go"], "rec z\n");
  EXPECT_EQ(g.word(kModifiedVariableFlags), 0x11);

  // Names of 32 characters are refused; 31 are kept.
  g.line("alias " + std::string(32, 'n') + " rec");
  EXPECT_EQ(g.printed_on(kConsole), Args{"alias name too long\n"});
  g.line("alias " + std::string(31, 'n') + " rec");
  EXPECT_EQ(g.alias_names().size(), 3u);

  g.printed.clear();
  g.line("alias");
  EXPECT_EQ(g.printed_on(kConsole), (Args{"aliases:\n", std::string(31, 'n') + " : rec\n", "nothing : \n",
                                          "go : rec z\n"}));
}

TEST(SystemCommands, AliasesDifferingInCaseAreTwoAndTheNewerRuns) {
  SystemCommands g;
  g.line("alias A rec upper");
  g.call_c(kSetAliasAt, g.put_text("a"), g.put_text("rec lower"));
  EXPECT_EQ(g.alias_names(), (Args{"a", "A"}));
  g.line("A");
  EXPECT_EQ(g.queued(), "rec lower\n");
  // SetCommandAlias keeps the value as given and marks the configuration.
  EXPECT_EQ(g.aliases()["a"], "rec lower");
  EXPECT_EQ(g.word(kModifiedVariableFlags), 1);
  g.call_c(kSetAliasAt, g.put_text(std::string(32, 'x')), g.put_text("rec"));
  EXPECT_EQ(g.alias_names().size(), 2u);
}

TEST(SystemCommands, AliasValuesKeepAtMost1023Characters) {
  SystemCommands g;
  // The alias command: two words joining to 1,201 characters, cut so that its line end fits.
  const std::string a(600, 'a'), b(600, 'b');
  std::string trace = g.trace_of([&] { g.line("alias long " + a + " " + b); });
  EXPECT_EQ(g.aliases()["long"], (a + " " + b).substr(0, 1022) + "\n");
  EXPECT_NE(trace.find("RunAliasCommand"), std::string::npos);

  // SetCommandAlias: 5,000 characters, cut at 1,023.
  const std::string huge(5000, 'h');
  trace = g.trace_of([&] { g.call_c(kSetAliasAt, g.put_text("huge"), g.put_text(huge)); });
  EXPECT_EQ(g.aliases()["huge"], huge.substr(0, 1023));
  EXPECT_NE(trace.find("SetCommandAlias"), std::string::npos);

  // Exactly 1,023 is kept whole, with no note.
  trace = g.trace_of([&] { g.call_c(kSetAliasAt, g.put_text("fits"), g.put_text(huge.substr(0, 1023))); });
  EXPECT_EQ(g.aliases()["fits"], huge.substr(0, 1023));
  EXPECT_EQ(trace, "");

  // Both write out within their buffers.
  g.call_c(kWriteAliasesAt, 7);
  ASSERT_EQ(g.written.size(), 3u);
  for (const Args& w : g.written) EXPECT_LE(w[1].size(), 1023u);
}

TEST(SystemCommands, WrittenAliasLinesDropTheValuesLastCharacter) {
  SystemCommands g;
  g.line("alias b rec b");
  g.call_c(kSetAliasAt, g.put_text("a"), g.put_text("x y"));
  g.call_c(kSetAliasAt, g.put_text("e"), g.put_text(""));
  g.call_c(kWriteAliasesAt, 5);
  EXPECT_EQ(g.written, (Lines{{"5", "alias e \"\"\n"}, {"5", "alias a \"x \"\n"}, {"5", "alias b \"rec b\"\n"}}));
}

TEST(SystemCommands, TheCommandListCountsWhatItPrints) {
  SystemCommands g;
  g.add("r_mode", 0);  // listed without a handler
  g.line("alias r_alias rec");
  g.line("commandlist");
  Args all = g.printed_on(kConsole);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all.front(), "commandlist\n");  // moved to the head by its own run
  EXPECT_EQ(all[2], "r_mode\n");
  EXPECT_EQ(all.back(), "9 commands\n");
  EXPECT_TRUE(g.matched_case.empty());

  g.printed.clear();
  g.line("commandlist R*");
  EXPECT_EQ(g.printed_on(kConsole), (Args{"r_mode\n", "rec\n", "run\n", "3 commands\n"}));
  EXPECT_EQ(g.matched_case, std::vector<int32_t>(9, 0));
}

}  // namespace
}  // namespace recomp::engine::testing
