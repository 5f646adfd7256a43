/*
 * Tests the binary skin reader directly on bytes in memory, without the facade or any files. Each
 * test compiles source text, puts a SkinReader over the bytes and moves from a root offset to a
 * node and on to its typed entries. An offset of 0 stands for "no node" throughout. The tests for
 * damaged and unusual files use a reader over intact bytes to find the offsets to patch, then
 * change a fresh copy for every case.
 */
#include "skin/skin_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/skin/skin_source_fixture.h"

namespace {

using skinner::PropertyType;
using skinner::SkinReader;
using namespace skinner::skin_layout;

// Later cases rely on the counts here: there are two pictures and two fonts, so index 2 is the
// first one out of range. Adding another picture or font would make those damaged files valid.
// Main also needs exactly two controls, so that its controls tree has a root and one child.
const char* kSkin = R"(
skin "Metronome_1.0"
devices "SP"
resolution 240 320
resolution 176 220
picture bg
picture knob
font "14"
font "10 1 0 1 Courier New"

kind Auto.Button {
    color Normal = 1 2 3 4
    font Normal = "10 1 0 1 Courier New"
}

form Main {
    point Size = 240 320
    point SizeNoButtons = 240 294
    int A = 1
    int B = -2
    picture Background = knob 2 2 10 10 inner 4 4 8 8 stretch
    control Play : Auto.Button {
        string Text = "Play"
    }
    control Tempo {}
}
)";

// Copies bytes because the offset need not be aligned. The value goes in with the host's byte
// order, and the caller must make sure that o + 4 does not exceed the size.
void put32(std::vector<uint8_t>& d, size_t o, uint32_t v) {
    std::memcpy(&d[o], &v, 4);
}
void put16(std::vector<uint8_t>& d, size_t o, uint16_t v) {
    std::memcpy(&d[o], &v, 2);
}

TEST(SkinReader, ReadsTheHeaderAndStringList) {
    auto bytes = skin_test::compile(kSkin);
    SkinReader r(bytes);
    ASSERT_TRUE(r.validate());
    EXPECT_EQ(r.name(), L"Metronome_1.0");
    EXPECT_EQ(r.devices(), L"SP");
    EXPECT_EQ(r.resolution(0), (skinner::Resolution{240, 320}));
    EXPECT_EQ(r.resolution(1), (skinner::Resolution{176, 220}));
    // Reading past the two declared rows gives 0 0, which marks the end of the table.
    EXPECT_EQ(r.resolution(2), (skinner::Resolution{0, 0}));
    EXPECT_EQ(r.picture_names(), (std::vector<std::wstring>{L"bg", L"knob"}));
    EXPECT_EQ(r.font_descriptions(), (std::vector<std::wstring>{L"14", L"10 1 0 1 Courier New"}));
}

TEST(SkinReader, FindsPropertiesByExactCaseSensitiveName) {
    auto bytes = skin_test::compile(kSkin);
    SkinReader r(bytes);
    ASSERT_TRUE(r.validate());
    uint32_t main = r.find_node(r.forms_root(), L"Main");
    // Must stop the test on failure, since every lookup below starts from this offset.
    ASSERT_NE(main, 0u);
    // A prefix sorts first and both are found.
    EXPECT_EQ(r.find_point(main, L"Size"), (platform::Point{240, 320}));
    EXPECT_EQ(r.find_point(main, L"SizeNoButtons"), (platform::Point{240, 294}));
    EXPECT_FALSE(r.find_point(main, L"size"));
    // A shortened name must not match either, although it is a prefix of two stored names.
    EXPECT_FALSE(r.find_point(main, L"Siz"));
    // The same name as another type is a different property.
    EXPECT_FALSE(r.find_int(main, L"Size"));
    EXPECT_EQ(r.entry_count(main, PropertyType::kInteger), 2u);
    EXPECT_EQ(r.find_int(main, L"A"), 1);
    EXPECT_EQ(r.find_int(main, L"B"), -2);
    EXPECT_EQ(r.entry_count(main, PropertyType::kColor), 0u);
    // The colour Normal belongs to the kind, so Main's range of colours is empty and the search in
    // it has to come back with nothing.
    EXPECT_FALSE(r.find_color(main, L"Normal"));

    auto pic = r.find_picture(main, L"Background");
    ASSERT_TRUE(pic);
    // The index counts from 0 in the order of declaration: bg is 0 and knob is 1.
    EXPECT_EQ(pic->picture_index, 1);
    EXPECT_EQ(pic->left, 2);
    EXPECT_EQ(pic->inner_left, 4);
    EXPECT_EQ(pic->inner_bottom, 8);
    EXPECT_EQ(pic->bottom, 10);
    EXPECT_EQ(pic->stretch, 1);

    uint32_t kind = r.find_node(r.kinds_root(), L"Auto.Button");
    ASSERT_NE(kind, 0u);
    EXPECT_EQ(r.find_color(kind, L"Normal"), (skinner::Color{1, 2, 3, 4}));
    // A font property holds a position in the font list and not the text; 1 is the Courier New
    // line.
    EXPECT_EQ(r.find_font(kind, L"Normal"), 1u);
    EXPECT_EQ(r.find_node(r.kinds_root(), L"auto.button"), 0u);
}

