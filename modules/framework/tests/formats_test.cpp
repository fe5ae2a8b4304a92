// Argument formats of documented event definitions: the parse of the format and names texts, the
// records and their list, the release and the two printers, in each module's copy.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/crt/api.h"
#include "modules/framework/array.h"
#include "modules/framework/events.h"
#include "modules/framework/formats.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/tests/copies.h"

namespace recomp::fw::testing {
namespace {

using Rec = fw::EventArgumentFormat;

struct Call {
  uint32_t first;  // the event of a report, the file of a listing text
  std::string text;
  bool operator==(const Call&) const = default;
};

template <class P>
class FormatGuest : public ModuleGuest<P> {
 public:
  static constexpr const FormatsProfile& F = P::kFormats;
  static constexpr const StringProfile& S = P::kString;
  using ModuleGuest<P>::c;

  FormatGuest() {
    auto& g = *this;
    scratch_ = g.alloc(4096);
    g.stub_at(Copy<P>::report_argument_error, [this](CpuContext& x) {
      reports.push_back({arg(x, 1), format(x, 2)});
      ret(x);
    });
    g.stub_at(Copy<P>::write_listing_text, [this](CpuContext& x) {
      listing.push_back({arg(x, 1), format(x, 2)});
      ret(x);
    });
    if constexpr (Copy<P>::notes.slot)
      g.print_service(Copy<P>::notes.at, Copy<P>::notes_channel);
    else
      g.print_at(Copy<P>::notes.at, Copy<P>::notes_channel);

    g.stub_at(F.string_array_resize, [](CpuContext& x) { resize_strings(x); });
    if (F.string_array_free != F.destroy_strings)
      g.stub_at(F.string_array_free, [](CpuContext& x) {
        if (r32(x, x.ecx) != 0) destroy_strings(x, r32(x, x.ecx));
        for (uint32_t k = 0; k < 12; k += 4) w32(x, x.ecx + k, 0);
        ret(x);
      });
    if (F.shared_destroy != 0)
      g.stub_at(F.shared_destroy, [](CpuContext& x) {
        const uint32_t self = x.ecx;
        recomp::call_this(x, S.destroy, self + Rec::kName);
        w32(x, self + Rec::kVtable, F.root_vtable);
        recomp::call_this(x, F.class_root_destroy, self);
        ret(x);
      });
    if constexpr (P::Crt::kProfile.module == crt::Module::Cgame)
      g.stub_at(F.element_at, [](CpuContext& x) {
        const auto i = static_cast<int32_t>(arg(x, 1));
        EXPECT_TRUE(i >= 1 && i <= static_cast<int32_t>(r32(x, x.ecx + 4))) << i;
        x.eax = r32(x, x.ecx) + static_cast<uint32_t>(i - 1) * 4;
        ret(x, 4);
      });
    g.stub_at(F.class_root_destroy, [this](CpuContext& x) {
      destroyed.push_back(x.ecx);
      ret(x);
    });
    g.stub_at(F.free_object, [this](CpuContext& x) {
      freed_objects.push_back(arg(x, 1));
      ret(x);
    });
    g.words(F.vtable, {0, F.deleting_destructor});

    g.text(F.delimiters, " ,");
    g.text(F.empty_text, "");
    g.text(F.nameless_format, "nameless item in %s");
    g.text(F.leftover_format, "names left over in %s");
    g.text(F.unclosed_format, "group not closed for %s in %s");
    // The texts lie a few bytes apart in the image: short ones.
    g.text(F.max_float, "<=%.1f");
    g.text(F.max_integer, "<=%d");
    g.text(F.min_float, ">=%.1f");
    g.text(F.min_integer, ">=%d");
    g.text(F.both_float, "<%.1f,%.1f>");
    g.text(F.both_integer, "<%d,%d>");
    g.text(F.text_value, "#%d");
    g.text(F.optional_suffix, "]");
    g.text(F.kind_names[2], "bool");
    g.text(F.kind_names[0], "str");
    g.text(F.kind_names[4], "flt");
    g.text(F.kind_names[3], "int");
    g.text(F.kind_names[1], "vec");
    g.text(F.kind_names[5], "ent");
    g.text(F.optional_prefix, "[");
    g.text(F.name_format, " %s");
  }

