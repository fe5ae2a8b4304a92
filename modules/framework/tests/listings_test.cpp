// The console listings of events and classes, the documentation (console and file), the class
// reference file and the engine's listing commands, in each module's copy.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/crt/api.h"
#include "modules/framework/listings_impl.h"
#include "modules/framework/testing/event_guest.h"
#include "runtime/testing/temp_folder.h"

namespace recomp::fw::testing {
namespace {

// The module texts the tests seed. The class-listing texts are seeded with the wording the game's
// copy uses of its own (its texts' places are unknown), so every copy writes the same lines.
struct Seed {
  uint32_t ListingsProfile::*field;
  std::string_view text;
};
constexpr Seed kEventTexts[] = {
    {&ListingsProfile::missing_tables_text, "no event tables"},
    {&ListingsProfile::marks_template, "   "},
    {&ListingsProfile::name_line_format, "%d [%s] %s"},
    {&ListingsProfile::summary_format, "%d of %d\n"},
    {&ListingsProfile::hidden_format, "%d hidden\n"},
    {&ListingsProfile::pending_format, "%d pending at %.9f"},
    {&ListingsProfile::html_header_format, "<h>%s</h>\n"},
    {&ListingsProfile::plain_header_format, "%s %s\n"},
    {&ListingsProfile::plain_header_marked_format, "%s!%s\n"},
    {&ListingsProfile::formats_open_html, "(H"},
    {&ListingsProfile::formats_open_plain, "("},
    {&ListingsProfile::formats_separator, ","},
    {&ListingsProfile::formats_close_html, "H)"},
    {&ListingsProfile::formats_close_plain, ")"},
    {&ListingsProfile::no_formats_html, "[noH]"},
    {&ListingsProfile::no_formats_plain, "\n"},  // in two copies also the class section's opening
    {&ListingsProfile::documentation_html_format, "{%s}"},
    {&ListingsProfile::documentation_plain_format, "{{%s}}"},
    {&ListingsProfile::listing_header_a, "HA\n"},
    {&ListingsProfile::listing_header_b, "HB\n"},
    {&ListingsProfile::default_file_name, "events.txt"},
    {&ListingsProfile::file_written_format, "wrote %s"},
    {&ListingsProfile::file_suffix, ".txt"},
    {&ListingsProfile::file_mode, "w"},
    {&ListingsProfile::one_name_format, "%s:"},
    {&ListingsProfile::unknown_class_format, "unknown class %s"},
    {&ListingsProfile::usage_class_tree, "usage: tree"},
    {&ListingsProfile::usage_class_events, "usage: events"},
    {&ListingsProfile::usage_write_class_events, "usage: write events"},
};
// The class-listing texts: the wording of the routines themselves (the game's copy, whose texts'
// places are unknown, uses it), seeded for the other copies, so that every copy writes the same.
namespace own = listings_detail::own;
constexpr Seed kClassTexts[] = {
    {&ListingsProfile::events_rule, own::kEventsRule},
    {&ListingsProfile::events_heading, own::kEventsHeading},
    {&ListingsProfile::events_separator, own::kEventsSeparator},
    {&ListingsProfile::level_rule, own::kLevelRule},
    {&ListingsProfile::level_heading, own::kLevelHeading},
    {&ListingsProfile::events_written_format, own::kEventsWritten},
    {&ListingsProfile::section_open, own::kSectionOpen},
    {&ListingsProfile::class_heading_second, own::kClassHeadingSecond},
    {&ListingsProfile::class_heading, own::kClassHeading},
    {&ListingsProfile::superclass_line, own::kSuperclassLine},
    {&ListingsProfile::after_superclasses, own::kAfterSuperclasses},
    {&ListingsProfile::before_events, own::kBeforeEvents},
    {&ListingsProfile::section_close, own::kSectionClose},
    {&ListingsProfile::reference_file_name, own::kReferenceFileName},
    {&ListingsProfile::reference_title, own::kReferenceTitle},
    {&ListingsProfile::reference_footer_rule, own::kReferenceFooterRule},
    {&ListingsProfile::reference_totals, own::kReferenceTotals},
    {&ListingsProfile::reference_written_format, own::kReferenceWritten},
};

const std::string kRule(own::kEventsRule);
const std::string kLevelRule(own::kLevelRule);

template <class P>
class ListingGuest : public EventGuest<P> {
 public:
  static constexpr const ListingsProfile& L = P::kListings;
  static constexpr const ClassProfile& K = P::kClass;
  static constexpr const EventsProfile& E = P::kEvents;
  using EventGuest<P>::c;