TEST(SkinReader, CreationListAndControlsTree) {
    auto bytes = skin_test::compile(kSkin);
    SkinReader r(bytes);
    uint32_t main = r.find_node(r.forms_root(), L"Main");
    // Only Play is counted, because Tempo is declared without a kind. The creation list leaves
    // such controls out, while the controls tree searched below holds both.
    ASSERT_EQ(r.control_count(main), 1u);
    EXPECT_EQ(r.creation_entry(main, 0),
              (std::pair<std::wstring, std::wstring>{L"Play", L"Auto.Button"}));
    uint32_t play = r.find_node(r.controls_root(main), L"Play");
    ASSERT_NE(play, 0u);
    EXPECT_EQ(r.find_string(play, L"Text"), L"Play");
    EXPECT_NE(r.find_node(r.controls_root(main), L"Tempo"), 0u);
    EXPECT_EQ(r.find_node(r.controls_root(main), L"Missing"), 0u);
}

// Many nodes and entries: every one is reachable through the trees and the binary search.
TEST(SkinReader, FindsEveryNodeAndEntryOfALargeSkin) {
    std::string src = "skin \"x\"\nform F {\n";
    // 7 and 57 have no common factor, so i * 7 % 57 produces each number from 0 to 56 once but out
    // of order; i = 9, for example, gives P6 = 9. The binary search then works only if the entries
    // were sorted by name.
    for (int i = 0; i < 57; ++i)
        src += "    int P" + std::to_string(i * 7 % 57) + " = " + std::to_string(i) + "\n";
    for (int i = 0; i < 41; ++i)
        src += "    control C" + std::to_string(i) + " {}\n";
    src += "}\n";
    for (int i = 0; i < 33; ++i)
        src += "form G" + std::to_string(i) + " {}\n";
    auto bytes = skin_test::compile(src);
    SkinReader r(bytes);
    ASSERT_TRUE(r.validate());
    uint32_t f = r.find_node(r.forms_root(), L"F");
    ASSERT_NE(f, 0u);
    for (int i = 0; i < 57; ++i) {
        // The same formula turns the value back into the name it was stored under.
        int name = i * 7 % 57;
        EXPECT_EQ(r.find_int(f, L"P" + std::to_wstring(name)), i) << name;
    }
    for (int i = 0; i < 41; ++i)
        EXPECT_NE(r.find_node(r.controls_root(f), L"C" + std::to_wstring(i)), 0u) << i;
    for (int i = 0; i < 33; ++i)
        EXPECT_NE(r.find_node(r.forms_root(), L"G" + std::to_wstring(i)), 0u) << i;
    int visited = 0;
    r.walk_preorder(r.forms_root(), [&](uint32_t) { ++visited; });
    // The form F and the 33 G forms make 34 nodes, so a lower count means a lost branch and a
    // higher one a node visited twice.
    EXPECT_EQ(visited, 34);
}

