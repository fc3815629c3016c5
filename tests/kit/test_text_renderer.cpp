// TrueType text: sizes against our own FreeType measurement, ink placement, failures.
#include <gtest/gtest.h>

#include "kit_support.h"
#include "render/fonts.h"

#include <allegro.h>
#include <alleggl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

using ol::Rgba;
using ol::TextRenderer;

// The game's own face, from the repository: the tests need nothing installed beyond the kit.
static const std::string GAME_FONT_FILE = std::string(KELVO_DATA_DIR) + "/fonts/scifi2k2.ttf";
// This points into the string above, so that string must be defined first and must stay unchanged
// for as long as the pointer is used.
static const char* const GAME_FONT = GAME_FONT_FILE.c_str();

// Advances and ascender of a face at a pixel size, measured here straight with FreeType.
struct Measure {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // On a font that cannot be opened, face ends up null. The methods below use face without a
    // check, so a test has to assert it first.
    Measure(const char* file, int w, int h) {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, file, 0, &face) == 0)
            FT_Set_Pixel_Sizes(face, w, h);
        else
            face = nullptr;
    }
    // The face goes before the library, because closing the library also frees the faces it still
    // holds.
    ~Measure() {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Sum of advances in pixels; hinted advances are whole pixels, unhinted ones exact.
    double advance(const std::string& text, bool hinting) const {
        double sum = 0;
        for (char c : text) {
            // Each load overwrites the face's single glyph slot, so the advance is read before the
            // next character is loaded.
            FT_Load_Char(face, FT_ULong(c), hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
            // The hinted advance is in 1/64 pixel and the linear one in 1/65536, so 640 and 655360
            // both mean 10 pixels.
            sum +=
                hinting ? face->glyph->advance.x / 64.0 : face->glyph->linearHoriAdvance / 65536.0;
        }
        return sum;
    }
    // Scales font units by the pixel height alone, without rounding: an ascender of 800 in an em
    // of 1000 gives 28 at height 35.
    double ascender(int h) const { return double(face->ascender) * h / face->units_per_EM; }
};

// One set of values goes to both the renderer and the measurement, since the two widths compare
// only at the same size and hinting.
struct SizeCase {
    const char* font;
    int w, h;
    bool hinting;
};

TEST(TextRenderer, WidthAndHeightFollowTheFontsAdvancesAndAscender) {
    const SizeCase cases[] = {
        {GAME_FONT, 35, 35, true},
        {GAME_FONT, 20, 20, true},
        {GAME_FONT, 35, 35, false},
        {GAME_FONT, 30, 16, true}, // wide glyphs: advances follow the width, ascender the height
    };
    const char* const texts[] = {"0", "1234567", "GAME OVER", "Mixed words, punctuation!"};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.font << " " << c.w << "x" << c.h << " hinting " << c.hinting);
        TextRenderer font;
        ASSERT_TRUE(font.Load(c.font, c.w, c.h, Rgba::WHITE, 0.0f, c.hinting));
        ASSERT_TRUE(font.IsValid());
        Measure m(c.font, c.w, c.h);
        ASSERT_NE(m.face, nullptr);
        for (const char* t : texts) {
            SCOPED_TRACE(t);
            // Hinted sums are whole, so they must match exactly. An unhinted sum has a fraction,
            // and a tiny difference near a whole number can move the rounded-up width by one
            // pixel.
            const double exact = m.advance(t, c.hinting);
            if (c.hinting)
                EXPECT_EQ(font.Width(t), int(std::ceil(exact)));
            else
                EXPECT_NEAR(font.Width(t), std::ceil(exact), 1.0);
            EXPECT_EQ(font.Height(t), int(std::ceil(m.ascender(c.h))));
        }
        // Several lines: the widest line, and one ascender per line.
        EXPECT_EQ(font.Width("ab\nabcdef\nabc"), font.Width("abcdef"));
        // Rounding up comes after the lines are added: with an ascender of 15.3, three lines give
        // 46, not 3 x 16 = 48.
        EXPECT_EQ(font.Height("a\nb\nc"), int(std::ceil(3 * m.ascender(c.h))));
    }
}

// The box around the lit pixels of a screen region, x1 and y1 inclusive.
const int LIT = 99; // a channel above this counts as lit

static InkBox find_ink(const std::vector<uint8_t>& screen, int x0, int y0, int x1, int y1) {
    return ink_box(screen, x0, y0, x1, y1, LIT);
}

TEST(TextRenderer, PrintPutsInkAboveTheBaseLineFromX) {
    TextRenderer font;
    ASSERT_TRUE(font.Load(GAME_FONT, 35, 35));
    const int ascender = font.Height("H");
    clear_screen();
    font.Print("HELLO", 100, 200);
    const InkBox ink = find_ink(read_screen(), 0, 0, 799, 599);
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.left, 100 + 6);
    // The width counts advances, which include the blank space beside the glyphs, so the ink's
    // right edge only has to come near it.
    EXPECT_NEAR(ink.right, 100 + font.Width("HELLO"), 8);
    // The base line is y 200, so row 199 is the lowest one a capital may touch; the next check
    // leaves two rows of slack.
    EXPECT_LE(ink.bottom, 199) << "capitals stand on the base line";
    EXPECT_GE(ink.bottom, 197);
    EXPECT_GE(ink.top, 200 - ascender);
    EXPECT_LE(ink.top, 200 - ascender / 2);
    EXPECT_EQ(ink.brightest, 255) << "drawn in the renderer's colour";
    EXPECT_GT(ink.partial, 20) << "antialiased edges";
}

