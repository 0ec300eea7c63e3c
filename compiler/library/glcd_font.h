#pragma once
// The kit's own 5 x 7 font for text on a graphic LCD: one glyph for each
// printable ASCII character from 32 (space) to 126 (~). A glyph is five
// column bytes, left to right, bit 0 the top row; bit 7 is always clear.
// On the display each character takes six columns, the sixth left blank.
// The library writes these bytes into program memory, and the tests load
// the same bytes into a simulated I2C memory and draw the expected pixels
// from them, so this file depends on nothing else of the compiler.
#include <array>
#include <cstdint>

constexpr int kGlcdFontFirst = 32;
constexpr int kGlcdFontLast = 126;
constexpr int kGlcdFontGlyphs = kGlcdFontLast - kGlcdFontFirst + 1;
constexpr int kGlcdGlyphColumns = 5;
// A character takes the glyph's columns and one blank column.
constexpr int kGlcdCellWidth = kGlcdGlyphColumns + 1;

using GlcdGlyph = std::array<uint8_t, kGlcdGlyphColumns>;

// The glyph of a character; a code outside 32-126 gives the space's (empty)
// glyph, as the run-time writer draws it.
GlcdGlyph GlcdGlyphOf(int code);

// The font as stored: the glyphs of 32 to 126 one after the other, five
// bytes each (475 bytes), the glyph of code c from (c - 32) * 5 on.
std::array<uint8_t, kGlcdFontGlyphs * kGlcdGlyphColumns> GlcdFontBytes();