// Names outside the basic plane sort by their UTF-16 units, so U+10000 (D800 DC00) comes before
// U+E000; a reader comparing code points would miss one of them.
TEST(SkinReader, ComparesNamesByUtf16Units) {
    // The doubled backslashes leave the escapes for the skin compiler to resolve. By units the
    // stored order is U+10000, U+E000, U+FFFF.
    auto bytes = skin_test::compile(
        "skin \"x\"\nform F {\n    int \"\\u{E000}\" = 1\n    int \"\\u{10000}\" = 2\n"
        "    int \"\\u{FFFF}\" = 3\n}\n");
    SkinReader r(bytes);
    ASSERT_TRUE(r.validate());
    uint32_t f = r.find_node(r.forms_root(), L"F");
    EXPECT_EQ(r.find_int(f, std::wstring(1, wchar_t(0xE000))), 1);
    // The name is a single wide character here, since wchar_t has 32 bits on this platform, and
    // the reader has to compare it as the two units D800 DC00.
    EXPECT_EQ(r.find_int(f, std::wstring(1, wchar_t(0x10000))), 2);
    EXPECT_EQ(r.find_int(f, std::wstring(1, wchar_t(0xFFFF))), 3);
    EXPECT_LT(skinner::compare_skin_names(u"Size", u"SizeNoButtons"), 0);
    EXPECT_GT(skinner::compare_skin_names(u"b", u"a"), 0);
    // Capital letters come before all small ones, because units are compared as numbers without
    // regard to case or language.
    EXPECT_LT(skinner::compare_skin_names(u"Z", u"a"), 0);
}

TEST(SkinReader, ABareHeaderWithoutFormsIsValid) {
    auto bytes = skin_test::compile("skin \"x\"\n");
    bytes.resize(kHeaderSize);  // the empty string list lies at the end; drop nothing else
    // The resize cut the list off, so its offset is cleared as well. With no pictures and no fonts
    // to name, 0 is accepted.
    put32(bytes, kStringListOffset, 0);
    SkinReader r(bytes);
    EXPECT_TRUE(r.validate());
    EXPECT_EQ(r.forms_root(), 0u);
    // Searching from root 0 finds nothing, so callers can pass a root on without testing it first.
    EXPECT_EQ(r.find_node(r.forms_root(), L"Main"), 0u);
}

// Each damage makes the file invalid; none may make the reader read outside the data.
TEST(SkinReader, DamagedFilesAreInvalid) {
    // Stays unchanged, because the offsets below and the values read through gr inside the lambdas
    // are valid for these bytes only.
    const auto good = skin_test::compile(kSkin);
    SkinReader gr(good);
    uint32_t main = gr.find_node(gr.forms_root(), L"Main");
    uint32_t play = gr.find_node(gr.controls_root(main), L"Play");
    uint32_t kind = gr.kinds_root();
    uint32_t pic_entry = gr.entry_at(main, PropertyType::kPicture, 0);
    uint32_t font_entry = gr.entry_at(kind, PropertyType::kFont, 0);
    uint32_t string_entry = gr.entry_at(play, PropertyType::kString, 0);
    uint32_t controls = gr.controls_root(main);
    // A tree of two nodes has one child, and which side it is on depends on how the compiler
    // balanced it, so both are tried.
    uint32_t controls_child = gr.left(controls) != 0 ? gr.left(controls) : gr.right(controls);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // A node starts with two 4-byte child links and the offset of its name at +8. From +12 on
    // follow pairs of begin and end offsets, one pair for each property type. That is why writing
    // to play or main + 4 bends the tree, while main + 16 moves the end of the first range.
    const Case cases[] = {
        {"539 bytes", [](auto& d) { d.resize(539); }},
        {"name without a 0 in 32 units",
         [](auto& d) {
             // Fills all 32 units so that no terminator is left; stopping one short would leave a
             // legal name of 31 characters.
             for (size_t i = 0; i < 32; ++i)
                 put16(d, kNameOffset + 2 * i, 'a');
         }},
        {"non-zero unit after the name's terminator",
         [](auto& d) { put16(d, kNameOffset + 62, 'a'); }},
        {"non-zero unit after the devices' terminator",
         [](auto& d) { put16(d, kDevicesOffset + 40, 'S'); }},
        {"wrong magic", [](auto& d) { put16(d, 6, 0x043E); }},
        {"forms root beyond the data",
         [](auto& d) { put32(d, kFormsRootOffset, static_cast<uint32_t>(d.size())); }},
        {"kinds root inside the header's last bytes",
         [](auto& d) { put32(d, kKindsRootOffset, static_cast<uint32_t>(d.size() - 10)); }},
        {"picture count larger than the list",
         [](auto& d) { put32(d, kPictureCountOffset, 1000000); }},
        {"string list beyond the data",
         [&](auto& d) { put32(d, kStringListOffset, static_cast<uint32_t>(d.size() + 2)); }},
        {"node name offset beyond the data", [&](auto& d) { put32(d, main + 8, 0xFFFFFFF0u); }},
        {"array end beyond the data",
         [&](auto& d) { put32(d, main + 16, static_cast<uint32_t>(d.size() + 8)); }},
        {"array end before its begin",
         [&](auto& d) { put32(d, main + 16, gr.u32(main + 12) - 8); }},
        {"property name offset at an unterminated string",
         [&](auto& d) {
             // Points the name at the last unit of the file and overwrites that unit with a
             // letter, so the string begins inside the data but reaches the end without a
             // terminator. Name offsets have 16 bits, so this works only while the compiled skin
             // stays below 64 KB.
             put16(d, pic_entry, static_cast<uint16_t>(d.size() - 2));
             put16(d, d.size() - 2, 'x');
         }},
        {"string value beyond the data", [&](auto& d) { put16(d, string_entry + 2, 0xFFFF); }},
        {"picture index beyond the list", [&](auto& d) { d[pic_entry + 18] = 2; }},
        {"font index beyond the list", [&](auto& d) { put32(d, font_entry + 4, 2); }},
        {"a tree that loops", [&](auto& d) { put32(d, play, play); }},
        {"a loop of two nodes", [&](auto& d) { put32(d, controls_child, controls); }},
        {"a node in two places", [&](auto& d) { put32(d, main + 4, main); }},
        {"a creation list running past the data",
         [&](auto& d) { put32(d, main + kControlCountOffset, 0x40000000); }},
        {"a creation entry at a bad string",
         [&](auto& d) { put16(d, main + kCreationListOffset, 0xFFFF); }},
    };
    // If the intact bytes were already invalid, every case below would pass without proving
    // anything.
    ASSERT_TRUE(gr.validate());
    for (const Case& c : cases) {
        // Each case gets its own copy, so one kind of damage cannot hide behind another.
        auto bytes = good;
        c.damage(bytes);
        SkinReader r(bytes);
        EXPECT_FALSE(r.validate()) << c.what;
        // Lookups on damaged data stay inside it (the sanitizers watch this).
        uint32_t f = r.find_node(r.forms_root(), L"Main");
        // The results are ignored on purpose: the node offset may be 0 or lead to a damaged node,
        // and what counts is that the call returns.
        r.find_picture(f, L"Background");
        // Several cases contain loops, so this also shows that the walk ends on its own.
        r.walk_preorder(r.forms_root(), [](uint32_t) {});
    }
}