  // ---- definitions and records ----

  // A definition named "ev" with the two texts (nullopt: a null text) and +36 set to `formats`.
  uint32_t definition(std::optional<std::string_view> format, std::optional<std::string_view> names,
                      uint32_t formats = 0) {
    const uint32_t d = zeroed(Event::kSize);
    this->words(d + Event::kName, {this->put_text("ev"), format ? this->put_text(*format) : 0u,
                                   names ? this->put_text(*names) : 0u});
    this->words(d + Event::kFormats, {formats});
    return d;
  }
  void parse(uint32_t d) { this->call_this(F.parse_format_specs, d); }
  void release(uint32_t d) { this->call_this(F.release_format_specs, d); }

  uint32_t record() {
    const uint32_t r = zeroed(Rec::kSize);
    this->template call_this<uint32_t>(F.construct, r);
    return r;
  }
  void setup(uint32_t r, std::string_view type, std::optional<std::string_view> brackets, std::string_view name = "a") {
    this->call_this(F.parse, r, this->put_text("ev"), this->put_text(name), this->put_text(type),
                    brackets ? this->put_text(*brackets) : 0u);
  }

  uint32_t word(uint32_t address) { return r32(c, address); }
  std::string name_of(uint32_t r) { return this->text_at(r32(c, r32(c, r + Rec::kName))); }
  uint32_t owners(uint32_t string) { return r32(c, r32(c, string) + 4); }

  // The ranges of a record, one word per component: "min:max" with an absent bound left out,
  // "_" for neither, "?" for a flag that is neither set nor the reset pattern.
  std::string ranges(uint32_t r) {
    std::string out;
    for (uint32_t k = 0; k < Rec::kComponents; ++k) {
      if (k != 0) out += ' ';
      const uint32_t no_min = word(r + Rec::kNoMin + 4 * k), no_max = word(r + Rec::kNoMax + 4 * k);
      if ((no_min != 0 && no_min != Rec::kUnset) || (no_max != 0 && no_max != Rec::kUnset)) {
        out += '?';
      } else if (no_min != 0 && no_max != 0) {
        out += '_';
      } else {
        if (no_min == 0) out += number(ldf(c, r + Rec::kMin + 4 * k));
        out += ':';
        if (no_max == 0) out += number(ldf(c, r + Rec::kMax + 4 * k));
      }
    }
    return out;
  }

  struct Seen {
    int32_t kind;
    std::string name;
    uint32_t upper;
    std::string ranges;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> records(uint32_t d) {
    std::vector<Seen> out;
    const uint32_t list = word(d + Event::kFormats);
    const uint32_t first = word(list + ObjectArray::kElements);
    for (uint32_t i = 0; i < word(list + ObjectArray::kCount); ++i) {
      const uint32_t r = first + i * Rec::kSize;
      out.push_back({static_cast<int32_t>(word(r + Rec::kKind)), name_of(r), word(r + Rec::kUpperCaseLetter), ranges(r)});
    }
    return out;
  }
  std::vector<std::string> report_texts() {
    std::vector<std::string> out;
    for (const Call& r : reports) out.push_back(r.text);
    return out;
  }
  std::vector<std::string> listing_texts() {
    std::vector<std::string> out;
    for (const Call& l : listing) out.push_back(l.text);
    return out;
  }

  uint32_t zeroed(uint32_t bytes) {
    const uint32_t p = this->alloc(bytes);
    for (uint32_t i = 0; i < bytes; i += 4) w32(c, p + i, 0);
    return p;
  }

  std::vector<Call> reports, listing;
  std::vector<uint32_t> destroyed, freed_objects;

 private:
  static std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  std::string format(CpuContext& x, uint32_t format_arg) {
    crt::body::format_cut(x, scratch_, 4096, arg(x, format_arg), VaArgs{x.esp + 4 * (format_arg + 1)});
    return read_guest_bytes(x, scratch_);
  }

