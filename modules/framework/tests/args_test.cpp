// Tests of args.h over the module profiles: constructors, readers, front-ends, argument errors and,
// in the game, variables, entity texts and an event's sources.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/crt/api.h"
#include "modules/framework/args.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/tests/copies.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::fw::testing {
namespace {

using A = EventArgument;
using Vec = std::array<float, 3>;

template <class P>
class ArgsGuest : public ModuleGuest<P> {
 public:
  static constexpr const ArgsProfile& k = P::kArgs;
  static constexpr const StringProfile& s = P::kString;
  using ModuleGuest<P>::c;

  ArgsGuest() {
    if constexpr (std::is_same_v<P, game::GameFw>) {
      this->print_service(Copy<P>::console.at, "console");
      this->print_service(Copy<P>::developer.at, "developer");
      this->error_service(Copy<P>::error.at);
      this->service(Copy<P>::client.at, [this](CpuContext& g) {
        const uint32_t buffer = this->alloc(4096);
        crt::body::format_cut(g, buffer, 4096, r32(g, g.esp + 8), VaArgs{g.esp + 12});
        this->printed.push_back({"client " + std::to_string(r32(g, g.esp + 4)), this->text_at(buffer)});
        ret(g);
      });
      game_stand_ins();
    } else if constexpr (std::is_same_v<P, engine::EngineFw>) {
      this->print_at(Copy<P>::console.at, "console");
      this->error_at(Copy<P>::error.at);
    } else {
      this->print_service(Copy<P>::console.at, "console");
      this->text(Copy<P>::report_line, "%s: %s");
      this->stub_at(Copy<P>::vector_assign, [this](CpuContext& g) {
        ++vector_assigns;
        for (uint32_t i = 0; i < 12; i += 4) w32(g, g.ecx + i, r32(g, g.esp + 4 + i));
        ret(g, 12);
      });
      // The module's case table: kind 0 scans the text, 1 and 2 keep, 3 to 5 the zero vector.
      this->words(k.vector_cases, {k.vector_case_text, k.vector_case_keep, k.vector_case_keep, k.vector_case_zero,
                                   k.vector_case_zero_b, k.vector_case_zero});
    }
    this->text(k.empty_text, "");
    this->text(k.vector_format, "(%g %g %g)");
    this->text(k.integer_format, "%d");
    this->text(k.float_format, "%g");
    this->text(k.entity_format, "#%d");
    this->text(k.scan_format, "%f %f %f");
    this->text(k.index_format, "bad index %d");
    if (k.list_index_text) this->text(k.list_index_text, "list index");
    if (k.error_line_format) this->text(k.error_line_format, "%s: %s");
  }

  // ---- arguments ----

  // Room for an argument, filled with 0xCD as a reused list element would be.
  uint32_t room() {
    const uint32_t a = this->alloc(A::kSize);
    for (uint32_t i = 0; i < A::kSize; ++i) w8(c, a + i, 0xCD);
    return a;
  }
  uint32_t from_text(std::string_view t) {
    const uint32_t a = room();
    EXPECT_EQ(this->template call_this<uint32_t>(k.construct_from_text, a, this->put_text(t)), a);
    return a;
  }
  uint32_t by_default() {
    const uint32_t a = room();
    EXPECT_EQ(this->template call_this<uint32_t>(k.construct_default, a), a);
    return a;
  }
  // The layouts the module's inline constructors store.
  uint32_t of_kind(int16_t kind, uint16_t stale) {
    const uint32_t a = by_default();
    w16(c, a + A::kKind, static_cast<uint16_t>(kind));
    w16(c, a + A::kStaleBits, stale);
    return a;
  }
  uint32_t from_float(float v) {
    const uint32_t a = of_kind(A::kKindFloat, 0x7FF7);
    this->f32(a + A::kReal, v);
    return a;
  }
  uint32_t from_int(int32_t v) {
    const uint32_t a = of_kind(A::kKindInteger, 0x7FFB);
    w32(c, a + A::kInteger, static_cast<uint32_t>(v));
    return a;
  }
  uint32_t from_vector(Vec v) {
    const uint32_t a = of_kind(A::kKindVector, 0x7FFD);
    put_vec(a + A::kX, v);
    return a;
  }

  int16_t kind(uint32_t a) { return static_cast<int16_t>(r16(c, a + A::kKind)); }
  uint16_t stale(uint32_t a) { return r16(c, a + A::kStaleBits); }
  std::string text_of(uint32_t a) { return this->text_at(r32(c, r32(c, a + A::kText))); }
  void put_vec(uint32_t at, Vec v) {
    for (uint32_t i = 0; i < 3; ++i) this->f32(at + 4 * i, v[i]);
  }
  Vec vec_at(uint32_t at) { return {load<float>(c, at), load<float>(c, at + 4), load<float>(c, at + 8)}; }

  // ---- readers, in the copy's form ----