// Glyphs so large that an atlas 512 pixels wide would be far taller than OpenGL takes (a glyph
// or so to a row of 600 pixels): the atlas grows wider instead, and the last glyphs are drawn too.
TEST(TextRenderer, GlyphsTooManyForATallAtlasAreAllDrawn) {
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    const int size = 600;
    ASSERT_GT(95 * size / 2, max_side) << "the renderer takes textures tall enough for two columns";
    TextRenderer font;
    ASSERT_TRUE(font.Load(GAME_FONT, size, size));
    for (const char* text : {"A", "M", "z", "~"}) {
        clear_screen();
        font.Print(text, 10, 590);
        const InkBox ink = find_ink(read_screen(), 0, 0, 799, 599);
        ASSERT_FALSE(ink.empty()) << text;
        EXPECT_GT(ink.right - ink.left, size / 10) << text;
        EXPECT_EQ(ink.brightest, 255) << text;
    }
}

TEST(TextRenderer, LaterLinesAreOneAscenderLowerAndColourIsTheRenderers) {
    TextRenderer font;
    // Grey 155 is still above LIT, so fully covered pixels count as ink.
    ASSERT_TRUE(font.Load(GAME_FONT, 20, 20, Rgba(155, 155, 155, 255)));
    const int ascender = font.Height("H");
    clear_screen();
    font.Print("H\nH", 300, 100);
    const auto screen = read_screen();
    // The base lines are at 100 and 100 + ascender, so a cut at row 100 puts one H in each region.
    const InkBox first = find_ink(screen, 0, 0, 799, 99);
    const InkBox second = find_ink(screen, 0, 101, 799, 599);
    // An empty region reports a bottom of -1, and two empty boxes could agree by accident, so both
    // must hold ink before they are compared.
    ASSERT_GE(first.bottom, 0);
    ASSERT_GE(second.bottom, 0);
    EXPECT_NEAR(second.bottom - first.bottom, ascender, 1);
    EXPECT_EQ(second.left, first.left) << "each line starts at x";
    EXPECT_NEAR(first.brightest, 155, 1);
}

TEST(TextRenderer, ItalicLeansToTheRight) {
    TextRenderer upright, italic;
    ASSERT_TRUE(upright.Load(GAME_FONT, 35, 35, Rgba::WHITE, 0.0f));
    ASSERT_TRUE(italic.Load(GAME_FONT, 35, 35, Rgba::WHITE, 20.0f));
    EXPECT_EQ(italic.Width("IIII"), upright.Width("IIII")) << "advances are not sheared";
    clear_screen();
    italic.Print("I", 100, 100);
    const auto screen = read_screen();
    // Two bands of the same letter, 25 rows apart: the lean has to move the left edge by more than
    // 5 pixels between them.
    const InkBox top = find_ink(screen, 0, 70, 799, 74);
    const InkBox base = find_ink(screen, 0, 95, 799, 99);
    EXPECT_GT(top.left, base.left + 5);
}

TEST(TextRenderer, BadFontFilesFailAndDrawNothing) {
    std::vector<uint8_t> face;
    if (FILE* f = fopen(GAME_FONT, "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            face.insert(face.end(), buf, buf + n);
        fclose(f);
    }
    // Also guards the 1000-byte cut below, which would run past the end of a shorter vector.
    ASSERT_GT(face.size(), 1000u);
    std::vector<uint8_t> garbage(5000);
    // A fixed pattern (7, 138, 13, ...) keeps the bad file the same on every run.
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = uint8_t(i * 131 + 7);
    const std::string files[] = {
        scratch_folder() + "/missing.ttf",
        write_scratch_file("empty.ttf", {}),
        write_scratch_file("head.ttf", std::vector<uint8_t>(face.begin(), face.begin() + 1000)),
        write_scratch_file("garbage.ttf", garbage),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TextRenderer font;
        ASSERT_TRUE(font.Load(GAME_FONT, 20, 20)); // a failed load also drops what was there
        EXPECT_FALSE(font.Load(file.c_str(), 20, 20));
        EXPECT_FALSE(font.IsValid());
        EXPECT_EQ(font.Width("text"), 0);
        EXPECT_EQ(font.Height("text"), 0);
        clear_screen();
        font.Print("text", 100, 100);
        EXPECT_EQ(find_ink(read_screen(), 0, 0, 799, 599).bottom, -1);
    }
}

TEST(TextRenderer, CharactersOutsidePrintableAsciiAreSkipped) {
    TextRenderer font;
    ASSERT_TRUE(font.Load(GAME_FONT, 20, 20));
    EXPECT_EQ(font.Width("A\tB\x01"), font.Width("AB"));
    // These are the two UTF-8 bytes of one accented letter; both lie above ASCII, so neither adds
    // width.
    EXPECT_EQ(font.Width("\xC3\xA9"), 0);
    EXPECT_EQ(font.Width(""), 0);
    clear_screen();
    // 0x7F is the first code after the printable range, and 0xFF is negative where char is signed.
    font.Print("\x7F\xFF\t", 100, 100);
    EXPECT_EQ(find_ink(read_screen(), 0, 0, 799, 599).bottom, -1);
}

// Every row of the game's font table, from the committed data, by the loader start-up uses.
TEST(TextRenderer, TheGamesFontsLoad) {
    // The rows point at the renderers themselves, so the fonts loaded here stay loaded after the
    // loop.
    for (const font_row& row : font_table) {
        SCOPED_TRACE(row.file);
        EXPECT_TRUE(load_font(*row.font, std::string(KELVO_DATA_DIR) + "/"));
        EXPECT_TRUE(row.font->IsValid());
        EXPECT_GT(row.font->Height("H"), 0);
    }
    TextRenderer stranger; // not a row of the table: nothing to load it by
    EXPECT_FALSE(load_font(stranger, std::string(KELVO_DATA_DIR) + "/"));
}