  // A String array's resize with constructed strings, as the copies' array routines do it.
  static void resize_strings(CpuContext& x) {
    const uint32_t self = x.ecx;
    const auto n = static_cast<int32_t>(arg(x, 1));
    const uint32_t old = r32(x, self);
    const auto count = static_cast<int32_t>(r32(x, self + 4));
    if (n <= 0) {
      if (old != 0) destroy_strings(x, old);
      for (uint32_t k = 0; k < 12; k += 4) w32(x, self + k, 0);
      ret(x, 4);
      return;
    }
    const int32_t capacity = old != 0 && n < count ? count : n;
    const uint32_t block = crt::body::malloc(x, 4 + 4 * static_cast<uint32_t>(capacity)) + 4;
    w32(x, block - 4, static_cast<uint32_t>(capacity));
    for (int32_t i = 0; i < capacity; ++i) recomp::call_this<uint32_t>(x, S.construct, block + 4 * i);
    if (old != 0) {
      for (int32_t i = 0; i < count; ++i) recomp::call_this<uint32_t>(x, S.assign_string, block + 4 * i, old + 4 * i);
      destroy_strings(x, old);
    }
    w32(x, self, block);
    w32(x, self + 8, static_cast<uint32_t>(capacity));
    ret(x, 4);
  }
  static void destroy_strings(CpuContext& x, uint32_t first) {
    for (uint32_t i = r32(x, first - 4); i-- > 0;) recomp::call_this(x, S.destroy, first + 4 * i);
    crt::body::free(x, first - 4);
  }