  std::string as_text(uint32_t a, uint32_t owner = 0) {
    return this->text_at(this->template call_this<uint32_t>(k.as_text, a, owner));
  }
  int32_t as_int(uint32_t a, uint32_t owner = 0) {
    if constexpr (k.readers_take_owner) return this->template call_this<int32_t>(k.as_int, a, owner);
    return this->template call_this<int32_t>(k.as_int, a);
  }
  double as_float(uint32_t a, uint32_t owner = 0) {
    if constexpr (k.readers_take_owner) return this->template call_this<double>(k.as_float, a, owner);
    return this->template call_this<double>(k.as_float, a);
  }
  Vec as_vector(uint32_t a, uint32_t owner = 0) {
    const uint32_t result = this->alloc(12);
    uint32_t got = 0;
    if constexpr (k.readers_take_owner)
      got = this->template call_this<uint32_t>(k.as_vector, a, result, owner);
    else
      got = this->template call_this<uint32_t>(k.as_vector, a, result);
    EXPECT_EQ(got, result);
    return vec_at(result);
  }

  // ---- events ----

  // An 80-byte event named "ev" with text arguments (no list at all for nullopt).
  uint32_t event(const std::vector<std::string>* texts, uint32_t flags = 0) {
    const uint32_t e = this->alloc(80);
    this->words(e + 8, {2, flags, this->put_text("ev")});
    w32(c, e + 40, 0xFFFFFFFFu);
    if (texts != nullptr) {
      const uint32_t list = this->alloc(ObjectArray::kSize);
      const auto n = static_cast<uint32_t>(texts->size());
      const uint32_t elements = this->alloc(n == 0 ? 4 : n * A::kSize);
      this->words(list, {elements, n, n});
      for (uint32_t i = 0; i < n; ++i)
        this->template call_this<uint32_t>(k.construct_from_text, elements + i * A::kSize,
                                           this->put_text((*texts)[i]));
      w32(c, e + 32, list);
    }
    return e;
  }
  uint32_t argument(uint32_t e, uint32_t index) {
    return r32(c, r32(c, e + 32)) + (index - 1) * A::kSize;
  }

  // The report line of this copy for a message about event "ev".
  static Printed report_line(const std::string& message) { return {Copy<P>::notes_channel, "ev: " + message}; }

  // Calls of FormatToStaticBuffer so far.
  uint32_t formats() { return r32(c, P::kText.format_counter); }

  // ---- the game's other subsystems ----

  std::map<std::string, uint32_t> variables, entities;
  std::map<int32_t, uint32_t> tasks;
  int vector_assigns = 0;

  uint32_t string_of(std::string_view t) {
    const uint32_t w = this->alloc(4);
    this->template call_this<uint32_t>(s.construct, w);
    this->template call_this<uint32_t>(s.assign_text, w, this->put_text(t));
    return w;
  }
  // A ScriptValue with a text, a float and a vector.
  uint32_t variable(const std::string& name, std::string_view t, float real, Vec v = {}) {
    const uint32_t value = this->alloc(32);
    this->f32(value + 12, real);
    w32(c, value + 16, r32(c, string_of(t)));
    put_vec(value + 20, v);
    variables[name] = value;
    return value;
  }
  // The entity records 0..n-1 (entity i's game object at record i), with the engine's entity count.
  void records(uint32_t n, uint32_t allocated, int32_t engine_count) {
    const uint32_t table = this->alloc(n * 708);
    for (uint32_t i = 0; i < n; ++i) w32(c, table + i * 708, i);
    w32(c, k.entity_records, table);
    w32(c, k.allocated_records, allocated);
    w32(c, k.entity_count, static_cast<uint32_t>(engine_count));
  }
  // An entity object numbered n at record n, with a script name and a position.
  uint32_t entity(uint32_t n, const std::string& name, Vec position) {
    const uint32_t e = this->alloc(404);
    w32(c, e + 8, n);
    put_vec(e + 128, position);
    w32(c, r32(c, k.entity_records) + n * 708 + 616, e);
    if (!name.empty()) entities[name] = e;
    return e;
  }
  uint32_t task(int32_t number, std::string_view file) {
    const uint32_t t = this->alloc(36);
    w32(c, t + 8, static_cast<uint32_t>(number));
    w32(c, t + 32, r32(c, string_of(file)));
    tasks[number] = t;
    return t;
  }