  ListingGuest() {
    auto& g = *this;
    std::filesystem::create_directories(game_folder());
    g.runtime.folder = game_folder().native();
    for (const Seed& s : kEventTexts) seed(L.*s.field, s.text);
    for (const Seed& s : kClassTexts) seed(L.*s.field, s.text);
    for (uint32_t i = 0; i < L.reference_header_lines; ++i)
      seed(L.reference_header[i], (i == 2 || i == 6) ? "<t>%s</t>\n" : "<x>\n");
    for (uint32_t i = 0; i < L.reference_closing.size(); ++i) seed(L.reference_closing[i], own::kReferenceClosing[i]);
    // The module's texts lie close together: a seed must end before the next one begins.
    std::sort(seeded_.begin(), seeded_.end());
    for (size_t i = 1; i < seeded_.size(); ++i)
      EXPECT_LE(seeded_[i - 1].first + seeded_[i - 1].second, seeded_[i].first) << std::hex << seeded_[i].first;
    g.text(K.empty_text, "");
    g.text(K.root.name, "Root");

    // PrintMessage and PrintDeveloperMessage of each copy.
    route(L.print, "console");
    route(L.developer_print, "developer");
    scratch_ = g.alloc(0x10000);
    // WriteEventListingText of the game and the engine (the client game's is its PrintToStream).
    if (L.event_text != K.print_to_stream_console)
      g.stub_at(L.event_text, [this](CpuContext& g) {
        crt::body::format_cut(g, scratch_, 0x10000, arg(g, 2), VaArgs{g.esp + 12});
        out(g, arg(g, 1), this->text_at(scratch_));
        ret(g);
      });
    // The argument-format printer writes the record's name (its first word here) in brackets.
    g.stub_at(L.print_format, [this](CpuContext& g) {
      out(g, arg(g, 1), "<" + this->text_at(r32(g, g.ecx)) + ">");
      ret(g, 4);
    });
    g.stub_at(L.trace_line, [this](CpuContext& g) {
      this->printed.push_back({"trace", this->text_at(r32(g, arg(g, 1) + Event::kName))});
      ret(g);
    });
    // The registry's name comparison, and the engine's CompareStringsNoCase, not built here.
    g.stub_at(K.compare_names, [](CpuContext& g) {
      g.eax = static_cast<uint32_t>(fold_compare(g, arg(g, 1), arg(g, 2), 0x7FFFFFFF));
      ret(g);
    });
    if constexpr (!requires { P::kText; })
      g.stub_at(L.compare_prefix, [](CpuContext& g) {
        g.eax = static_cast<uint32_t>(fold_compare(g, arg(g, 1), arg(g, 2), static_cast<int32_t>(arg(g, 3))));
        ret(g);
      });
    if constexpr (L.get_command_arg != 0)
      g.stub_at(L.get_command_arg, [this](CpuContext& g) {
        g.eax = arg(g, 1) == 1 ? command_argument : K.empty_text;
        ret(g);
      });
    gate_ = g.zeroed(36);
    g.words(L.hidden_gate, {gate_});
  }

  // ---- calls ----

  void list_events(uint32_t prefix) { this->template call_c(L.list_events, prefix); }
  void list_pending(uint32_t prefix) { this->template call_c(L.list_pending, prefix); }
  void document(uint32_t definition, uint32_t stream, int32_t html) {
    this->template call_this(L.write_documentation, definition, stream, html);
  }
  void document_unless_hidden(uint32_t definition, int32_t html) {
    this->template call_c(L.write_documentation_unless_hidden, definition, 0u, html);
  }
  void document_all(uint32_t prefix, int32_t to_file) {
    this->template call_c(L.write_all_documentation, prefix, to_file);
  }
  uint32_t text(std::string_view s) { return this->put_text(s); }
  using EventGuest<P>::text;

  // ---- set-up ----

