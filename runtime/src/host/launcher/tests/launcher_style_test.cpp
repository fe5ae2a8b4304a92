#include "runtime/src/host/launcher/launcher_style.h"

#include <gtest/gtest.h>

namespace recomp {
namespace {

constexpr Rgb rgb(uint32_t hex) {
  return Rgb{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

TEST(LauncherStyle, EntriesAndEdgeCases) {
  const LauncherStyle defaults;
  struct Case {
    const char* text;
    LauncherTheme theme;
    Rgb background;
    Rgb text_colour;
  };
  const Rgb bg = defaults.background, tx = defaults.text;
  const Case cases[] = {
      {"", LauncherTheme::Plain, bg, tx},
      {";;;", LauncherTheme::Plain, bg, tx},
      {"background=#241c18", LauncherTheme::Plain, rgb(0x241c18), tx},
      {"background=##241c18", LauncherTheme::Plain, rgb(0x241c18), tx},
      {"background=241C18", LauncherTheme::Plain, rgb(0x241c18), tx},
      {"text=fff", LauncherTheme::Plain, bg, tx},
      {"text=fffffff", LauncherTheme::Plain, bg, tx},
      {"text=zzzzzz", LauncherTheme::Plain, bg, tx},
      {"text=+fffff", LauncherTheme::Plain, bg, rgb(0x0fffff)},
      {"text=+ffff", LauncherTheme::Plain, bg, tx},
      {"Background=000000", LauncherTheme::Plain, bg, tx},
      {" \t background \u3000=  000000 ", LauncherTheme::Plain, rgb(0x000000), tx},
      {"background", LauncherTheme::Plain, bg, tx},
      {"style=LEATHER", LauncherTheme::Leather, bg, tx},
      {"style=#metal", LauncherTheme::Metal, bg, tx},
      {"style=kesh;style=plain", LauncherTheme::Plain, bg, tx},
      {"style=kesh;style=", LauncherTheme::Plain, bg, tx},
      {"style=kesh;sky=000000", LauncherTheme::Kesh, bg, tx},
      {"text=ffffff=1", LauncherTheme::Plain, bg, tx},
      {"text=000001;text=bad;text=000002;", LauncherTheme::Plain, bg, rgb(0x000002)},
  };
  for (const Case& c : cases) {
    const LauncherStyle style = parse_launcher_style(c.text);
    EXPECT_EQ(style.theme, c.theme) << c.text;
    EXPECT_EQ(style.background, c.background) << c.text;
    EXPECT_EQ(style.text, c.text_colour) << c.text;
    EXPECT_EQ(style.panel, defaults.panel) << c.text;
  }
}

TEST(LauncherStyle, TheGamesOwnText) {
  const LauncherStyle style = parse_launcher_style(
      "style=kesh;background=241c18;panel=342a24;selected=5c3a26;border=c8885a;text=ffffff;value=ffffff;good=a8d4ff;"
      "bad=ffb050;dim=d0c4b8;warning=ffd870");
  LauncherStyle expected;
  expected.theme = LauncherTheme::Kesh;
  expected.background = rgb(0x241c18);
  expected.panel = rgb(0x342a24);
  expected.selected = rgb(0x5c3a26);
  expected.border = rgb(0xc8885a);
  expected.text = rgb(0xffffff);
  expected.value = rgb(0xffffff);
  expected.good = rgb(0xa8d4ff);
  expected.bad = rgb(0xffb050);
  expected.dim = rgb(0xd0c4b8);
  expected.warning = rgb(0xffd870);
  EXPECT_EQ(style, expected);
  EXPECT_EQ(packed_colour(style.background), 0x181c24u);
}

TEST(LauncherStyle, FirstInstallStays) {
  EXPECT_EQ(launcher_style(), LauncherStyle{});
  install_launcher_style(parse_launcher_style("style=metal"));
  install_launcher_style(parse_launcher_style("style=leather;text=000000"));
  EXPECT_EQ(launcher_style(), parse_launcher_style("style=metal"));
}

}  // namespace
}  // namespace recomp