 private:
  void game_stand_ins() {
    // A variable reference: "level." or "game." followed by a name.
    this->stub_at(k.is_variable_reference, [this](CpuContext& g) {
      const uint32_t t = r32(g, g.esp + 4);
      const std::string text = t == 0 ? "" : this->text_at(t);
      g.eax = text.rfind("level.", 0) == 0 || text.rfind("game.", 0) == 0 ? 1 : 0;
      ret(g, 4);
    });
    this->stub_at(k.resolve_variable_reference, [this](CpuContext& g) {
      const auto it = variables.find(this->text_at(r32(g, g.esp + 4)));
      g.eax = it == variables.end() ? 0 : it->second;
      ret(g, 4);
    });
    this->stub_at(k.thread_at, [this](CpuContext& g) {
      const auto it = tasks.find(static_cast<int32_t>(r32(g, g.esp + 4)));
      g.eax = it == tasks.end() ? 0 : it->second;
      ret(g, 4);
    });
    this->stub_at(k.value_vector, [](CpuContext& g) {
      const uint32_t result = r32(g, g.esp + 4);
      for (uint32_t i = 0; i < 12; i += 4) w32(g, result + i, r32(g, g.ecx + 20 + i));
      g.eax = result;
      ret(g, 4);
    });
    this->stub_at(k.find_entities_by_name, [this](CpuContext& g) {
      EXPECT_EQ(r32(g, g.esp + 4), 0u);
      const auto it = entities.find(this->text_at(r32(g, g.esp + 8)));
      g.eax = it == entities.end() ? 0 : it->second;
      ret(g);
    });
    // Digits with at most one '.', after an optional '-'.
    this->stub_at(k.is_number_text, [this](CpuContext& g) {
      std::string t = this->text_at(r32(g, g.esp + 4));
      if (!t.empty() && t[0] == '-') t.erase(0, 1);
      int dots = 0;
      bool digits = true;
      for (char ch : t) {
        if (ch == '.')
          ++dots;
        else if (ch < '0' || ch > '9')
          digits = false;
      }
      g.eax = digits && dots <= 1 ? 1 : 0;
      ret(g);
    });
    this->text(k.missing_variable_format, "no variable %s");
    this->text(k.not_a_number_format, "%s holds %s");
    this->text(k.entity_range_format, "entity %d out of range");
    this->text(k.star_format, "not a number after *: %s");
    this->text(k.no_reference_format, "no entity reference: %s");
    this->text(k.no_entity_format, "no entity named %s");
    this->text(k.entity_number_text, "bad entity number %d");
    this->text(k.client_line_format, "%s|%s");
    this->text(k.script_line_format, "%s:%d %s|%s");
    this->text(k.developer_line_format, "%s: %s");
    this->text(k.no_script_text, "(ended)");
  }
};

template <class P>
class ArgsTest : public ::testing::Test {
 protected:
  static constexpr const ArgsProfile& k = P::kArgs;
  ArgsGuest<P> g;
};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(ArgsTest, Profiles);

TYPED_TEST(ArgsTest, ConstructorsStartEmptyAndShareTheSourceText) {
  auto& g = this->g;
  const auto& k = this->k;
  const uint32_t empty = g.room();
  g.template call_this<uint32_t>(k.construct_from_text, empty, 0u);
  EXPECT_EQ(r32(g.c, empty + A::kVtable), k.argument_vtable);
  EXPECT_EQ(r32(g.c, empty + A::kWeakReferences), 0u);
  EXPECT_EQ(g.kind(empty), A::kKindText);
  EXPECT_EQ(g.stale(empty), 0x7FFE);
  EXPECT_EQ(g.text_of(empty), "");
  EXPECT_EQ(g.vec_at(empty + A::kX), (Vec{0, 0, 0}));

  // Only the game knows variable references.
  const int16_t variable = k.script_variables ? A::kKindVariable : A::kKindText;
  EXPECT_EQ(g.kind(g.from_text("level.score")), variable);
  EXPECT_EQ(g.kind(g.from_text("levels.score")), A::kKindText);

  const uint32_t source = g.string_of("game.name");
  const uint32_t rep = r32(g.c, source);
  const int32_t owners = static_cast<int32_t>(r32(g.c, rep + StringRep::kExtraOwners));
  const uint32_t shared = g.room();
  g.template call_this<uint32_t>(k.construct_from_string, shared, source);
  EXPECT_EQ(r32(g.c, shared + A::kText), rep);
  EXPECT_EQ(static_cast<int32_t>(r32(g.c, rep + StringRep::kExtraOwners)), owners + 1);
  EXPECT_EQ(g.kind(shared), variable);
  EXPECT_EQ(g.stale(shared), 0x7FFE);

  const uint32_t d = g.by_default();
  EXPECT_EQ(g.kind(d), A::kKindInteger);
  EXPECT_EQ(g.stale(d), 0x7FFF);
  EXPECT_EQ(r32(g.c, d + A::kInteger), 0u);
  EXPECT_EQ(r32(g.c, d + A::kReal), 0u);
  EXPECT_EQ(r32(g.c, d + A::kVtable), k.argument_vtable);
}

TYPED_TEST(ArgsTest, ReadersConvertNumbersLikeTheRuntime) {
  auto& g = this->g;
  const uint32_t d = g.by_default();
  EXPECT_EQ(g.as_int(d), 0);
  EXPECT_EQ(g.as_float(d), 0.0);
  EXPECT_EQ(g.as_text(d), "0");

  const uint32_t t = g.from_text("12abc");
  EXPECT_EQ(g.as_int(t), 12);
  EXPECT_EQ(g.as_float(t), 12.0);
  EXPECT_EQ(g.as_text(t), "12abc");
  EXPECT_EQ(g.stale(t), 0x7FF2);
  EXPECT_EQ(g.as_int(g.from_text("12.7")), 12);
  EXPECT_EQ(g.as_int(g.from_text("-3.9")), -3);
  EXPECT_EQ(g.as_float(g.from_text("0.1")), static_cast<double>(0.1f));  // stored as a float

  struct Row {
    float value;
    int32_t expected;
  };
  // Truncation to 64 bits, the low word kept.
  for (const Row& r : {Row{-2.75f, -2}, Row{2.75f, 2}, Row{-3.9f, -3}, Row{3e9f, -1294967296},
                       Row{8589934592.0f, 0}, Row{std::nanf(""), 0}})
    EXPECT_EQ(g.as_int(g.from_float(r.value)), r.expected) << r.value;

  const uint32_t i = g.from_int(16777217);
  EXPECT_EQ(g.as_float(i), 16777216.0);  // rounded once to a float
  EXPECT_EQ(g.stale(i) & A::kStaleReal, 0);
  const uint32_t v = g.from_vector({1, 2, 3});
  EXPECT_EQ(g.as_int(v), 0);
  EXPECT_EQ(g.as_float(v), 0.0);
  EXPECT_EQ(g.as_text(v), "(1 2 3)");
  EXPECT_EQ(g.as_text(g.from_float(2.5f)), "2.5");

  // A kind without conversions keeps its fields and clears the bits.
  const uint32_t b = g.of_kind(A::kKindBoolean, 0x7FFF);
  w32(g.c, b + A::kInteger, 7);
  g.f32(b + A::kReal, 1.5f);
  EXPECT_EQ(g.as_int(b), 7);
  EXPECT_EQ(g.as_float(b), 1.5);
  EXPECT_EQ(g.as_text(b), "");
  EXPECT_EQ(g.stale(b), 0x7FF2);
}

TYPED_TEST(ArgsTest, VectorsComeFromTextWithOrWithoutAParenthesisAndStay) {
  auto& g = this->g;
  struct Row {
    const char* text;
    Vec expected;
  };
  for (const Row& r : {Row{"(1 2 3)", {1, 2, 3}}, Row{"1 2 3", {1, 2, 3}}, Row{"1 2", {1, 2, 0}},
                       Row{"", {0, 0, 0}}, Row{"(", {0, 0, 0}}})
    EXPECT_EQ(g.as_vector(g.from_text(r.text)), r.expected) << r.text;

  const uint32_t t = g.from_text("4 5 6");
  EXPECT_EQ(g.as_vector(t), (Vec{4, 5, 6}));
  g.template call_this<uint32_t>(g.s.assign_text, t + A::kText, g.put_text("7 8 9"));
  EXPECT_EQ(g.as_vector(t), (Vec{4, 5, 6}));  // the first read is kept

  const uint32_t f = g.from_float(3);
  g.put_vec(f + A::kX, {9, 9, 9});
  EXPECT_EQ(g.as_vector(f), (Vec{0, 0, 0}));
  EXPECT_EQ(g.as_vector(g.from_vector({1, -2, 3})), (Vec{1, -2, 3}));
}

TYPED_TEST(ArgsTest, AFormedTextIsFormattedOnce) {
  auto& g = this->g;
  const uint32_t i = g.from_int(-42);
  const uint32_t before = g.formats();
  const uint32_t first = g.template call_this<uint32_t>(this->k.as_text, i, 0u);
  EXPECT_EQ(g.text_at(first), "-42");
  EXPECT_EQ(g.template call_this<uint32_t>(this->k.as_text, i, 0u), first);
  EXPECT_EQ(g.formats(), before + 1);
  if (this->k.as_text_second) {
    const uint32_t e = g.of_kind(A::kKindEntity, 0x7FFB);
    w32(g.c, e + A::kInteger, 7);
    EXPECT_EQ(g.text_at(g.template call_this<uint32_t>(this->k.as_text_second, e, 0u)), "#7");
  }
}

TYPED_TEST(ArgsTest, BadIndexesReportOnceAndGiveTheNeutralValue) {
  using P = TypeParam;
  auto& g = this->g;
  const auto& k = this->k;
  EXPECT_EQ(k.report_argument_error, Copy<P>::report_argument_error);
  const std::vector<std::string> texts{"5", "last"};
  const uint32_t e = g.event(&texts);
  const uint32_t bare = g.event(nullptr);
  const uint32_t vector = g.alloc(12);
  g.put_vec(vector, {7, 7, 7});

  struct Read {
    uint32_t event;
    int32_t index;
  };
  for (const Read r : {Read{e, 0}, Read{e, 3}, Read{e, -1}, Read{bare, 1}}) {
    g.printed.clear();
    EXPECT_EQ(Args<P>::GetIntegerArg(g.c, r.event, r.index), 0);
    EXPECT_EQ(Args<P>::GetFloatArg(g.c, r.event, r.index), 0.0);
    EXPECT_EQ(Args<P>::GetStringArg(g.c, r.event, r.index), k.empty_text);
    EXPECT_EQ(Args<P>::GetVectorArg(g.c, r.event, vector, r.index), vector);
    EXPECT_EQ(g.vec_at(vector), (Vec{0, 0, 0}));
    const Printed line = g.report_line("bad index " + std::to_string(r.index));
    EXPECT_EQ(g.printed, (std::vector<Printed>(4, line)));
    // The module's out-of-line copies.
    for (const uint32_t entry : {k.get_string_arg, k.argument_as_text})
      if (entry) { EXPECT_EQ(g.template call_this<uint32_t>(entry, r.event, r.index), k.empty_text); }
    if (k.get_integer_arg) { EXPECT_EQ(g.template call_this<int32_t>(k.get_integer_arg, r.event, r.index), 0); }
    if (k.get_float_arg) { EXPECT_EQ(g.template call_this<double>(k.get_float_arg, r.event, r.index), 0.0); }
  }
  g.printed.clear();
  EXPECT_EQ(Args<P>::GetIntegerArg(g.c, e, 1), 5);
  EXPECT_EQ(g.text_at(Args<P>::GetStringArg(g.c, e, 2)), "last");
  for (const uint32_t entry : {k.get_string_arg, k.argument_as_text})
    if (entry) { EXPECT_EQ(g.text_at(g.template call_this<uint32_t>(entry, e, 2)), "last"); }
  if (k.get_vector_arg) {
    EXPECT_EQ(g.template call_this<uint32_t>(k.get_vector_arg, e, vector, 1), vector);
    EXPECT_EQ(g.vec_at(vector), (Vec{5, 0, 0}));
  }
  if (k.get_float_arg) { EXPECT_EQ(g.template call_this<double>(k.get_float_arg, e, 1), 5.0); }
  EXPECT_TRUE(g.printed.empty());
}

// ---------------------------------------------------------------- the copies that report here

template <class P>
class ReportTest : public ArgsTest<P> {};
using ReportingProfiles = ::testing::Types<game::GameFw, engine::EngineFw>;
TYPED_TEST_SUITE(ReportTest, ReportingProfiles);

TYPED_TEST(ReportTest, TheMessageIsCutAt1023AndPrintedUnformatted) {
  auto& g = this->g;
  const uint32_t e = g.event(nullptr);
  g.template call_c<void>(this->k.report_argument_error, e, g.put_text("%s"), g.put_text(std::string(2000, 'm')));
  g.template call_c<void>(this->k.report_argument_error, e, g.put_text("%s"), g.put_text("100% %d"));
  ASSERT_EQ(g.printed.size(), 2u);
  EXPECT_EQ(g.printed[0], g.report_line(std::string(1023, 'm')));
  EXPECT_EQ(g.printed[1], g.report_line("100% %d"));
}

TYPED_TEST(ReportTest, ListingTextGoesOutUnchangedToTheConsoleOrAFile) {
  auto& g = this->g;
  using Crt = crt::api<typename TypeParam::Crt>;
  const uint32_t format = g.put_text("%d%% %s");
  g.template call_c<void>(this->k.write_listing_text, 0u, format, 100, g.put_text("%s %d"));
  g.template call_c<void>(this->k.write_listing_text, 0u, g.put_text("%s"), g.put_text(std::string(1500, 'w')));
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"console", "100% %s %d"}, {"console", std::string(1023, 'w')}}));

  recomp::testing::TempFolder folder;
  g.runtime.folder = folder.path().native();
  const uint32_t file = Crt::fopen(g.c, g.put_text("C:\\GAME\\events.txt"), g.put_text("wb"));
  ASSERT_NE(file, 0u);
  g.template call_c<void>(this->k.write_listing_text, file, format, 7, g.put_text("%x"));
  Crt::fclose(g.c, file);
  std::ifstream in(folder / "events.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "7% %x");
  EXPECT_EQ(g.printed.size(), 2u);
}