  void set_gate(int32_t value) { w32(c, gate_ + 32, static_cast<uint32_t>(value)); }
  void sort() { this->template call_c(E.sort_names); }
  // A list of parsed formats whose records carry only their name, for the printer stand-in.
  void give_formats(uint32_t definition, const std::vector<std::string>& names) {
    const auto n = static_cast<uint32_t>(names.size());
    const uint32_t records = this->zeroed(n * EventArgumentFormat::kSize + 4);
    for (uint32_t i = 0; i < n; ++i) w32(c, records + i * EventArgumentFormat::kSize, text(names[i]));
    const uint32_t list = this->zeroed(12);
    this->words(list, {records, n, n});
    w32(c, definition + Event::kFormats, list);
  }
  // Queued events carrying only a name, in queue order.
  void queue(const std::vector<std::string>& names) {
    const uint32_t sentinel = this->table(E.queue);
    for (const std::string& name : names) {
      const uint32_t e = this->zeroed(Event::kSize);
      w32(c, e + Event::kName, text(name));
      const uint32_t last = r32(c, sentinel + Event::kPrevious);
      this->words(e + Event::kNext, {sentinel, last});
      w32(c, last + Event::kNext, e);
      w32(c, sentinel + Event::kPrevious, e);
    }
  }
  // A class registered with ClassRecord::ClassRecord; a second name of "" passes 0.
  uint32_t add_class(std::string_view name, std::string_view super = "Root", uint32_t responses = 0,
                     std::string_view second = {}) {
    const uint32_t record = this->zeroed(ClassRecord::kSize);
    this->template call_this<uint32_t>(K.construct_record, record, text(name), second.empty() ? 0u : text(second),
                                       text(super), responses, 0u, 8);
    return record;
  }
  uint32_t responses(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    const uint32_t table = this->zeroed(static_cast<uint32_t>(pairs.size() + 1) * ResponsePair::kSize);
    uint32_t at = table;
    for (const auto& [definition, handler] : pairs) {
      this->words(at, {definition, handler});
      at += ResponsePair::kSize;
    }
    return table;
  }
  // A ring of records linked by hand: names in ring order from the head's next, each the
  // superclass of the one before it when chained.
  void ring(const std::vector<std::string>& names, bool chained) {
    const uint32_t head = this->zeroed(ClassRecord::kSize);
    w32(c, K.registry_head, head);
    uint32_t previous = head, before = 0;
    for (const std::string& name : names) {
      const uint32_t r = this->zeroed(ClassRecord::kSize);
      w32(c, r + ClassRecord::kName, text(name));
      w32(c, r + ClassRecord::kSecondName, K.empty_text);
      if (chained && before != 0) w32(c, before + ClassRecord::kSuper, r);
      w32(c, previous + ClassRecord::kNext, r);
      w32(c, r + ClassRecord::kPrevious, previous);
      previous = before = r;
    }
    w32(c, previous + ClassRecord::kNext, head);
    w32(c, head + ClassRecord::kPrevious, previous);
  }

  // ---- reading ----

  std::vector<std::string> on(std::string_view channel) const {
    std::vector<std::string> out;
    for (const Printed& p : this->printed)
      if (p.channel == channel) out.push_back(p.text);
    return out;
  }
  std::vector<std::string> all() const {
    std::vector<std::string> out;
    for (const Printed& p : this->printed) out.push_back(p.channel.substr(0, 1) + ":" + p.text);
    return out;
  }
  std::filesystem::path game_folder() const { return folder_.path() / "game"; }
  bool exists(std::string_view name) const { return std::filesystem::exists(game_folder() / name); }
  // A file's text with the text mode's carriage returns taken out.
  std::string file(std::string_view name) const {
    std::ifstream in(game_folder() / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string s = bytes.str();
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  }

  uint32_t command_argument = 0;

 private:
  void seed(uint32_t address, std::string_view text) {
    if (address == 0) return;
    // Shared by two roles in some copies (the section opening is the plain no-formats text).
    for (const auto& [at, bytes] : seeded_)
      if (at == address) return;
    this->text(address, text);
    seeded_.push_back({address, static_cast<uint32_t>(text.size()) + 1});
  }
  void route(Route r, std::string channel) {
    if (r.table != 0) {
      if constexpr (requires { P::kServiceTable; }) this->print_service(r.at, std::move(channel));
    } else {
      this->print_at(r.at, std::move(channel));
    }
  }
  void out(CpuContext& g, uint32_t stream, const std::string& text) {
    if (stream != 0)
      crt::body::stream_write(g, P::Crt::kProfile.module, stream, text);
    else
      this->printed.push_back({"console", text});
  }
  static int32_t fold_compare(CpuContext& g, uint32_t a, uint32_t b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t x = r8(g, a + static_cast<uint32_t>(i)), y = r8(g, b + static_cast<uint32_t>(i));
      if (x >= 'a' && x <= 'z') x = static_cast<uint8_t>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<uint8_t>(y - 32);
      if (x != y) return x < y ? -1 : 1;
      if (x == 0) return 0;
    }
    return 0;
  }