// Layouts the format allows that a strict check could take for damage.
TEST(SkinReader, UnusualButWellFormedFilesAreValid) {
    // The extra form brings a second controls tree, whose root offset can be redirected into
    // Main's tree.
    const auto good =
        skin_test::compile(std::string(kSkin) + "form Other {\n    control Solo {}\n}\n");
    SkinReader gr(good);
    const uint32_t main = gr.find_node(gr.forms_root(), L"Main");
    const uint32_t other = gr.find_node(gr.forms_root(), L"Other");
    const uint32_t play = gr.find_node(gr.controls_root(main), L"Play");
    const uint32_t controls = gr.controls_root(main);
    const uint32_t controls_child = gr.left(controls) != 0 ? gr.left(controls) : gr.right(controls);
    // The end offset of a node's range of one type.
    auto end_of = [&](uint32_t node, PropertyType type) {
        // The range pairs begin at node + 12 and take 8 bytes each, with the end in the second
        // half, hence 16 + 8 * type; type 1, for example, ends at node + 24.
        return node + 16 + 8 * static_cast<uint32_t>(type);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool valid;
        const wchar_t* other_control = L"Solo";  // a control the form Other then finds
    };
    const Case cases[] = {
        {"two forms sharing one controls tree",
         [&](auto& d) { put32(d, other + kControlsRootOffset, controls); }, true, L"Play"},
        {"a form whose controls tree is part of another form's",
         [&](auto& d) { put32(d, other + kControlsRootOffset, play); }, true, L"Play"},
        {"integers with a spare tail of 7 bytes",
         [&](auto& d) {
             // The tail is one byte short of another 8-byte entry. The two integers take 16 bytes,
             // and 23 / 8 still rounds down to 2 entries. The picture and string cases do the same
             // with 19 of 20 and 3 of 4 bytes.
             put32(d, end_of(main, PropertyType::kInteger),
                   gr.u32(end_of(main, PropertyType::kInteger)) + 7);
         },
         true},
        {"pictures with a spare tail of 19 bytes",
         [&](auto& d) {
             put32(d, end_of(main, PropertyType::kPicture),
                   gr.u32(end_of(main, PropertyType::kPicture)) + 19);
         },
         true},
        {"strings with a spare tail of 3 bytes",
         [&](auto& d) {
             put32(d, end_of(play, PropertyType::kString),
                   gr.u32(end_of(play, PropertyType::kString)) + 3);
         },
         true},
        // Sharing is no licence for loops, nor for ranges that leave the file.
        {"a loop in a controls tree two forms share",
         [&](auto& d) {
             // Both changes are needed: the first makes the forms share the tree and the second
             // links its child back to its root.
             put32(d, other + kControlsRootOffset, controls);
             put32(d, controls_child, controls);
         },
         false},
        {"a spare tail past the end of the file",
         [&](auto& d) {
             put32(d, end_of(main, PropertyType::kInteger), static_cast<uint32_t>(d.size() + 3));
         },
         false},
    };
    ASSERT_TRUE(gr.validate());
    for (const Case& c : cases) {
        auto bytes = good;
        c.change(bytes);
        SkinReader r(bytes);
        EXPECT_EQ(r.validate(), c.valid) << c.what;
        // The lookups below expect intact contents, which only the valid layouts have.
        if (!c.valid)
            continue;
        // Every property and control is still found where it was.
        const uint32_t f = r.find_node(r.forms_root(), L"Main");
        EXPECT_EQ(r.entry_count(f, PropertyType::kInteger), 2u) << c.what;
        EXPECT_EQ(r.find_int(f, L"A"), 1) << c.what;
        EXPECT_EQ(r.find_int(f, L"B"), -2) << c.what;
        EXPECT_TRUE(r.find_picture(f, L"Background")) << c.what;
        const uint32_t p = r.find_node(r.controls_root(f), L"Play");
        EXPECT_EQ(r.find_string(p, L"Text"), L"Play") << c.what;
        const uint32_t o = r.find_node(r.forms_root(), L"Other");
        // After a redirected root, Other finds Play in Main's tree; in the remaining cases it
        // still finds its own Solo.
        EXPECT_NE(r.find_node(r.controls_root(o), c.other_control), 0u) << c.what;
    }
}