// ---------------------------------------------------------------- client game

TEST(CgameArgs, FloatConstructorAndTheVectorCaseTable) {
  using P = cgame::CgameFw;
  constexpr const ArgsProfile& k = P::kArgs;
  ArgsGuest<P> g;
  const uint32_t f = g.room();
  EXPECT_EQ(g.call_this<uint32_t>(k.construct_from_float, f, -2.75f), f);
  EXPECT_EQ(g.kind(f), A::kKindFloat);
  EXPECT_EQ(g.stale(f), 0x7FF7);
  EXPECT_EQ(g.vec_at(f + A::kX), (Vec{0, 0, 0}));
  EXPECT_EQ(r32(g.c, f + A::kWeakReferences), 0u);
  EXPECT_EQ(g.as_int(f), -2);
  EXPECT_EQ(g.as_text(f), "-2.75");

  // Kinds 2-5 go where the table says; a stored vector shows which.
  const auto read = [&](int16_t kind) {
    const uint32_t a = g.of_kind(kind, 0x7FFF);
    g.put_vec(a + A::kX, {1, 2, 3});
    return g.as_vector(a);
  };
  EXPECT_EQ(read(A::kKindBoolean), (Vec{1, 2, 3}));
  EXPECT_EQ(read(A::kKindInteger), (Vec{0, 0, 0}));
  EXPECT_EQ(read(A::kKindFloat), (Vec{0, 0, 0}));
  EXPECT_EQ(read(A::kKindEntity), (Vec{0, 0, 0}));
  EXPECT_EQ(read(7), (Vec{1, 2, 3}));
  EXPECT_EQ(read(-1), (Vec{1, 2, 3}));
  w32(g.c, k.vector_cases + 4 * 3, k.vector_case_keep);
  EXPECT_EQ(read(A::kKindInteger), (Vec{1, 2, 3}));

  // The text case stores through the vector assignment.
  const int before = g.vector_assigns;
  EXPECT_EQ(g.as_vector(g.from_text("(1 2")), (Vec{1, 2, 0}));
  EXPECT_EQ(g.vector_assigns, before + 1);

  w32(g.c, k.vector_cases + 4 * 4, 0x1202d3a8);
  EXPECT_STOP(read(A::kKindFloat),
              "cgamex86.dll: EventArgument::AsVector: the case table sends kind 4 to 0x1202d3a8, which is no case "
              "block");
}

