/*
 * Checks how translation text becomes a table of keys and values, first from strings in memory,
 * then from files. The parse cases go through parsed(), which gives each text a translator of its
 * own, so no entry carries over to the next case. The load cases write exact bytes into the folder
 * that scratch::Test makes, then build a translator on that path or call load on an existing one.
 * Tables are compared whole, so an extra entry fails as much as a missing one.
 */
#include "runtime/string_translator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/runtime/scratch.h"

namespace {

using Table = std::map<std::wstring, std::wstring>;

Table parsed(const std::wstring& text) {
    liba::StringTranslator t;
    t.parse(text);
    return t.get_table();
}

TEST(StringTranslatorParse, LineFormsAndTheirEdgeCases) {
    struct Case {
        const char* name;
        std::wstring text;
        Table table;
    };
    const Case cases[] = {
        {"key, blanks, the rest of the line",
         L"Menu   Men\u00FC  \r\nSkin\tHaut\n",
         {{L"Menu", L"Men\u00FC  "}, {L"Skin", L"Haut"}}},
        {"a lone key takes the next non-blank line",
         L"About\n\n   Info text\nExit Quit",
         {{L"About", L"Info text"}, {L"Exit", L"Quit"}}},
        {"key= then the line end is empty", L"Empty=\nNext x", {{L"Empty", L""}, {L"Next", L"x"}}},
        {"key= keeps the leading blank", L"Title= Metronome", {{L"Title", L" Metronome"}}},
        {"key=text is one token", L"key=text\nvalue", {{L"key=text", L"value"}}},
        {"comments with and without a blank", L"// comment\n//comment\nA b\n", {{L"A", L"b"}}},
        {"a comment never swallows the next line", L"//\nA b", {{L"A", L"b"}}},
        {"a single slash is a key", L"/ x", {{L"/", L"x"}}},
        {"a repeated key replaces", L"A 1\nA 2", {{L"A", L"2"}}},
        {"keys keep their case", L"a 1\nA 2", {{L"a", L"1"}, {L"A", L"2"}}},
        {"blank text", L" \r\n\t ", {}},
        {"a lone key at the end", L"A b\nLast", {{L"A", L"b"}, {L"Last", L""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text), c.table) << c.name;
}

TEST(StringTranslatorTranslate, ReturnsTheCallersDefaultObjectWhenMissing) {
    liba::StringTranslator t;
    t.parse(L"Menu Men\u00FC");
    const std::wstring fallback = L"fallback";
    // Addresses are compared, not text: the caller gets a reference to its own object back, so
    // that object must live as long as the result is used.
    EXPECT_EQ(&t.translate(L"Missing", fallback), &fallback);
    EXPECT_EQ(t.translate(L"Menu", fallback), L"Men\u00FC");
    // Without a default the key itself comes back, here because the table holds "Menu" and not
    // "menu".
    EXPECT_EQ(t.translate(L"menu"), L"menu") << "keys compare with case";
    EXPECT_EQ(t.translate(L"Menu"), L"Men\u00FC");
}

class StringTranslatorLoad : public scratch::Test {};

TEST_F(StringTranslatorLoad, ReadsUtf16AndUtf8FilesAndAddsToTheTable) {
    std::string utf16 = "\xFF\xFE";
    for (wchar_t c : std::wstring(L"Menu Men\u00FC\r\nSkin Haut\r\n")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    scratch::write_bytes(dir / "de.lng", utf16);
    scratch::write_bytes(dir / "more.lng", "Skin Peau\nExit Sortie \xC3\xA9");

    liba::StringTranslator t(wpath("de.lng"));
    EXPECT_EQ(t.get_file_name(), wpath("de.lng"));
    EXPECT_EQ(t.translate(L"Menu"), L"Men\u00FC");
    // The second load merges: Skin changes from Haut to Peau, Exit is added, and Menu stays from
    // the first file.
    ASSERT_TRUE(t.load(wpath("more.lng")));
    EXPECT_EQ(t.get_file_name(), wpath("more.lng"));
    EXPECT_EQ(t.get_table(),
              (Table{{L"Menu", L"Men\u00FC"}, {L"Skin", L"Peau"}, {L"Exit", L"Sortie \u00E9"}}));
}

TEST_F(StringTranslatorLoad, AMissingFileChangesNothing) {
    scratch::write_bytes(dir / "en.lng", "Menu Menu");
    liba::StringTranslator t(wpath("en.lng"));
    EXPECT_FALSE(t.load(wpath("missing.lng")));
    EXPECT_EQ(t.get_file_name(), wpath("en.lng"));
    EXPECT_EQ(t.get_table(), (Table{{L"Menu", L"Menu"}}));

    // A constructor can't return false, so the empty name and table are how a failed first load
    // shows.
    liba::StringTranslator empty(wpath("missing.lng"));
    EXPECT_TRUE(empty.get_table().empty());
    EXPECT_EQ(empty.get_file_name(), L"");
}

// A UTF-8 file that starts with a byte-order mark keeps its first key (of either parity of
// size, as an even size is first looked at for the UTF-16 mark).
TEST_F(StringTranslatorLoad, AUtf8ByteOrderMarkIsNotPartOfTheFirstKey) {
    // The last literal is split before "b" because a hex escape takes every hex digit that
    // follows, and b is one.
    const struct {
        const char* name;
        std::string bytes;
        Table table;
    } cases[] = {
        {"odd size", "\xEF\xBB\xBFMenu Men\xC3\xBC\n", {{L"Menu", L"Men\u00FC"}}},
        {"even size", "\xEF\xBB\xBFMenu Men\xC3\xBC", {{L"Menu", L"Men\u00FC"}}},
        {"a mark then a comment", "\xEF\xBB\xBF// c\nA b", {{L"A", L"b"}}},
        {"only the mark", "\xEF\xBB\xBF", {}},
        {"a mark later is text",
         "A \xEF\xBB\xBF"
         "b",
         {{L"A", L"\uFEFFb"}}},
    };
    for (const auto& c : cases) {
        scratch::write_bytes(dir / "bom.lng", c.bytes);
        liba::StringTranslator t(wpath("bom.lng"));
        EXPECT_EQ(t.get_table(), c.table) << c.name;
    }
}

TEST_F(StringTranslatorLoad, Utf16WithoutTheMarkOrOfOddSizeIsNarrowText) {
    // "A b" in UTF-16LE without a mark: read as bytes, with NULs inside the words.
    scratch::write_bytes(dir / "nomark.lng", std::string("A\0 \0b\0", 6));
    // The explicit length 6 keeps the NULs, where a plain C string would end at the first. The key
    // read has a NUL after its A, so looking up "A" finds nothing and returns the key.
    liba::StringTranslator nomark(wpath("nomark.lng"));
    EXPECT_EQ(nomark.translate(L"A"), L"A") << "no usable entry";
    EXPECT_FALSE(nomark.get_table().empty());

    scratch::write_bytes(dir / "odd.lng", std::string("\xFF\xFE"
                                                      "A b",
                                                      5));
    // FF and FE never occur in UTF-8, so each turns into one U+FFFD and joins the A in a key of
    // three characters.
    liba::StringTranslator odd(wpath("odd.lng"));
    EXPECT_EQ(odd.get_table(), (Table{{L"\uFFFD\uFFFDA", L"b"}}));
}

}  // namespace