  recomp::testing::TempFolder folder_;
  std::vector<std::pair<uint32_t, uint32_t>> seeded_;
  uint32_t scratch_ = 0;
  uint32_t gate_ = 0;
};

template <class P>
class ListingsTest : public ::testing::Test {};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(ListingsTest, Profiles);

// ---- event names ----

TYPED_TEST(ListingsTest, NameListingFiltersByPrefixCountsHiddenAndPacksTheMarks) {
  ListingGuest<TypeParam> g;
  g.define("abc");             // 2
  g.define("ABD", 1 | 8);      // 3
  g.define("xab", 2);          // 4
  g.define("a");               // 5
  g.define("Abz", 4);          // 6: hidden, though it matches
  g.define("zed", 1 | 2 | 8);  // 7

  const std::vector<std::string> every{"1 [   ] ",    "5 [   ] a",   "2 [   ] abc", "3 [*% ] ABD",
                                       "4 [C  ] xab", "7 [*C%] zed", "6 of 6\n"};
  g.list_events(0u);
  EXPECT_EQ(g.on("console"), every);
  g.printed.clear();
  g.list_events(g.text(""));
  EXPECT_EQ(g.on("console"), every);

  g.printed.clear();
  g.set_gate(1);
  g.list_events(g.text("Ab"));
  EXPECT_EQ(g.on("console"), (std::vector<std::string>{"2 [   ] abc", "3 [*% ] ABD", "2 of 6\n", "1 hidden\n"}));
}

TYPED_TEST(ListingsTest, NoEventTablesIsOneMessageOnTheCopysChannel) {
  ListingGuest<TypeParam> g;
  const std::string channel = TypeParam::Crt::kProfile.module == crt::Module::Game ? "developer" : "console";
  g.list_events(0u);
  g.document_all(0u, 1);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{channel, "no event tables"}, {channel, "no event tables"}}));
  EXPECT_FALSE(g.exists("events.txt"));
}

// ---- pending events ----

TYPED_TEST(ListingsTest, PendingListingTracesTheMatchingQueuedEventsAndGivesTheEventTime) {
  ListingGuest<TypeParam> g;
  constexpr const EventsProfile& E = TypeParam::kEvents;
  double now;
  if constexpr (E.level_time != 0) {
    g.f32(E.level_time, 2.5f);
    now = 2.5;
  } else {
    g.words(E.clock_ms, {1500});
    g.f32(E.clock_factor, 0.001f);
    now = 1500.0 * static_cast<double>(0.001f);  // in double, not rounded to float
  }
  char time[64];
  std::snprintf(time, sizeof time, "%.9f", now);

  g.list_pending(0u);
  EXPECT_EQ(g.all(), (std::vector<std::string>{std::string("c:0 pending at ") + time}));

  g.printed.clear();
  g.queue({"Alpha", "Beta", "alpha"});
  g.list_pending(g.text("AL"));
  EXPECT_EQ(g.all(), (std::vector<std::string>{"t:Alpha", "t:alpha", std::string("c:2 pending at ") + time}));
  g.printed.clear();
  g.list_pending(0u);
  EXPECT_EQ(g.on("trace"), (std::vector<std::string>{"Alpha", "Beta", "alpha"}));
}

// ---- documentation ----