// ---------------------------------------------------------------- game

class GameArgs : public ::testing::Test {
 protected:
  using P = game::GameFw;
  static constexpr const ArgsProfile& k = P::kArgs;

  GameArgs() { g.records(10, 8, 10); }

  // An event with these text arguments, of console (1) or script (2) origin at source n.
  uint32_t event(std::vector<std::string> texts, uint32_t origin = 0, uint32_t source = 0) {
    return g.event(&texts, origin << 2 | source << 13);
  }
  std::vector<Printed> reports() {
    std::vector<Printed> out;
    out.swap(g.printed);
    return out;
  }
  uint32_t entity_of(uint32_t a, uint32_t owner) { return g.call_this<uint32_t>(k.as_entity, a, owner); }

  ArgsGuest<P> g;
};

TEST_F(GameArgs, VariablesAreResolvedAtEveryReadAndReported) {
  const uint32_t e = event({"level.speed", "level.name", "level.gone"});
  const uint32_t speed = g.argument(e, 1), name = g.argument(e, 2), gone = g.argument(e, 3);
  const uint32_t value = g.variable("level.speed", "7.9", 7.9f, {1, 2, 3});
  g.variable("level.name", "fast", 2.5f, {4, 5, 6});

  EXPECT_EQ(g.as_int(speed, e), 7);
  EXPECT_EQ(g.as_float(speed, e), static_cast<double>(7.9f));
  EXPECT_EQ(g.text_at(g.call_this<uint32_t>(k.as_text_resolved, speed, e)), "7.9");
  EXPECT_EQ(g.as_vector(speed, e), (Vec{1, 2, 3}));
  EXPECT_TRUE(reports().empty());
  g.f32(value + 12, -4.5f);
  g.put_vec(value + 20, {9, 8, 7});
  EXPECT_EQ(g.as_int(speed, e), -4);
  EXPECT_EQ(g.as_vector(speed, e), (Vec{9, 8, 7}));
  EXPECT_EQ(g.stale(speed), 0x7FFE);  // nothing cached

  // Not a number: reported with both texts, the float still used.
  EXPECT_EQ(g.as_int(name, e), 2);
  EXPECT_EQ(g.as_float(name, e), 2.5);
  EXPECT_EQ(reports(), (std::vector<Printed>(2, {"developer", "ev: level.name holds fast"})));

  EXPECT_EQ(g.as_int(gone, e), 0);
  EXPECT_EQ(g.as_float(gone, e), 0.0);
  EXPECT_EQ(g.call_this<uint32_t>(k.as_text_resolved, gone, e), k.empty_text);
  EXPECT_EQ(g.as_vector(gone, e), (Vec{0, 0, 0}));
  EXPECT_EQ(entity_of(gone, e), 0u);
  EXPECT_EQ(g.call_this<int32_t>(k.is_vector, gone, e), 0);  // no report
  EXPECT_EQ(reports(), (std::vector<Printed>(5, {"developer", "ev: no variable level.gone"})));
  EXPECT_EQ(g.stale(gone), 0x7FFE);

  // The plain text reader does not resolve.
  EXPECT_EQ(g.as_text(speed, e), "level.speed");
}

