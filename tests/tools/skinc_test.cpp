/*
 * Skin source text is compiled to bytes in memory, the bytes are read back, and both the values
 * and the error messages are checked. The in-memory tests go through compile(), which returns
 * success, bytes and error together, and some turn bytes back into source with dump(). A second
 * group runs the built command-line program in a folder of its own and judges it by exit status,
 * output files and captured error text. Both groups use kRich, so an edit to that source affects
 * tests of either kind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "skin/skin_reader.h"
#include "tools/skinc/skin_source.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one compile: the tests read bytes after ok is true and error after it is false.
struct Compiled {
    bool ok = false;
    std::vector<uint8_t> bytes;
    skinc::Error error;
};

// Parses and then compiles. The && keeps compile_skin away from a skin that did not parse, and
// both steps report into the same error, so it holds the message of whichever failed. "s.skinsrc"
// is only the name that errors carry; no such file is written here.
Compiled compile(const std::string& source) {
    Compiled c;
    skinc::Skin skin;
    c.ok = skinc::parse_source(source, "s.skinsrc", skin, c.error) &&
           skinc::compile_skin(skin, c.bytes, c.error);
    return c;
}

// Turns compiled bytes back into source text. The read is checked with EXPECT because ASSERT needs
// a void function, so after a failed read the text of whatever skin holds is still returned.
std::string dump(const std::vector<uint8_t>& bytes) {
    skinc::Skin skin;
    std::string error;
    EXPECT_TRUE(skinc::read_skin(bytes, skin, error)) << error;
    return skinc::format_source(skin);
}

// Reads a whole file in binary, so two outputs can be compared byte for byte. A file that cannot
// be opened gives an empty string, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The example of the format's documentation, as printed there (indented by four).
std::string documented_example() {
    // Both headings must stay in the document, in this order: without the first, substr throws;
    // without the second, the slice runs to the end of the text.
    std::string doc = read_text(fs::path(METRONOME_SOURCE_DIR) / "docs/skins.md");
    size_t start = doc.find("## A complete small example");
    size_t end = doc.find("## Building skins");
    std::istringstream lines(doc.substr(start, end - start));
    std::string line, out;
    while (std::getline(lines, line)) {
        // rfind with position 0 is a "starts with" test. Prose and empty lines are dropped, and
        // only four spaces are cut, so a line indented by eight keeps four.
        if (line.rfind("    ", 0) == 0)
            out += line.substr(4) + "\n";
    }
    return out;
}

// A raw string, so the backslash escapes reach the skin parser instead of the C++ compiler.
// ValuesLandInTheFileAsWritten counts on the order of the declarations: the third resolution,
// picture 2 as the second bg and font 1 as the second Tahoma line.
const char* kRich = R"(# every kind of statement and value
skin "Metronome_1.0"
devices "P"
resolution 240 320
resolution 0 0
resolution 480 640 7
picture bg
picture "two words"
picture bg
font "10 1 0 0 Tahoma"
font "10 1 0 0 Tahoma"

kind "Auto.Button" {
    int Big = 0xFFFFFFFF
    int Small = -2147483648
    point Corner = -32768 32767
    string Text = "quote \" backslash \\ tab \t line \n \u{1F3B5} \u{D800} é"
    color Normal = 255 0 127
    color Shade = 1 2 3 4
    picture Face = bg 0 0 65535 65535
    picture Other = @2 1 2 3 4 inner 2 3 3 4 stretch
    picture Spaced = "two words" 0 0 1 1
    font Normal = "10 1 0 0 Tahoma"
    font Copy = @1
    font New = "8"
}

form "Main: landscape" {
    point Size = 320 240
    control Zed : Auto.Panel {}
    control "with space" {
        int X = 1
    }
    control Alpha : "my kind" {
        string Text = ""
    }
}

form Empty {}
)";

// Source becomes bytes, bytes become text, and that text must give the same bytes and then the
// same text again. The dump is not compared with the original source, which may be laid out
// differently.
TEST(Skinc, DocumentedExampleAndEveryConstructSurviveADump) {
    for (const std::string& source : {documented_example(), std::string(kRich)}) {
        Compiled first = compile(source);
        ASSERT_TRUE(first.ok) << first.error.text();
        ASSERT_TRUE(skinner::SkinReader(first.bytes).validate());
        std::string text = dump(first.bytes);
        Compiled second = compile(text);
        ASSERT_TRUE(second.ok) << second.error.text() << "\n" << text;
        EXPECT_EQ(first.bytes, second.bytes) << text;
        EXPECT_EQ(dump(second.bytes), text);
    }
}

TEST(Skinc, ValuesLandInTheFileAsWritten) {
    Compiled c = compile(kRich);
    ASSERT_TRUE(c.ok) << c.error.text();
    skinner::SkinReader r(c.bytes);
    EXPECT_EQ(r.resolution(2), (skinner::Resolution{480, 640}));
    // The third number of a resolution line is read from the raw table: entry 2 of 12 bytes each,
    // field at byte 8, so 32 bytes past the start of the table.
    EXPECT_EQ(r.u32(skinner::skin_layout::kResolutionsOffset + 2 * 12 + 8), 7u);
    // Declared pictures and fonts keep their places, duplicates included; "8" is appended.
    EXPECT_EQ(r.picture_names(), (std::vector<std::wstring>{L"bg", L"two words", L"bg"}));
    EXPECT_EQ(r.font_descriptions(),
              (std::vector<std::wstring>{L"10 1 0 0 Tahoma", L"10 1 0 0 Tahoma", L"8"}));
    uint32_t k = r.find_node(r.kinds_root(), L"Auto.Button");
    ASSERT_NE(k, 0u);
    // 0xFFFFFFFF in the source is kept as 32 bits, which read as a signed number are -1.
    EXPECT_EQ(r.find_int(k, L"Big"), -1);
    EXPECT_EQ(r.find_int(k, L"Small"), INT32_MIN);
    EXPECT_EQ(r.find_point(k, L"Corner"), (platform::Point{-32768, 32767}));
    std::wstring text = L"quote \" backslash \\ tab \t line \n ";
    text += wchar_t(0x1F3B5);
    text += L' ';
    text += wchar_t(0xD800);
    text += L" \u00e9";
    EXPECT_EQ(r.find_string(k, L"Text"), text);
    EXPECT_EQ(r.find_color(k, L"Shade"), (skinner::Color{1, 2, 3, 4}));
    EXPECT_EQ(r.find_picture(k, L"Face")->right, 65535);
    // "@2" picks a picture by index, here the second bg. The numbers after "inner" are 2 3 3 4, so
    // inner_left is the first of them and inner_bottom the last.
    auto other = r.find_picture(k, L"Other");
    EXPECT_EQ(other->picture_index, 2);
    EXPECT_EQ(other->inner_left, 2);
    EXPECT_EQ(other->inner_bottom, 4);
    EXPECT_EQ(other->stretch, 1);
    // Without "inner" the whole picture is the centre.
    auto face = r.find_picture(k, L"Face");
    EXPECT_EQ(face->inner_right, 65535);
    EXPECT_EQ(face->stretch, 0);
    EXPECT_EQ(r.find_picture(k, L"Spaced")->picture_index, 1);
    // A font given by its text resolves to the first match, 0, though entry 1 has the same text;
    // "@1" is the way to reach the duplicate.
    EXPECT_EQ(r.find_font(k, L"Normal"), 0u);
    EXPECT_EQ(r.find_font(k, L"Copy"), 1u);
    EXPECT_EQ(r.find_font(k, L"New"), 2u);
    // find_node returns 0 when there is no such node, so the test stops here before using the
    // result as a position.
    uint32_t main = r.find_node(r.forms_root(), L"Main: landscape");
    ASSERT_NE(main, 0u);
    // Creation order is the order of the lines, not of the names.
    ASSERT_EQ(r.control_count(main), 2u);
    EXPECT_EQ(r.creation_entry(main, 0).first, L"Zed");
    EXPECT_EQ(r.creation_entry(main, 1),
              (std::pair<std::wstring, std::wstring>{L"Alpha", L"my kind"}));
    // This control has no kind. It is therefore left out of the creation list, which counts 2 and
    // not 3, but its node and properties are in the file.
    EXPECT_NE(r.find_node(r.controls_root(main), L"with space"), 0u);
    EXPECT_EQ(r.find_string(r.find_node(r.controls_root(main), L"Alpha"), L"Text"), L"");
}

// Each row is a source with one fault, the line expected in the error and a part of the message.
TEST(Skinc, SourceFaultsNameTheirLine) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"skin \"x\"\nbogus 1\n", 2, "unknown statement \"bogus\""},
        {"form A {\n  int X = 1\n  int X = 2\n}\n", 3, "int \"X\" given twice (first on line 2)"},
        {"form A {\n  int X = 1\n  point X = 1 2\n}\nform A {}\n", 5, "duplicate form \"A\""},
        {"form A {\n  control B {}\n  control B {}\n}\n", 3, "duplicate control \"B\""},
        {"form A {\n  int X = 1\n", 3, "block opened on line 1 is not closed"},
        {"}\n", 1, "\"}\" without an open block"},
        {"form A {\n  point P = 1 40000\n}\n", 2, "number out of range -32768..32767: 40000"},
        {"form A {\n  int P = 12ab\n}\n", 2, "expected a number, found \"12ab\""},
        {"form A {\n  color C = 1 2 256\n}\n", 2, "number out of range 0..255: 256"},
        {"form A {\n  string S = bare\n}\n", 2, "a string value must be quoted"},
        {"form A {\n  string S = \"open\n}\n", 2, "missing closing quote"},
        {"form A {\n  string S = \"\\q\"\n}\n", 2, "unknown escape \\q"},
        {"form A {\n  picture P = bg 0 0 1\n}\n", 2, "expected: picture NAME = PICTURE"},
        {"form A {\n  picture P = bg 0 0 1 1 sideways\n}\n", 2, "unexpected \"sideways\""},
        {"form A {\n  picture P = @0 0 0 1 1\n}\n", 2, "picture @0 is not declared"},
        {"font \"a\"\nform A {\n  font F = @1\n}\n", 3, "font @1 is not declared"},
        {"skin \"12345678901234567890123456789012\"\n", 1, "the skin name is longer than 31 units"},
        {"skin \"a\"\nskin \"b\"\n", 2, "skin name given twice"},
        {"control A {}\n", 1, "unknown statement \"control\""},
        {"kind K {\n  control A {}\n}\n", 2, "controls belong inside a form"},
        {"form A\n", 1, "expected: form NAME {"},
        {"form A {\n  int = 3\n}\n", 2, "expected: int NAME = VALUE"},
        {"form A {\n  int \"\" = 3\n}\n", 2, "a name may not be empty"},
        {"form A {\n  int X = \"\\u{0}\"\n}\n", 2, "bad code point"},
        {"form A {\n  string X = \"\xff\"\n}\n", 2, "text is not UTF-8"},
    };
    // EXPECT lets the remaining rows run after a failure, and the printed source tells which row
    // it was.
    for (const Case& c : cases) {
        Compiled r = compile(c.source);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_EQ(r.error.line, c.line) << c.source << r.error.text();
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.text();
        EXPECT_EQ(r.error.file, "s.skinsrc");
    }
    std::string many = "skin \"x\"\n";
    for (int i = 0; i < 33; ++i)
        many += "resolution 1 1\n";
    Compiled r = compile(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.line, 34);
}

TEST(Skinc, MoreThan256PicturesCannotBeUsed) {
    std::string src;
    for (int i = 0; i < 257; ++i)
        src += "picture p" + std::to_string(i) + "\n";
    Compiled ok = compile(src + "form A {\n  picture P = p255 0 0 1 1\n}\n");
    EXPECT_TRUE(ok.ok) << ok.error.text();
    Compiled bad = compile(src + "form A {\n  picture P = p256 0 0 1 1\n}\n");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.line, 259);
}

// Property names and string values need 16-bit offsets; node names do not.
TEST(Skinc, ShortOffsetsStayWithinTheFirst64KiB) {
    // The control names make the file larger than 64 KiB, while the property strings stay few:
    // "Text" and the ten values t0 to t9. The last control, 1499, must read back as t9, since 1499
    // % 10 is 9.
    std::string long_names = "form F {\n";
    for (int i = 0; i < 1500; ++i) {
        long_names += "  control Control_with_a_long_descriptive_name_" + std::to_string(i) +
                      " {\n    string Text = \"t" + std::to_string(i % 10) + "\"\n  }\n";
    }
    long_names += "}\n";
    Compiled big = compile(long_names);
    ASSERT_TRUE(big.ok) << big.error.text();
    EXPECT_GT(big.bytes.size(), 65536u);
    skinner::SkinReader r(big.bytes);
    ASSERT_TRUE(r.validate());
    uint32_t f = r.find_node(r.forms_root(), L"F");
    uint32_t c = r.find_node(r.controls_root(f), L"Control_with_a_long_descriptive_name_1499");
    EXPECT_EQ(r.find_string(c, L"Text"), L"t9");

    // The number at the end makes all 400 values different, so none could share storage with
    // another. Together they hold over 40,000 characters of property text, more than the offsets
    // can reach.
    std::string too_much = "form F {\n";
    for (int i = 0; i < 400; ++i) {
        too_much += "  string S" + std::to_string(i) + " = \"" + std::string(100, 'x') +
                    std::to_string(i) + "\"\n";
    }
    too_much += "}\n";
    Compiled over = compile(too_much);
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.error.message.find("first 65536 bytes"), std::string::npos)
        << over.error.message;
}

// Runs the real program through the shell. The tests talk to it only by files in dir_ and by its
// exit status.
class SkincProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this suite side by side.
        dir_ = fs::path(METRONOME_TEST_TMP) / "skinc_program" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files of an earlier run must go first, or a leftover output could satisfy or spoil the
        // checks on whether a file exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Returns the exit status, or -1 if the program did not end by exiting. The arguments go to
    // the shell unquoted, so a path with a space would split. err.txt is overwritten by each run
    // and has to be read before the next one.
    int run(const std::string& args, const std::string& out = "out.txt") {
        std::string cmd = std::string(METRONOME_BIN_DIR) + "/skinc " + args + " >" +
                          (dir_ / out).string() + " 2>" + (dir_ / "err.txt").string();
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the program is started.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    fs::path dir_;
};

TEST_F(SkincProgram, CompilesDumpsAndRefusesBadInput) {
    write("a.skinsrc", kRich);
    std::string d = dir_.string();
    ASSERT_EQ(run(d + "/a.skinsrc -o " + d + "/a.skin"), 0) << read_text(dir_ / "err.txt");
    // The dump is caught from standard output as a.dump and becomes the source of the next
    // compile, so both skins must be equal byte for byte.
    ASSERT_EQ(run("--dump " + d + "/a.skin", "a.dump"), 0);
    ASSERT_EQ(run(d + "/a.dump -o " + d + "/b.skin"), 0) << read_text(dir_ / "err.txt");
    EXPECT_EQ(read_text(dir_ / "a.skin"), read_text(dir_ / "b.skin"));

    write("bad.skinsrc", "skin \"x\"\nform A {\n  int = 1\n}\n");
    EXPECT_EQ(run(d + "/bad.skinsrc -o " + d + "/bad.skin"), 1);
    EXPECT_NE(read_text(dir_ / "err.txt").find("bad.skinsrc:3: "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "bad.skin"));

    // Losing only the last byte must already make the file unreadable to --dump.
    std::string skin = read_text(dir_ / "a.skin");
    write("cut.skin", skin.substr(0, skin.size() - 1));
    EXPECT_EQ(run("--dump " + d + "/cut.skin"), 1);
    EXPECT_EQ(run("--dump " + d + "/missing.skin"), 1);
    // A call without arguments gives 2, apart from the 1 for input that cannot be used.
    EXPECT_EQ(run(""), 2);
}

// A kind that looks like the toolkit's own but is none of them makes no control: the compiler
// says so at the control's line and still compiles. The toolkit's kinds, and the program's own
// kinds, pass without a word.
TEST_F(SkincProgram, WarnsAboutAnAutoKindTheToolkitDoesNotMake) {
    write("k.skinsrc",
          "skin \"x\"\nform A {\n"
          "    control a : Auto.Beat {}\n"
          "    control b : Auto.beat {}\n"
          "    control c : Auto.Panel {}\n"
          "    control d : CyclicCombo {}\n"
          "    control e : Auto.Slider {\n        int X = 1\n    }\n}\n");
    const std::string d = dir_.string();
    ASSERT_EQ(run(d + "/k.skinsrc -o " + d + "/k.skin"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "k.skin"));
    const std::string said = read_text(dir_ / "err.txt");
    EXPECT_NE(said.find("k.skinsrc:4: warning: no control is made for the kind \"Auto.beat\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("k.skinsrc:7: warning: no control is made for the kind \"Auto.Slider\""),
              std::string::npos)
        << said;
    // One line for each of the two warnings, so the other three controls caused no output.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

}  // namespace