TYPED_TEST(ListingsTest, DocumentationFormsHeaderFormatsAndText) {
  ListingGuest<TypeParam> g;
  const uint32_t door = g.define("Door", -1, g.text("a\nb"));
  g.document(door, 0, 1);
  EXPECT_EQ(g.on("console"), (std::vector<std::string>{"<h>Door</h>\n", "[noH]", "{a<BR>\nb}"}));

  // The plain header's marks come from the low byte at +68: 0 leaves the template, whose blank
  // first character picks the unmarked format.
  struct Case {
    uint8_t marks;
    const char* header;
  };
  for (const Case& k :
       {Case{0, "    Door\n"}, Case{1 | 8, "*% !Door\n"}, Case{2, "C  !Door\n"}, Case{1 | 2 | 8, "*C%!Door\n"}}) {
    g.printed.clear();
    w8(g.c, door + Event::kTag, k.marks);
    g.document(door, 0, 0);
    EXPECT_EQ(g.on("console"), (std::vector<std::string>{k.header, "\n", "{{a\n\t\tb}}"})) << int{k.marks};
  }

  w8(g.c, door + Event::kTag, 0);
  g.give_formats(door, {"speed", "dir"});
  g.printed.clear();
  g.document(door, 0, 1);
  g.document(door, 0, 0);
  EXPECT_EQ(g.on("console"),
            (std::vector<std::string>{"<h>Door</h>\n", "(H", "<speed>", ",", "<dir>", "H)", "{a<BR>\nb}", "    Door\n",
                                      "(", "<speed>", ",", "<dir>", ")", "{{a\n\t\tb}}"}));

  // No documentation: no text part; an empty one: the format with an empty text.
  const uint32_t bare = g.define("Bare");
  const uint32_t empty = g.define("Empty", -1, g.text(""));
  g.printed.clear();
  g.document(bare, 0, 0);
  g.document(empty, 0, 0);
  EXPECT_EQ(g.on("console"), (std::vector<std::string>{"    Bare\n", "\n", "    Empty\n", "\n", "{{}}"}));
}

TYPED_TEST(ListingsTest, ExpandedDocumentationIsCutAt1023Characters) {
  ListingGuest<TypeParam> g;
  constexpr const ListingsProfile& L = TypeParam::kListings;
  g.text(L.documentation_html_format, "%s");
  g.text(L.documentation_plain_format, "%s");
  std::string text, html, plain;
  for (int i = 0; i < 400; ++i) {
    text += "x\n";
    html += "x<BR>\n";
    plain += "x\n\t\t";
  }
  const uint32_t d = g.define("Long", -1, g.text(text));
  g.document(d, 0, 1);
  g.document(d, 0, 0);
  const std::vector<std::string> out = g.on("console");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[2], html.substr(0, 1023));
  EXPECT_EQ(out[5], plain.substr(0, 1023));
}

TYPED_TEST(ListingsTest, HiddenAndUnderscoreDefinitionsAreNotDocumented) {
  ListingGuest<TypeParam> g;
  const uint32_t doc = g.text("d");
  const uint32_t underscore = g.define("_internal", -1, doc);
  const uint32_t hidden = g.define("hide", 4, doc);
  const uint32_t shown = g.define("show", -1, doc);
  for (uint32_t d : {underscore, hidden, shown}) g.document_unless_hidden(d, 1);
  EXPECT_EQ(g.on("console"), (std::vector<std::string>{"<h>show</h>\n", "[noH]", "{d}"}));
}

TYPED_TEST(ListingsTest, DocumentationListingFiltersAndCountsOnTheConsole) {
  ListingGuest<TypeParam> g;
  const uint32_t doc = g.text("d");
  g.define("Door", -1, doc);
  g.define("dog", -1, doc);
  g.define("Cat", -1, doc);
  g.define("Dodo", 4, doc);  // hidden, counted whatever the prefix
  g.set_gate(1);
  g.document_all(g.text("Do"), 0);
  EXPECT_EQ(g.on("console"), (std::vector<std::string>{"HA\n", "HB\n", "    Door\n", "\n", "{{d}}", "    dog\n", "\n",
                                                       "{{d}}", "2 of 3\n", "1 hidden\n"}));
}