TEST_F(GameArgs, DollarNamesGiveEntitiesAndAFirstPosition) {
  const uint32_t e = event({"$door", "$door", "$lift", "$lift"});
  const uint32_t door = g.entity(3, "door", {1, 2, 3});
  EXPECT_EQ(entity_of(g.argument(e, 1), e), door);
  EXPECT_EQ(g.as_vector(g.argument(e, 2), e), (Vec{1, 2, 3}));
  g.put_vec(door + 128, {5, 5, 5});
  EXPECT_EQ(g.as_vector(g.argument(e, 2), e), (Vec{1, 2, 3}));  // kept from the first read
  EXPECT_TRUE(reports().empty());

  // No such entity: as a vector the zero vector, kept and unreported; as an entity a report, retried.
  const uint32_t lift_vector = g.argument(e, 3), lift_entity = g.argument(e, 4);
  EXPECT_EQ(g.as_vector(lift_vector, e), (Vec{0, 0, 0}));
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(entity_of(lift_entity, e), 0u);
  EXPECT_EQ(reports(), (std::vector<Printed>{{"developer", "ev: no entity named lift"}}));
  const uint32_t lift = g.entity(5, "lift", {7, 8, 9});
  EXPECT_EQ(entity_of(lift_entity, e), lift);
  EXPECT_EQ(r32(g.c, lift_entity + A::kInteger), 5u);
  EXPECT_EQ(g.as_vector(lift_vector, e), (Vec{0, 0, 0}));
}