  uint32_t scratch_ = 0;
};

template <class P>
class FormatsTest : public ::testing::Test {};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(FormatsTest, Profiles);

// ---- the parse ----

TYPED_TEST(FormatsTest, ParsePairsItemsWithNames) {
  using Seen = typename FormatGuest<TypeParam>::Seen;
  struct Case {
    const char* format;
    const char* names;
    std::vector<Seen> records;
    std::vector<std::string> reports;
  };
  const std::string nameless = "nameless item in ev", leftover = "names left over in ev";
  const std::vector<Case> cases{
      {"fv", "speed dir", {{4, "speed", 0, "_ _ _"}, {1, "dir", 0, "_ _ _"}}, {}},
      {"f[0,1]", "x", {{4, "x", 0, "0:1 _ _"}}, {}},
      {"i[5]", "x", {{3, "x", 0, "5: _ _"}}, {}},
      {"i[5,]", "x", {{3, "x", 0, "5: _ _"}}, {}},
      {"i[,5]", "x", {{3, "x", 0, ":5 _ _"}}, {}},
      {"i[]", "x", {{3, "x", 0, "0: _ _"}}, {}},   // no number: 0, and present
      {"i[,]", "x", {{3, "x", 0, ":0 _ _"}}, {}},
      {"v[0,1][2,3][4,5]", "pos", {{1, "pos", 0, "0:1 2:3 4:5"}}, {}},
      {"F", "x", {{4, "x", 1, "_ _ _"}}, {}},
      {"i[0,100]F", "n m", {{3, "n", 0, "0:100 _ _"}, {4, "m", 1, "_ _ _"}}, {}},
      // An unknown letter keeps the previous item's kind, 3 for the first; upper case still counts.
      {"ix", "a b", {{3, "a", 0, "_ _ _"}, {3, "b", 0, "_ _ _"}}, {}},
      {"fx", "a b", {{4, "a", 0, "_ _ _"}, {4, "b", 0, "_ _ _"}}, {}},
      {"Qb", "a b", {{3, "a", 1, "_ _ _"}, {2, "b", 0, "_ _ _"}}, {}},
      // A blank is an item of its own.
      {"s x", "a b c", {{0, "a", 0, "_ _ _"}, {0, "b", 0, "_ _ _"}, {0, "c", 0, "_ _ _"}}, {}},
      {"s[4]", "t", {{0, "t", 0, "4: _ _"}}, {}},
      {"i", "a b", {{3, "a", 0, "_ _ _"}}, {leftover}},
      {"ii", "a", {{3, "a", 0, "_ _ _"}}, {nameless}},
      {"iii", "a", {{3, "a", 0, "_ _ _"}}, {nameless, nameless}},
      {"", "a", {}, {leftover}},
      {"i", " ,, ", {}, {nameless}},
      {"ii", "  a,, b ", {{3, "a", 0, "_ _ _"}, {3, "b", 0, "_ _ _"}}, {}},
  };
  for (const Case& k : cases) {
    FormatGuest<TypeParam> g;
    const uint32_t d = g.definition(k.format, k.names);
    g.parse(d);
    const uint32_t list = g.word(d + Event::kFormats);
    ASSERT_NE(list, 0u) << k.format;
    EXPECT_EQ(g.records(d), k.records) << k.format << " / " << k.names;
    EXPECT_EQ(g.report_texts(), k.reports) << k.format << " / " << k.names;
    for (const Call& r : g.reports) EXPECT_EQ(r.first, d);
    EXPECT_TRUE(g.printed.empty()) << k.format;
    // Room for one record per name, made at once.
    uint32_t words = 0;
    for (size_t at = 0; (at = std::string_view(k.names).find_first_not_of(" ,", at)) != std::string_view::npos;
         at = std::string_view(k.names).find_first_of(" ,", at))
      ++words;
    EXPECT_EQ(g.word(list + ObjectArray::kCapacity), words) << k.format;
    if (words == 0) {
      EXPECT_EQ(g.word(list + ObjectArray::kElements), 0u);
    } else {
      EXPECT_EQ(g.word(g.word(list + ObjectArray::kElements) - 4), words) << k.format;
    }
  }
}

TYPED_TEST(FormatsTest, NullTextsBuildNothingAndTheReleaseLeavesThem) {
  for (bool null_format : {true, false}) {
    FormatGuest<TypeParam> g;
    const uint32_t d = null_format ? g.definition(std::nullopt, "a") : g.definition("i", std::nullopt);
    g.parse(d);
    EXPECT_EQ(g.word(d + Event::kFormats), 0u);
    EXPECT_TRUE(g.reports.empty());
    g.words(d + Event::kFormats, {0x1234});
    g.release(d);
    EXPECT_EQ(g.word(d + Event::kFormats), 0x1234u);
  }
}

TYPED_TEST(FormatsTest, AnUnclosedGroupIsReportedAndTheRecordKept) {
  FormatGuest<TypeParam> g;
  const uint32_t d = g.definition("v[1,2][3,4", "pos");
  g.parse(d);
  EXPECT_EQ(g.records(d), (std::vector<typename FormatGuest<TypeParam>::Seen>{{1, "pos", 0, "1:2 _ _"}}));
  EXPECT_EQ(g.printed, (std::vector<Printed>{{Copy<TypeParam>::notes_channel, "group not closed for pos in ev"}}));
  EXPECT_TRUE(g.reports.empty());
}

TYPED_TEST(FormatsTest, GroupsAfterTheThirdAreIgnored) {
  FormatGuest<TypeParam> g;
  const uint32_t d = g.definition("v[1][2][3][4,4][5]i", "p q");
  g.parse(d);
  EXPECT_EQ(g.records(d), (std::vector<typename FormatGuest<TypeParam>::Seen>{{1, "p", 0, "1: 2: 3:"},
                                                                               {3, "q", 0, "_ _ _"}}));
  // An unclosed fourth group is not read either.
  FormatGuest<TypeParam> h;
  const uint32_t r = h.record();
  h.setup(r, "v", "[1][2][3][4");
  EXPECT_EQ(h.ranges(r), "1: 2: 3:");
  EXPECT_TRUE(h.printed.empty());
}

TYPED_TEST(FormatsTest, LongTextsAreCutAt255Characters) {
  FormatGuest<TypeParam> g;
  // 250 + 1 + 4 characters fit; the rest of the second name falls off.
  const std::string names = std::string(250, 'a') + " " + std::string(49, 'b');
  const uint32_t d = g.definition("ii", names);
  g.parse(d);
  const auto records = g.records(d);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, std::string(250, 'a'));
  EXPECT_EQ(records[1].name, "bbbb");
  EXPECT_TRUE(g.reports.empty());