TYPED_TEST(ListingsTest, DocumentationFileIsNamedByThePrefixOrTheDefault) {
  ListingGuest<TypeParam> g;
  const uint32_t doc = g.text("d");
  g.define("Door", -1, doc);
  g.define("Cat", -1, doc);
  g.document_all(g.text("do"), 1);
  EXPECT_EQ(g.file("do.txt"), "HA\nHB\n    Door\n\n{{d}}1 of 2\n");
  EXPECT_EQ(g.all(), (std::vector<std::string>{"c:wrote do.txt"}));

  g.printed.clear();
  g.document_all(g.text(""), 1);
  EXPECT_EQ(g.file("events.txt"), "HA\nHB\n    Door\n\n{{d}}    Cat\n\n{{d}}2 of 2\n");
  EXPECT_EQ(g.all(), (std::vector<std::string>{"c:wrote events.txt"}));

  // A file that cannot be opened: nothing at all.
  g.text(TypeParam::kListings.file_mode, "r");
  g.printed.clear();
  g.document_all(g.text("nothing"), 1);
  EXPECT_TRUE(g.printed.empty());
}

// ---- class listings ----

TYPED_TEST(ListingsTest, ClassListAndAncestryOnTheDeveloperConsole) {
  ListingGuest<TypeParam> g;
  g.add_class("Root", "");
  g.add_class("Base");
  g.add_class("Derived", "Base");
  g.add_class("Other");
  g.template call_c(TypeParam::kListings.print_class_list);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Other:", "d:Derived:", "d:Base:", "d:Root:"}));
  g.printed.clear();
  g.template call_c(TypeParam::kListings.print_class_ancestry, g.text("DERIVED"));
  g.template call_c(TypeParam::kListings.print_class_ancestry, g.text("nope"));
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Derived:", "d:Base:", "d:Root:", "d:unknown class nope"}));
}

// Touch answered by Base; Use by both (the class's override wins); Hide by Base, hidden by a null
// handler in Derived; Kill by Derived alone.
template <class P>
void give_classes(ListingGuest<P>& g) {
  const uint32_t touch = g.define("Touch"), use = g.define("Use"), hide = g.define("Hide"), kill = g.define("Kill");
  g.sort();
  g.add_class("Root", "");
  g.add_class("Base", "Root", g.responses({{touch, 0x1000}, {use, 0x1004}, {hide, 0x1008}}));
  g.add_class("Derived", "Base", g.responses({{use, 0x2000}, {hide, 0}, {kill, 0x2004}, {use, 0x2008}}));
}

TYPED_TEST(ListingsTest, ClassEventsAreListedOnceUnderTheNearestAnsweringClass) {
  ListingGuest<TypeParam> g;
  give_classes(g);
  g.template call_c(TypeParam::kListings.print_class_events, g.text("derived"), 0);
  const std::vector<std::string> expected{std::string("d:") + kRule, std::string("d:") + kRule,
                                          "d:Events of class derived\n", std::string("d:") + kRule, "d:\n",
                                          // the root's level, then the superclass's, then the class's own
                                          std::string("d:") + kLevelRule, "d:Root\n", "d:\n",
                                          std::string("d:") + kLevelRule, "d:Base\n", "d:\n", "c:    Touch\n", "c:\n",
                                          std::string("d:") + kLevelRule, "d:Derived\n", "d:\n", "c:    Kill\n", "c:\n",
                                          "c:    Use\n", "c:\n"};
  EXPECT_EQ(g.all(), expected);

  g.printed.clear();
  g.template call_c(TypeParam::kListings.print_class_events, g.text("nope"), 1);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:unknown class nope"}));
  EXPECT_FALSE(g.exists("nope.txt"));
}

TYPED_TEST(ListingsTest, ClassEventsToAFileNamedAfterTheClass) {
  ListingGuest<TypeParam> g;
  give_classes(g);
  g.template call_c(TypeParam::kListings.print_class_events, g.text("Base"), 1);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Wrote Base.txt\n"}));
  EXPECT_EQ(g.file("Base.txt"), std::string(kRule) + kRule + "Events of class Base\n" + kRule + "\n" + kLevelRule +
                                    "Root\n\n" + kLevelRule + "Base\n\n    Hide\n\n    Touch\n\n    Use\n\n");

  g.text(TypeParam::kListings.file_mode, "r");
  g.printed.clear();
  g.template call_c(TypeParam::kListings.print_class_events, g.text("Derived"), 1);
  EXPECT_TRUE(g.printed.empty());
}