TEST_F(GameArgs, StarNumbersAndTheirErrors) {
  const uint32_t seven = g.entity(7, "", {});
  const uint32_t e = event({"*7", "*x", "*-1", "*8", "*9", "door"});
  EXPECT_EQ(entity_of(g.argument(e, 1), e), seven);
  EXPECT_EQ(entity_of(g.argument(e, 2), e), 0u);
  EXPECT_EQ(entity_of(g.argument(e, 3), e), 0u);
  EXPECT_EQ(entity_of(g.argument(e, 4), e), 0u);  // 8 records allocated: 8 still passes, without an object
  EXPECT_EQ(entity_of(g.argument(e, 5), e), 0u);
  EXPECT_EQ(entity_of(g.argument(e, 6), e), 0u);
  EXPECT_EQ(reports(), (std::vector<Printed>{{"developer", "ev: not a number after *: x"},
                                             {"developer", "ev: entity -1 out of range"},
                                             {"developer", "ev: entity 9 out of range"},
                                             {"developer", "ev: no entity reference: door"}}));

  // Through a variable: read again at every use, nothing stored.
  const uint32_t three = g.entity(3, "", {});
  const uint32_t target = g.variable("level.target", "*7", 0);
  const uint32_t v = g.from_text("level.target");
  EXPECT_EQ(entity_of(v, e), seven);
  w32(g.c, target + 16, r32(g.c, g.string_of("*3")));
  EXPECT_EQ(entity_of(v, e), three);
  EXPECT_EQ(g.stale(v), 0x7FFE);
  EXPECT_TRUE(reports().empty());
}

TEST_F(GameArgs, EntityNumber1023AgainstTheRecordsAndTheEngine) {
  const uint32_t e = event({});
  const uint32_t none = g.room();
  g.call_this<uint32_t>(k.construct_from_entity, none, 0u);
  EXPECT_EQ(g.kind(none), A::kKindEntity);
  EXPECT_EQ(g.stale(none), 0x7FFB);
  EXPECT_EQ(r32(g.c, none + A::kInteger), 1023u);
  EXPECT_EQ(g.as_float(none, e), 1023.0);
  EXPECT_EQ(g.as_text(none, e), "#1023");

  EXPECT_EQ(entity_of(none, e), 0u);  // 8 records allocated
  EXPECT_EQ(reports(), (std::vector<Printed>{{"developer", "ev: entity 1023 out of range"}}));

  g.records(1024, 1024, 1024);
  const uint32_t last = g.entity(1023, "", {});
  EXPECT_EQ(entity_of(none, e), last);
  const uint32_t from = g.room();
  g.call_this<uint32_t>(k.construct_from_entity, from, last);
  EXPECT_EQ(r32(g.c, from + A::kInteger), 1023u);

  g.records(1024, 1024, 1000);  // beyond the engine's entities: the frame ends
  try {
    entity_of(none, e);
    ADD_FAILURE() << "nothing was reported";
  } catch (const Reported& r) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "bad entity number 1023");
  }
}

TEST_F(GameArgs, AClientsCommandNamesEntitiesByTheWholeText) {
  const uint32_t bob = g.entity(2, "bob", {});
  const uint32_t e = event({"bob", "alice", "$bob"}, 1);
  EXPECT_EQ(entity_of(g.argument(e, 1), e), bob);
  EXPECT_EQ(r32(g.c, g.argument(e, 1) + A::kInteger), 2u);
  EXPECT_EQ(entity_of(g.argument(e, 2), e), 0u);
  EXPECT_EQ(entity_of(g.argument(e, 3), e), 0u);  // "$bob" is not a name
  // Console origin: the report goes to client 0 (record 0 of an event without a source).
  EXPECT_EQ(reports(), (std::vector<Printed>{{"client 0", "ev|no entity named alice"},
                                             {"client 0", "ev|no entity named $bob"}}));
}