TEST(SkinReader, FontDescriptionsParseLeniently) {
    struct Case {
        const wchar_t* text;
        skinner::FontFields want;
    };
    // Fields are read from left to right, and the first one that is not a number ends the parsing,
    // with the rest keeping their defaults. So "12 1 x 1 Arial" loses its face, and "11px 1" keeps
    // 11 but not the flag. Any non-zero number sets a flag. "abc" gives size 0 while "  abc" keeps
    // 12. With all four numbers present the face is taken even when empty, including its inner and
    // trailing spaces.
    const Case cases[] = {
        {L"", {12, false, false, false, L"Tahoma"}},
        {L"14", {14, false, false, false, L"Tahoma"}},
        {L"10 1 0 1 Courier New", {10, true, false, true, L"Courier New"}},
        {L"  9\t0 7 0   Arial  Narrow ", {9, false, true, false, L"Arial  Narrow "}},
        {L"12 1 1 1", {12, true, true, true, L""}},
        {L"12 1 x 1 Arial", {12, true, false, false, L"Tahoma"}},
        {L"+8 -1", {8, true, false, false, L"Tahoma"}},
        {L"abc", {0, false, false, false, L"Tahoma"}},
        {L"-x 1", {0, false, false, false, L"Tahoma"}},
        {L"  abc", {12, false, false, false, L"Tahoma"}},
        {L"11px 1", {11, false, false, false, L"Tahoma"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skinner::parse_font_description(c.text), c.want)
            << std::string(c.text, c.text + wcslen(c.text));
    }
}

TEST(SkinReader, DeviceLetters) {
    struct Case {
        const wchar_t* devices;
        bool smartphone, pocket_pc;
    };
    // An empty string admits both kinds of device. Otherwise the letter may stand anywhere, as in
    // xSx, but its case counts: a small s admits neither.
    const Case cases[] = {{L"", true, true},   {L"SP", true, true},   {L"P", false, true},
                          {L"S", true, false}, {L"xSx", true, false}, {L"s", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(skinner::devices_admit(c.devices, true), c.smartphone)
            << testing::PrintToString(std::wstring(c.devices));
        EXPECT_EQ(skinner::devices_admit(c.devices, false), c.pocket_pc)
            << testing::PrintToString(std::wstring(c.devices));
    }
}

}  // namespace