  // A group's content: the 255th character is the "1" of "12".
  const uint32_t r = g.record();
  g.setup(r, "i", "[" + std::string(254, ' ') + "12" + std::string(44, ' ') + "][7]");
  EXPECT_EQ(g.ranges(r), "1: 7: _");
}

TYPED_TEST(FormatsTest, ReleaseDestroysTheRecordsAndTheNextParseBuildsAgain) {
  FormatGuest<TypeParam> g;
  const uint32_t d = g.definition("if", "a b c");
  g.parse(d);
  const uint32_t list = g.word(d + Event::kFormats);
  const uint32_t first = g.word(list + ObjectArray::kElements);
  g.destroyed.clear();
  g.release(d);
  EXPECT_EQ(g.word(d + Event::kFormats), 0u);
  // Every record of the block, the unused third too, last first.
  EXPECT_EQ(g.destroyed, (std::vector<uint32_t>{first + 2 * Rec::kSize, first + Rec::kSize, first}));
  g.parse(d);
  EXPECT_NE(g.word(d + Event::kFormats), 0u);
  EXPECT_EQ(g.records(d).size(), 2u);
}

TYPED_TEST(FormatsTest, ParseLeavesNoLocalsBehind) {
  // The scratch record and the names are destroyed; the records share their names' texts.
  FormatGuest<TypeParam> g;
  const uint32_t d = g.definition("ii", "a b");
  const uint32_t esp = g.c.esp;
  g.parse(d);
  EXPECT_EQ(g.c.esp, esp);
  EXPECT_EQ(g.destroyed.size(), 1u);  // the scratch record's ClassRoot part
  const uint32_t first = g.word(g.word(d + Event::kFormats) + ObjectArray::kElements);
  EXPECT_EQ(g.owners(first + Rec::kName), 0u);
  EXPECT_EQ(g.owners(first + Rec::kSize + Rec::kName), 0u);
}

// ---- one record ----

TYPED_TEST(FormatsTest, ConstructionWritesOnlyTheFixedFields) {
  FormatGuest<TypeParam> g;
  constexpr const FormatsProfile& F = TypeParam::kFormats;
  const uint32_t r = g.alloc(Rec::kSize);
  for (uint32_t k = 0; k < Rec::kSize; k += 4) g.words(r + k, {0xABABABAB});
  EXPECT_EQ(g.template call_this<uint32_t>(F.construct, r), r);
  EXPECT_EQ(g.word(r + Rec::kVtable), F.vtable);
  EXPECT_EQ(g.word(r + Rec::kWeakRefs), 0u);
  EXPECT_EQ(g.word(r + Rec::kKind), 3u);
  EXPECT_EQ(g.name_of(r), "");
  EXPECT_EQ(g.word(r + Rec::kUpperCaseLetter), 0u);
  for (uint32_t k = Rec::kMin; k < Rec::kUpperCaseLetter; k += 4) EXPECT_EQ(g.word(r + k), 0xABABABABu) << k;
}

TYPED_TEST(FormatsTest, AReusedRecordKeepsOnlyItsKind) {
  FormatGuest<TypeParam> g;
  const uint32_t r = g.record();
  g.setup(r, "F", "[1,2]", "first");
  g.setup(r, "x", std::nullopt, "second");
  EXPECT_EQ(g.word(r + Rec::kKind), 4u);
  EXPECT_EQ(g.name_of(r), "second");
  EXPECT_EQ(g.word(r + Rec::kUpperCaseLetter), 0u);
  EXPECT_EQ(g.ranges(r), "_ _ _");
  g.setup(r, "", "");
  EXPECT_EQ(g.word(r + Rec::kKind), 4u);
}

TYPED_TEST(FormatsTest, AssignmentSharesTheName) {
  FormatGuest<TypeParam> g;
  constexpr const FormatsProfile& F = TypeParam::kFormats;
  const uint32_t a = g.record(), b = g.record();
  g.setup(a, "V", "[1,2][3]", "dir");
  g.words(a + Rec::kWeakRefs, {0x55});
  EXPECT_EQ((g.template call_this<uint32_t>(F.assign, b, a)), b);
  for (uint32_t k = Rec::kWeakRefs; k < Rec::kSize; k += 4) {
    if (k != Rec::kName) {
      EXPECT_EQ(g.word(b + k), g.word(a + k)) << k;
    }
  }
  EXPECT_EQ(g.word(b + Rec::kName), g.word(a + Rec::kName));
  EXPECT_EQ(g.owners(a + Rec::kName), 1u);
  g.template call_this<uint32_t>(F.assign, b, b);
  EXPECT_EQ(g.owners(a + Rec::kName), 1u);
}

TYPED_TEST(FormatsTest, DeletingDestructorSingleAndBlock) {
  FormatGuest<TypeParam> g;
  constexpr const FormatsProfile& F = TypeParam::kFormats;
  const uint32_t kept = g.record(), freed = g.record();
  EXPECT_EQ((g.template call_this<uint32_t>(F.deleting_destructor, kept, 0u)), kept);
  EXPECT_EQ(g.destroyed, std::vector<uint32_t>{kept});
  EXPECT_TRUE(g.freed_objects.empty());
  EXPECT_EQ((g.template call_this<uint32_t>(F.deleting_destructor, freed, 1u)), freed);
  EXPECT_EQ(g.freed_objects, std::vector<uint32_t>{freed});
  EXPECT_EQ(g.word(freed + Rec::kVtable), F.root_vtable);
  EXPECT_EQ(g.word(freed + Rec::kName), 0u);

  const uint32_t list = g.zeroed(ObjectArray::kSize);
  g.call_this(F.resize, list, 2);
  const uint32_t first = g.word(list);
  g.destroyed.clear();
  EXPECT_EQ((g.template call_this<uint32_t>(F.deleting_destructor, first, 3u)), first - 4);
  EXPECT_EQ(g.destroyed, (std::vector<uint32_t>{first + Rec::kSize, first}));
  EXPECT_EQ(g.freed_objects.size(), 1u);  // a block goes to the runtime heap, not to FreeObject
}

// ---- the list ----

TYPED_TEST(FormatsTest, AppendGrowsToTenThenDoubles) {
  FormatGuest<TypeParam> g;
  constexpr const FormatsProfile& F = TypeParam::kFormats;
  const uint32_t list = g.zeroed(ObjectArray::kSize);
  const uint32_t source = g.record();
  for (int i = 0; i < 11; ++i) {
    g.setup(source, "i", "[" + std::to_string(i) + "]", "n" + std::to_string(i));
    g.call_this(F.append, list, source);
    const uint32_t capacity = i < 10 ? 10 : 20;
    ASSERT_EQ(g.word(list + ObjectArray::kCapacity), capacity);
    ASSERT_EQ(g.word(g.word(list) - 4), capacity);
  }
  EXPECT_EQ(g.word(list + ObjectArray::kCount), 11u);
  for (uint32_t i = 0; i < 11; ++i) {
    const uint32_t r = g.word(list) + i * Rec::kSize;
    EXPECT_EQ(g.name_of(r), "n" + std::to_string(i));
    EXPECT_EQ(g.ranges(r), std::to_string(i) + ": _ _");
  }
}

TYPED_TEST(FormatsTest, ResizeNeverDropsRecords) {
  FormatGuest<TypeParam> g;
  constexpr const FormatsProfile& F = TypeParam::kFormats;
  const uint32_t list = g.zeroed(ObjectArray::kSize);
  const uint32_t source = g.record();
  for (int i = 0; i < 5; ++i) {
    g.setup(source, "f", std::nullopt, "n" + std::to_string(i));
    g.call_this(F.append, list, source);
  }
  g.call_this(F.resize, list, 3);
  EXPECT_EQ(g.word(list + ObjectArray::kCapacity), 5u);
  EXPECT_EQ(g.word(list + ObjectArray::kCount), 5u);
  EXPECT_EQ(g.name_of(g.word(list) + 4 * Rec::kSize), "n4");
  g.destroyed.clear();
  g.call_this(F.resize, list, 0);
  EXPECT_EQ(g.destroyed.size(), 5u);
  for (uint32_t k = 0; k < ObjectArray::kSize; k += 4) EXPECT_EQ(g.word(list + k), 0u);
  g.call_this(F.resize, list, -1);  // nothing to delete
  EXPECT_EQ(g.destroyed.size(), 5u);
}

// ---- printing ----

TYPED_TEST(FormatsTest, DescriptionOfAnOptionalFloatWithBothBounds) {
  FormatGuest<TypeParam> g;
  const uint32_t r = g.record();
  g.setup(r, "F", "[0.5,2]", "speed");
  const uint32_t file = 0x4321;
  g.call_this(TypeParam::kFormats.print_description, r, file);
  EXPECT_EQ(g.listing_texts(), (std::vector<std::string>{"[", "flt", " speed", "<0.5,2.0>", "]"}));
  for (const Call& l : g.listing) EXPECT_EQ(l.first, file);
}

TYPED_TEST(FormatsTest, ADescriptionWithoutAKindName) {
  FormatGuest<TypeParam> g;
  const uint32_t r = g.record();
  g.setup(r, "i", "[1]", "n");
  g.words(r + Rec::kKind, {7});
  g.call_this(TypeParam::kFormats.print_description, r, 0u);
  EXPECT_EQ(g.listing_texts(), (std::vector<std::string>{" n", ">=1"}));
}

TYPED_TEST(FormatsTest, RangesByKindAndStyle) {
  struct Case {
    const char* type;
    const char* brackets;
    std::vector<std::string> printed;
  };
  const std::vector<Case> cases{
      {"i", "[2.9,-2.9]", {"<2,-2>"}},  // truncated toward zero
      {"i", "[-2.9]", {">=-2"}},
      {"e", "[,2.9]", {"<=2"}},
      {"b", "[0,1][5]", {"<0,1>"}},  // one component for every kind but the vector
      {"i", "[3000000000]", {">=-1294967296"}},  // _ftol's 64-bit result, low 32 bits
      {"f", "[1.3]", {">=1.3"}},
      {"f", "[,1.5]", {"<=1.5"}},
      {"v", "[0,255][0,255][0,1]", {"<0.0,255.0>", "<0.0,255.0>", "<0.0,1.0>"}},
      {"v", "[][,3]", {">=0.0", "<=3.0"}},
      {"s", "[3,8]", {"#3"}},  // only minimums for text
      {"s", "[,8]", {}},
      {"i", "", {}},
  };
  for (const Case& k : cases) {
    FormatGuest<TypeParam> g;
    const uint32_t r = g.record();
    g.setup(r, k.type, k.brackets);
    g.call_this(TypeParam::kFormats.print_ranges, r, 0u);
    EXPECT_EQ(g.listing_texts(), k.printed) << k.type << k.brackets;
  }
}

// ---- the engine's String array release ----

TEST(FormatsEngineTest, DestroyStrings) {
  using P = engine::EngineFw;
  FormatGuest<P> g;
  const uint32_t empty = g.alloc(ObjectArray::kSize);
  g.words(empty, {0, 5, 7});
  g.call_this(P::kFormats.destroy_strings, empty);
  for (uint32_t k = 0; k < ObjectArray::kSize; k += 4) EXPECT_EQ(g.word(empty + k), 0u);

  // Two strings sharing a text with one outside the array: the outside one keeps it alone.
  const uint32_t outside = g.alloc(4);
  g.template call_this<uint32_t>(P::kString.construct, outside);
  g.template call_this<uint32_t>(P::kString.assign_text, outside, g.put_text("shared"));
  const uint32_t array = g.zeroed(ObjectArray::kSize);
  g.call_this(P::kFormats.string_array_resize, array, 2);
  for (uint32_t i = 0; i < 2; ++i) g.template call_this<uint32_t>(P::kString.assign_string, g.word(array) + 4 * i, outside);
  g.words(array + ObjectArray::kCount, {2});
  EXPECT_EQ(g.owners(outside), 2u);
  g.call_this(P::kFormats.destroy_strings, array);
  EXPECT_EQ(g.owners(outside), 0u);
  for (uint32_t k = 0; k < ObjectArray::kSize; k += 4) EXPECT_EQ(g.word(array + k), 0u);
}

}  // namespace
}  // namespace recomp::fw::testing