TEST_F(GameArgs, ArgumentIsVectorWantsAParenthesis) {
  const uint32_t e = event({"(1 2 3)", "1 2 3", "level.v", "level.w"});
  g.variable("level.v", "(0 0 1)", 0);
  g.variable("level.w", "0 0 1", 0);
  const auto is_vector = [&](uint32_t event, int32_t i) {
    return g.call_this<int32_t>(k.argument_is_vector, event, i);
  };
  EXPECT_EQ(is_vector(e, 1), 1);
  EXPECT_EQ(is_vector(e, 2), 0);
  EXPECT_EQ(g.as_vector(g.argument(e, 2), e), (Vec{1, 2, 3}));
  EXPECT_EQ(is_vector(e, 3), 1);
  EXPECT_EQ(is_vector(e, 4), 0);
  EXPECT_EQ(g.call_this<int32_t>(k.is_vector, g.from_vector({0, 0, 0}), e), 1);
  EXPECT_EQ(g.call_this<int32_t>(k.is_vector, g.from_int(1), e), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(is_vector(e, 5), 0);
  EXPECT_EQ(reports(), (std::vector<Printed>{{"developer", "ev: bad index 5"}}));
}

TEST_F(GameArgs, ReportsGoByTheEventsOrigin) {
  w32(g.c, k.client_count, 4);
  const uint32_t m = g.put_text("arg %d");
  const auto report = [&](uint32_t e) { g.call_c<void>(k.report_argument_error, e, m, 2); };

  const uint32_t client = event({}, 1);
  g.call_this<void>(k.set_source_entity, client, r32(g.c, k.entity_records) + 3 * 708);
  report(client);
  const uint32_t script = event({}, 2, 41);
  g.task(6, "maps/intro.scr");
  g.call_this<void>(k.set_source_script, script, g.tasks[6]);
  report(script);
  g.tasks.clear();  // the task has ended
  report(script);
  report(event({}, 0));
  report(event({}, 3));
  EXPECT_EQ(reports(), (std::vector<Printed>{{"client 3", "ev|arg 2"},
                                             {"developer", "maps/intro.scr:41 ev|arg 2"},
                                             {"developer", "(ended):41 ev|arg 2"},
                                             {"developer", "ev: arg 2"},
                                             {"developer", "ev: arg 2"}}));
}

TEST_F(GameArgs, SourceEntityKeepsTheLowBitsAndFallsBackToRecordZero) {
  w32(g.c, k.client_count, 4);
  const uint32_t table = r32(g.c, k.entity_records);
  const uint32_t e = event({}, 1);
  w32(g.c, e + 12, r32(g.c, e + 12) | 0x1FF3);
  g.call_this<void>(k.set_source_entity, e, table + 2 * 708);
  EXPECT_EQ(r32(g.c, e + 12), 2u << 13 | 0x1FF7);
  EXPECT_EQ(g.call_this<uint32_t>(k.source_entity_record, e), table + 2 * 708);
  g.call_this<void>(k.set_source_entity, e, 0u);
  EXPECT_EQ(r32(g.c, e + 12), 0x1FF7u);
  EXPECT_EQ(g.call_this<uint32_t>(k.source_entity_record, e), table);

  w32(g.c, e + 12, 4u << 13 | 4);  // a client number not below the count
  EXPECT_EQ(g.call_this<uint32_t>(k.source_entity_record, e), table);
  EXPECT_EQ(g.call_this<uint32_t>(k.source_entity_record, event({}, 2, 3)), table);

  EXPECT_EQ(g.call_this<uint32_t>(k.get_source_script, e), 0u);
  const uint32_t t = g.task(9, "a.scr");
  g.call_this<void>(k.set_source_script, e, t);
  EXPECT_EQ(r32(g.c, e + 40), 9u);
  EXPECT_EQ(g.call_this<uint32_t>(k.get_source_script, e), t);
  g.call_this<void>(k.set_source_script, e, 0u);
  EXPECT_EQ(r32(g.c, e + 40), 0xFFFFFFFFu);
}

TEST_F(GameArgs, TheEntityFrontEndReadsAndReports) {
  const uint32_t seven = g.entity(7, "seven", {});
  const uint32_t e = event({"$seven"});
  EXPECT_EQ(Args<P>::GetEntityArg(g.c, e, 1), seven);
  EXPECT_EQ(Args<P>::GetEntityArg(g.c, e, 2), 0u);
  EXPECT_EQ(reports(), (std::vector<Printed>{{"developer", "ev: bad index 2"}}));
}

}  // namespace
}  // namespace recomp::fw::testing
