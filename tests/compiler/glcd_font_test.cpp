// The font of the graphic LCD text: its glyphs as column bytes.
#include <gtest/gtest.h>

#include <set>

#include "compiler/library/glcd_font.h"

namespace {

TEST(GlcdFont, ColumnsAreTheGlyphsPicturesTopRowInBitZero) {
  struct Case {
    char code;
    GlcdGlyph columns;
  };
  const Case cases[] = {
      {' ', {0, 0, 0, 0, 0}},
      {'A', {0x7E, 0x09, 0x09, 0x09, 0x7E}},
      {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}},
      {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}},
      {'_', {0x40, 0x40, 0x40, 0x40, 0x40}},
      {'~', {0x08, 0x04, 0x08, 0x10, 0x08}},
  };
  for (const Case& c : cases) EXPECT_EQ(GlcdGlyphOf(c.code), c.columns) << c.code;
}

// Every printable character but the space shows something, no two look
// alike, the bottom bit stays free, and the stored bytes are the glyphs in
// order.
TEST(GlcdFont, EveryGlyphIsItsOwn) {
  std::set<GlcdGlyph> seen;
  const auto bytes = GlcdFontBytes();
  for (int code = kGlcdFontFirst; code <= kGlcdFontLast; ++code) {
    const GlcdGlyph glyph = GlcdGlyphOf(code);
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    bool lit = false;
    for (int column = 0; column < kGlcdGlyphColumns; ++column) {
      lit = lit || glyph[column] != 0;
      EXPECT_EQ(glyph[column] & 0x80, 0) << "code " << code;
      EXPECT_EQ(bytes[(code - kGlcdFontFirst) * kGlcdGlyphColumns + column], glyph[column]) << "code " << code;
    }
    EXPECT_EQ(lit, code != ' ') << "code " << code;
  }
  EXPECT_EQ(GlcdGlyphOf(7), GlcdGlyphOf(' '));
  EXPECT_EQ(GlcdGlyphOf(200), GlcdGlyphOf(' '));
}

}  // namespace