TYPED_TEST(ListingsTest, ClassReferenceSortsTheSectionsAndCountsWhatItWrote) {
  ListingGuest<TypeParam> g;
  constexpr const ListingsProfile& L = TypeParam::kListings;
  const uint32_t touch = g.define("Touch"), kill = g.define("Kill"), secret = g.define("Secret", 4);
  g.sort();
  g.add_class("Root", "");
  g.add_class("beta", "Root", g.responses({{kill, 0x10}, {secret, 0x14}}), "b2");
  g.add_class("x");
  g.add_class("Gamma");
  g.add_class("Alpha", "beta", g.responses({{touch, 0x20}, {kill, 0}, {touch, 0x24}}));
  g.add_class("GAMMA");
  g.words(L.class_count, {77});
  g.words(L.event_count, {77});
  g.template call_c(L.print_class_details);

  const std::string doc = g.file("classes.html");
  std::vector<std::string> headings;
  const std::regex heading("<h2[^\n]*</h2>");
  for (auto m = std::sregex_iterator(doc.begin(), doc.end(), heading); m != std::sregex_iterator(); ++m)
    headings.push_back(m->str());
  // Equal names but for case look up the same (latest) class; "x" is too short to count.
  EXPECT_EQ(headings, (std::vector<std::string>{"<h2 id=\"Alpha\">Alpha</h2>", "<h2 id=\"beta\">beta (b2)</h2>",
                                                "<h2 id=\"GAMMA\">GAMMA</h2>", "<h2 id=\"GAMMA\">GAMMA</h2>",
                                                "<h2 id=\"Root\">Root</h2>"}));
  // Alpha's section: its superclasses nearest first, then its own events (Touch once).
  EXPECT_NE(doc.find("\n<h2 id=\"Alpha\">Alpha</h2>\nfrom <a href=\"#beta\">beta</a>\nfrom <a href=\"#Root\">Root</a>\n"
                     "<p>\n<dl>\n<h>Touch</h>\n[noH]</dl>\n"),
            std::string::npos)
      << doc;
  // The hidden Secret is counted but not written.
  EXPECT_EQ(doc.find("Secret"), std::string::npos);
  EXPECT_NE(doc.find("</div>\n5 classes in Classes, 3 events in Classes\n<hr>\n</body>\n</html>\n"), std::string::npos)
      << doc;
  EXPECT_EQ(g.word(L.class_count), 5u);
  EXPECT_EQ(g.word(L.event_count), 3u);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Classes written to classes.html\n"}));
}

TYPED_TEST(ListingsTest, ClassReferenceHeaderTakesTheTitleInItsThirdAndSeventhLine) {
  ListingGuest<TypeParam> g;
  constexpr const ListingsProfile& L = TypeParam::kListings;
  g.template call_c(L.print_class_details);
  const std::string doc = g.file("classes.html");
  std::vector<std::string> lines;
  std::istringstream in(doc);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_NE(lines[2].find("Classes"), std::string::npos);
  EXPECT_NE(lines[6].find("Classes"), std::string::npos);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& s) { return s.find("Classes") != s.npos; }),
            3)
      << doc;  // and the totals line
  EXPECT_EQ(lines.size(), L.reference_header_lines + 1u + 1u + 3u);
}

TYPED_TEST(ListingsTest, ChainsAndRegistriesBeyondTheLimits) {
  {
    ListingGuest<TypeParam> g;
    std::vector<std::string> names;
    for (int i = 69; i >= 0; --i) names.push_back("C" + std::to_string(i));
    g.ring(names, true);  // C69 derives from C68 ... from C0
    g.template call_c(TypeParam::kListings.print_class_events, g.text("C69"), 0);
    const std::vector<std::string> lines = g.on("developer");
    ASSERT_EQ(lines.size(), 5u + 64u * 3u);
    EXPECT_EQ(lines[6], "C6\n");  // the 64 levels nearest the class, the farthest first
    EXPECT_EQ(lines.back(), "\n");
    EXPECT_EQ(lines[lines.size() - 2], "C69\n");
  }
  {
    ListingGuest<TypeParam> g;
    std::vector<std::string> names;
    for (int i = 0; i < 1030; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "K%04d", i);
      names.push_back(name);
    }
    g.ring(names, false);
    g.template call_c(TypeParam::kListings.print_class_details);
    EXPECT_EQ(g.word(TypeParam::kListings.class_count), 1024u);
    const std::string doc = g.file("classes.html");
    EXPECT_NE(doc.find("\"K1023\""), std::string::npos);
    EXPECT_EQ(doc.find("\"K1024\""), std::string::npos);
  }
}

// ---- the listing-text writer of the game and the engine ----

template <class P>
class ListingTextTest : public ::testing::Test {};
using WriterProfiles = ::testing::Types<game::GameFw, engine::EngineFw>;
TYPED_TEST_SUITE(ListingTextTest, WriterProfiles);

TYPED_TEST(ListingTextTest, WritesTheFormattedTextUnchangedAndCutsIt) {
  ListingGuest<TypeParam> g;
  constexpr uint32_t writer = TypeParam::kListings.print_to_file_or_console;
  g.template call_c(writer, 0u, g.text("%s"), g.text("100% sure"));
  g.template call_c(writer, 0u, g.text("%s"), g.text(std::string(2000, 'y')));
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:100% sure", "d:" + std::string(1023, 'y')}));
}

// ---- the engine's commands ----

class EngineCommandsTest : public ::testing::Test {
 protected:
  using P = engine::EngineFw;
  static constexpr const ListingsProfile& L = P::kListings;
  void words(int32_t n) { g.words(L.command_arg_count, {static_cast<uint32_t>(n)}); }
  ListingGuest<P> g;
};

TEST_F(EngineCommandsTest, ClassCommandsWithoutAnArgumentPrintTheirUsage) {
  g.add_class("Root", "");
  struct Case {
    uint32_t command;
    const char* usage;
  };
  for (const Case& k :
       {Case{L.print_class_tree_command, "c:usage: tree"}, Case{L.print_class_events_command, "c:usage: events"},
        Case{L.write_class_events_command, "c:usage: write events"}}) {
    g.printed.clear();
    words(1);
    g.call_c(k.command);
    EXPECT_EQ(g.all(), (std::vector<std::string>{k.usage}));
  }
  g.command_argument = g.text("root");
  words(2);
  g.printed.clear();
  g.call_c(L.print_class_tree_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Root:"}));
  g.printed.clear();
  g.call_c(L.print_class_events_command);
  EXPECT_EQ(g.on("developer").size(), 8u);
  EXPECT_FALSE(g.exists("root.txt"));
  g.call_c(L.write_class_events_command);
  EXPECT_TRUE(g.exists("root.txt"));
}

TEST_F(EngineCommandsTest, EventCommandsPassArgumentOneOrNull) {
  const uint32_t doc = g.text("d");
  g.define("Door", -1, doc);
  g.define("Cat", -1, doc);
  g.queue({"Door", "Cat"});
  words(1);
  g.call_c(L.list_events_command);
  g.call_c(L.list_pending_events_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"c:1 [   ] ", "c:3 [   ] Cat", "c:2 [   ] Door", "c:3 of 3\n", "t:Door",
                                               "t:Cat", "c:2 pending at 0.000000000"}));
  g.command_argument = g.text("do");
  words(3);  // only argument 1 is passed
  g.printed.clear();
  g.call_c(L.list_events_command);
  g.call_c(L.list_pending_events_command);
  g.call_c(L.print_event_docs_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"c:2 [   ] Door", "c:1 of 3\n", "t:Door", "c:1 pending at 0.000000000",
                                               "c:HA\n", "c:HB\n", "c:    Door\n", "c:\n", "c:{{d}}", "c:1 of 2\n"}));
  g.printed.clear();
  g.call_c(L.write_event_docs_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"c:wrote do.txt"}));
}

TEST_F(EngineCommandsTest, ClassListAndReferenceAlsoAtTheirCommands) {
  g.add_class("Root", "");
  g.add_class("Item");
  g.call_c(L.list_classes_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Item:", "d:Root:"}));
  g.printed.clear();
  g.call_c(L.write_all_class_docs_command);
  EXPECT_EQ(g.all(), (std::vector<std::string>{"d:Classes written to classes.html\n"}));
  EXPECT_EQ(g.word(L.class_count), 2u);
}

}  // namespace
}  // namespace recomp::fw::testing
