/*
 * Runs the skin properties facade end to end. Skin source is compiled into the test's own folder,
 * loaded for a given screen and work area, and read back through the typed getters. Each load()
 * installs a new implementation in props_, so a reference to the implementation is taken again
 * after every load. Absent properties give the caller's default, whereas absent nodes and invalid
 * skins end the process; those lookups sit in EXPECT_EXIT, which runs them in a child process and
 * leaves the test's own props_ intact. The last test starts a second copy of the program to
 * examine the log.
 */
#include "skin/properties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/fatal_error.h"
#include "runtime/file.h"
#include "runtime/log.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "skin/cursor.h"
#include "skin/font.h"
#include "tests/skin/skin_fixture.h"

namespace {

using platform::Point;
using platform::Size;
using skin_test::literal;
using skinner::Color;
using skinner::Picture;

// The test skin: every property type, two forms for two screens, a kind, the pictures written
// by ImageMagick.
const char* kSkin = R"(
skin "Metronome_1.0"
resolution 240 320
picture play
picture knob
picture glow
font "12 1 0 0 Tahoma"

kind Auto.Button {
    color Normal = 10 20 30 40
    int Gap = 3
}

form Main {
    point Size = 240 266
    int Columns = 4
    picture Background = play 0 0 8 4 inner 1 1 7 3 stretch
    control Play : Auto.Button {
        point Position = -3 4
        int Margin = 10
        int Unsupported = 5
        int Exactly = 199901
        string Text = "Play"
        string Other = "Untranslated"
        string Cursor = "HAND"
        string LowerCursor = "hand"
        string BadCursor = "POINTER"
        picture Normal = knob 2 2 10 10 inner 3 3 9 9
        picture Glow = glow 0 0 256 2
        font Normal = "12 1 0 0 Tahoma"
    }
    control Tempo : Auto.Frame {}
}

form MainSmall {
    point Size = 176 180
}
)";

// Compiles the shared skin for each test but does not load it, because every test picks its own
// screen and work area and with them the scale and the fitting form.
class Properties : public skin_test::SkinFixture {
protected:
    // The base SetUp must come first: it empties and recreates dir_, so anything written before it
    // would be deleted.
    void SetUp() override {
        SkinFixture::SetUp();
        // The pictures lie beside the skin and have to be there before a load, since a skin whose
        // picture cannot be loaded is invalid. Only play comes with an _x2 file; knob and glow
        // have none, and the log test depends on that difference.
        pictures({"play.bmp", "play_x2.bmp", "play_1.bmp", "play_8.bmp", "knob.bmp", "knob_1.bmp",
                  "glow.bmp", "glow_8.bmp"});
        path_ = skin("Test.skin", kSkin);
    }
    std::wstring path_;
};

// The screen equals the skin's one resolution row, so the scale is 1 and scaled and unscaled
// getters agree.
TEST_F(Properties, ReadBackTypedAtScaleOne) {
    auto& impl = load(path_, {240, 320}, {240, 266});
    ASSERT_TRUE(impl.is_valid());
    EXPECT_EQ(impl.get_scale(), 1);
    EXPECT_EQ(get_point(props_, L"Main", L"Play", L"Position", {}), (Point{-3, 4}));
    EXPECT_EQ(get_int_scaled(props_, L"Main", L"Play", L"Margin", 0), 10);
    EXPECT_EQ(get_int(props_, L"Main", L"Play", L"Margin", 0), 10);
    EXPECT_EQ(get_string(props_, L"Main", L"Play", L"Text", L""), L"Play");
    // An empty form name switches the lookup to the kinds, and the second name is then a kind
    // instead of a control.
    EXPECT_EQ(get_color(props_, L"", L"Auto.Button", L"Normal", {}), (Color{10, 20, 30, 40}));
    EXPECT_EQ(get_form_int(props_, L"Main", L"Columns", 0), 4);
    EXPECT_EQ(get_form_point(props_, L"Main", L"Size", {}), (Point{240, 266}));
    // Absent properties give the default, of every type.
    EXPECT_EQ(get_point(props_, L"Main", L"Play", L"position", {7, 8}), (Point{7, 8}));
    EXPECT_EQ(get_int(props_, L"Main", L"Play", L"Missing", 42), 42);
    EXPECT_EQ(get_string(props_, L"Main", L"Play", L"Missing", L"dflt"), L"dflt");
    // Play is of kind Auto.Button, which does define the colour Normal, yet the default comes
    // back: a getter reads the named node only and does not fall back to the control's kind. Code
    // that wants the kind's value has to ask for it with an empty form name.
    EXPECT_EQ(get_color(props_, L"Main", L"Play", L"Normal", {1, 1, 1, 1}), (Color{1, 1, 1, 1}));
    EXPECT_EQ(get_form_int(props_, L"Main", L"Missing", -1), -1);
    // Tempo exists but has no properties. The control must exist for a default to be returned at
    // all; an unknown control name is fatal.
    EXPECT_FALSE(get_picture(props_, L"Main", L"Tempo", L"Normal", Picture()).bitmap());
    EXPECT_TRUE(get_font(props_, L"Main", L"Tempo", L"Normal", skinner::Font()).is_empty());
    // An empty form and kind name reads nothing and is no error.
    EXPECT_EQ(get_int(props_, L"", L"", L"Gap", 9), 9);
    // The kind does hold Gap = 3, so the 9 above came from the two empty names and not from a
    // missing property.
    EXPECT_EQ(get_int(props_, L"", L"Auto.Button", L"Gap", 9), 3);

    // The creation list keeps source order, Play at 0 and Tempo at 1. Index 2 equals the count and
    // yields a pair of empty strings instead of an error.
    EXPECT_EQ(impl.get_control_count(L"Main"), 2u);
    EXPECT_EQ(impl.get_creation_entry(L"Main", 0),
              (std::pair<std::wstring, std::wstring>{L"Play", L"Auto.Button"}));
    // The skin declares no kind Auto.Frame. The entry hands back the name as text, so loading does
    // not require the kind to exist.
    EXPECT_EQ(impl.get_creation_entry(L"Main", 1).second, L"Auto.Frame");
    EXPECT_EQ(impl.get_creation_entry(L"Main", 2), (std::pair<std::wstring, std::wstring>{}));
}

// The screen is twice 240 x 320 in both directions, giving scale 2. The work area of 480 x 532 is
// exactly Main's 240 x 266 doubled, so the form still fits.
TEST_F(Properties, GeometryDoublesAtScaleTwoAndDefaultsStay) {
    auto& impl = load(path_, {480, 640}, {480, 532});
    ASSERT_TRUE(impl.is_valid());
    EXPECT_EQ(impl.get_scale(), 2);
    EXPECT_EQ(get_point(props_, L"Main", L"Play", L"Position", {}), (Point{-6, 8}));
    EXPECT_EQ(get_int_scaled(props_, L"Main", L"Play", L"Margin", 0), 20);
    // A default is returned as passed, 10 and not 20, so callers must give defaults already in
    // device pixels.
    EXPECT_EQ(get_int_scaled(props_, L"Main", L"Play", L"Missing", 10), 10);
    EXPECT_EQ(get_point(props_, L"Main", L"Play", L"Missing", {3, 3}), (Point{3, 3}));
    // The unscaled getter reads the same Margin that came back as 20 above. Counts and flags have
    // to go through this getter, or they would grow with the screen.
    EXPECT_EQ(get_int(props_, L"Main", L"Play", L"Margin", 0), 10);
    EXPECT_EQ(get_form_int(props_, L"Main", L"Columns", 0), 4);
    EXPECT_EQ(get_form_point(props_, L"Main", L"Size", {}), (Point{480, 532}));

    // Outer (2,2)-(10,10) at scale 2: a 16 x 16 picture starting at (4, 4).
    Picture knob = get_picture(props_, L"Main", L"Play", L"Normal", Picture());
    ASSERT_TRUE(knob.is_loaded());
    EXPECT_EQ(knob.outer_top_left(), (Point{4, 4}));
    // The inner rectangle 3 3 9 9 is doubled together with the outer one, so the border between
    // them doubles from 1 to 2 pixels: 6 - 4 on the near side and 20 - 18 on the far side.
    EXPECT_EQ(knob.inner_top_left(), (Point{6, 6}));
    EXPECT_EQ(knob.inner_bottom_right(), (Point{18, 18}));
    EXPECT_EQ(knob.outer_bottom_right(), (Point{20, 20}));
    EXPECT_EQ(knob.size(), (Size{16, 16}));
    EXPECT_FALSE(knob.stretch());
    EXPECT_TRUE(get_form_picture(props_, L"Main", L"Background", Picture()).stretch());

    skinner::Font font = get_font(props_, L"Main", L"Play", L"Normal", skinner::Font());
    // This has to stop the test on failure, because the lines below dereference desc().
    ASSERT_FALSE(font.is_empty());
    // The description keeps the size as written and carries the scale in a field of its own, so
    // whoever builds the real font has to combine the two.
    EXPECT_EQ(font.desc()->size, 12);
    EXPECT_EQ(font.desc()->scale, 2);
    EXPECT_TRUE(font.desc()->bold);
    EXPECT_EQ(font.desc()->face, L"Tahoma");
}

TEST_F(Properties, StringsAreTranslatedAndDefaultsAreNot) {
    // A line is a key, a space and the translation. The second key merely begins with
    // "Untranslated", so it would expose prefix matching, and the third would turn a wrongly
    // translated default into "Standard".
    std::wstring lng = write_text("de.lng", "Play Spielen\nUntranslated_not Nein\ndflt Standard\n");
    props_.load_skin_and_language(path_, lng, {240, 320});
    // This replaces only the implementation. The language belongs to the facade and survives, as
    // the path and the translated text below show.
    load(path_, {240, 320}, {240, 266});
    EXPECT_EQ(props_.get_language_path(), lng);
    EXPECT_EQ(get_string(props_, L"Main", L"Play", L"Text", L""), L"Spielen");
    EXPECT_EQ(get_string(props_, L"Main", L"Play", L"Other", L""), L"Untranslated");
    EXPECT_EQ(get_string(props_, L"Main", L"Play", L"Missing", L"dflt"), L"dflt");
    // Cursor names are read untranslated and matched exactly.
    EXPECT_EQ(get_cursor_id(props_, L"Main", L"Play", L"Cursor", skinner::CursorId::None),
              skinner::CursorId::Hand);
    // The value is present but lower case, so the caller's default is returned. Each of these
    // lookups passes a different default, which shows that the result is the one passed in and not
    // a fixed fallback.
    EXPECT_EQ(get_cursor_id(props_, L"Main", L"Play", L"LowerCursor", skinner::CursorId::Wait),
              skinner::CursorId::Wait);
    // An unknown cursor name is treated like an absent property: the default comes back and
    // nothing is reported.
    EXPECT_EQ(get_cursor_id(props_, L"Main", L"Play", L"BadCursor", skinner::CursorId::IBeam),
              skinner::CursorId::IBeam);
    EXPECT_EQ(get_cursor_id(props_, L"Main", L"Play", L"Missing", skinner::CursorId::No),
              skinner::CursorId::No);
}

// The handler is set on the class, not on an object, and receives the facade that changed.
TEST_F(Properties, ReplacingSkinOrLanguageNotifiesAndAFailedLanguageKeepsTheOld) {
    int notified = 0;
    skinner::Properties::set_change_handler([&](skinner::Properties& p) {
        EXPECT_EQ(&p, &props_);
        ++notified;
    });
    std::wstring lng = write_text("fr.lng", "Play Jouer\n");
    // Installing an implementation counts as a change, just as load_skin does further down.
    load(path_, {240, 320}, {240, 266});
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(props_.load_language(lng));
    EXPECT_EQ(notified, 2);
    // A language file that cannot be read leaves the path and the translations as they were and
    // sends no notification, so listeners do not redraw for nothing.
    EXPECT_FALSE(props_.load_language(skin_test::wide(dir_ / "missing.lng")));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(props_.get_language_path(), lng);
    EXPECT_EQ(props_.translate(L"Play", L"x"), L"Jouer");
    // The path is the one already loaded, and the handler still runs: a reload notifies without
    // comparing paths.
    props_.load_skin(path_, {240, 320});
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(props_.get_skin_path(), path_);
    // The handler captures the local counter by reference and must be removed before the test
    // returns, or a later change would call into a dead stack frame.
    skinner::Properties::set_change_handler(nullptr);
}

TEST_F(Properties, UnsupportedCountsAreReportedOnceSet) {
    load(path_, {240, 320}, {240, 266});
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    // Stands in for the message box, so the test can collect the caption and text that would be
    // shown.
    auto box = [&](const std::wstring& caption, const std::wstring& text) {
        boxes.push_back({caption, text});
    };
    // The first pair of names locates the property and the second pair only fills the message. An
    // absent property is not reported.
    EXPECT_FALSE(
        check_unsupported_count(props_, L"Main", L"Play", L"Missing", L"Main", L"Play", box));
    // The value decides and not the mere presence: Exactly holds 199901 and passes silently, while
    // Unsupported holds 5 and is reported below.
    EXPECT_FALSE(
        check_unsupported_count(props_, L"Main", L"Play", L"Exactly", L"Main", L"Play", box));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(
        check_unsupported_count(props_, L"Main", L"Play", L"Unsupported", L"Main", L"Play", box));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, L"Unsupported");
    EXPECT_EQ(boxes[0].second, L"Form {Main}\nControl {Play}\nCount Property {Unsupported}\n");
    // A control read from a kind shows its container's form and no control name.
    EXPECT_FALSE(
        check_unsupported_count(props_, L"", L"Auto.Button", L"Visible", L"Main", L"", box));
}

// Form selection: the widest fitting form whose name begins with the requested one.
TEST_F(Properties, FormSelectionPicksTheWidestFittingForm) {
    struct Case {
        const char* what;
        std::string forms;
        Size screen, work_area;
        bool smartphone;
        const wchar_t* want;
    };
    // A form fits when its Size is within the work area: in the first case a height of 320 exceeds
    // 294, so the 176 x 220 form is taken. With Fullscreen = 1 the same form is measured against
    // the 320 of the screen and wins. Among equally wide forms the height decides, 200 over 100.
    const Case cases[] = {
        {"the exact name is too tall, the longer name fits",
         "form Dlg {\n point Size = 240 320\n}\nform DlgSmall {\n point Size = 176 220\n}\n",
         {240, 320},
         {240, 294},
         true,
         L"DlgSmall"},
        {"full screen lets the taller form fit",
         "form Dlg {\n point Size = 240 320\n int Fullscreen = 1\n}\nform DlgSmall {\n point Size "
         "= 176 220\n}\n",
         {240, 320},
         {240, 294},
         true,
         L"Dlg"},
        {"as wide and taller wins",
         "form DlgA {\n point Size = 240 100\n}\nform DlgB {\n point Size = 240 200\n}\n",
         {240, 320},
         {240, 266},
         true,
         L"DlgB"},
        {"a Pocket PC form is never chosen on a Smartphone",
         "form DlgA {\n point Size = 240 266\n string Devices = \"P\"\n}\nform DlgB {\n point Size "
         "= 200 200\n}\n",
         {240, 320},
         {240, 266},
         true,
         L"DlgB"},
        {"but is on a Pocket PC",
         "form DlgA {\n point Size = 240 266\n string Devices = \"P\"\n}\nform DlgB {\n point Size "
         "= 200 200\n}\n",
         {240, 320},
         {240, 266},
         false,
         L"DlgA"},
        {"names that do not begin with the request are not candidates",
         "form Dl {\n point Size = 10 10\n}\nform XDlg {\n point Size = 10 10\n}\nform Dlg2 {\n "
         "point Size = 20 20\n}\n",
         {240, 320},
         {240, 266},
         true,
         L"Dlg2"},
    };
    for (const Case& c : cases) {
        // The index in the file name comes from the address of c, so c must stay a reference into
        // the array; a copy would make the subtraction meaningless.
        std::wstring path =
            skin(std::string("s") + std::to_string(&c - cases) + ".skin", "skin \"x\"\n" + c.forms);
        auto& impl = load(path, c.screen, c.work_area, c.smartphone);
        uint32_t node = impl.find_form(L"Dlg");
        EXPECT_EQ(impl.reader().node_name(node), c.want) << c.what;
    }
}

// Equal sizes: the form visited last in pre-order (node, left, right) wins. The compiler's
// balanced tree over B, D, F, H, J has F at the root, D (with B) on the left and J (with H) on
// the right: pre-order F D B J H.
TEST_F(Properties, EqualFormsGoToTheLastInPreOrder) {
    std::string src = "skin \"x\"\n";
    // Every name begins with X and every size is the same, so neither the name nor the size can
    // decide and only the visiting order is left.
    for (const char* n : {"XB", "XD", "XF", "XH", "XJ"})
        src += std::string("form ") + n + " {\n point Size = 100 100\n}\n";
    auto& impl = load(skin("e.skin", src), {240, 320}, {240, 266});
    EXPECT_EQ(impl.reader().node_name(impl.find_form(L"X")), L"XH");
    // The list follows the same walk. A "+" marks a form whose name begins with the requested one
    // and adds its size and device verdict.
    EXPECT_EQ(
        impl.forms_list(),
        L"+XF Size=100 100 Devices= good_for_device\n+XD Size=100 100 Devices= good_for_device\n"
        L"+XB Size=100 100 Devices= good_for_device\n+XJ Size=100 100 Devices= good_for_device\n"
        L"+XH Size=100 100 Devices= good_for_device\n");
    // The selection is remembered; another name selects anew.
    EXPECT_EQ(impl.find_form(L"X"), impl.find_form(L"X"));
    EXPECT_EQ(impl.reader().node_name(impl.find_form(L"XD")), L"XD");
    // The list reflects the latest request: after asking for XD the other four forms no longer
    // match, so they appear with "-" and without details.
    EXPECT_EQ(impl.forms_list(),
              L"-XF\n+XD Size=100 100 Devices= good_for_device\n-XB\n-XJ\n-XH\n");
}

TEST_F(Properties, ScaleFollowsTheResolutionTable) {
    struct Case {
        std::string table;
        Size screen;
        int32_t want;
    };
    // The scale is the whole number of times a table row fits the screen in both directions. For
    // 100 100 on 250 x 330 that is 2.5 and 3.3 times, hence 2; 176 220 on 240 x 400 fits only
    // once. With two rows, 240 320 wins with 2 although 120 160 alone gives 4. A leading 0 0 row
    // keeps the row after it from taking effect.
    const Case cases[] = {
        {"resolution 240 320\n", {480, 640}, 2},
        {"resolution 240 320\n", {240, 320}, 1},
        {"resolution 240 320\n", {240, 400}, 1},
        {"resolution 176 220\n", {240, 400}, 1},
        {"resolution 120 160\n", {480, 640}, 4},
        {"resolution 120 160\nresolution 240 320\n",
         {480, 640},
         2},                                                      // an exact fit before the best
        {"resolution 100 100\n", {250, 330}, 2},                  // best fit, not exact
        {"resolution 100 100\n", {0, 0}, 1},                      // unknown screen
        {"resolution 0 0\nresolution 240 320\n", {480, 640}, 1},  // no table: never scaled
        {"", {480, 640}, 1},
    };
    for (const Case& c : cases) {
        std::wstring path =
            skin("r" + std::to_string(&c - cases) + ".skin", "skin \"x\"\n" + c.table);
        // These skins have no forms at all; the scale is settled while loading and needs none.
        EXPECT_EQ(load(path, c.screen, {c.screen.cx, c.screen.cy}).get_scale(), c.want)
            << c.table << c.screen.cx << "x" << c.screen.cy;
    }
}

TEST_F(Properties, ASkinOfExactlyAHeaderLoadsAndHasNoForms) {
    auto bytes = skin_test::compile("skin \"x\"\n");
    // Cuts away whatever the compiler put after the header, leaving the shortest file that still
    // loads.
    bytes.resize(skinner::skin_layout::kHeaderSize);
    auto& impl = load(write("h.skin", bytes), {240, 320}, {240, 266});
    EXPECT_TRUE(impl.is_valid());
    // The lack of forms is not a load error; it becomes fatal when a form is asked for, and the
    // list in the report is then empty. The expected text is a regular expression, so literal()
    // has to escape its braces and dots.
    EXPECT_EXIT(impl.find_form(L"Main"), testing::ExitedWithCode(os::kFatalExitStatus),
                literal("report_no_form: Skin file {" + (dir_ / "h.skin").string() +
                        "} has no form {Main} for workarea_size=240 266. list of all forms:\n"));
}

using PropertiesDeathTest = Properties;

// The alias gives these tests a suite name ending in DeathTest, which googletest runs before the
// other suites, and through the fixture a folder of their own.
TEST_F(PropertiesDeathTest, MissingNodesAreFatalWithTheirReports) {
    load(path_, {240, 320}, {240, 266});
    std::string p = (dir_ / "Test.skin").string();
    EXPECT_EXIT(
        get_int(props_, L"Main", L"Nope", L"X", 0), testing::ExitedWithCode(os::kFatalExitStatus),
        literal("report_no_control: Skin file {" + p + "} form {Main} has no control {Nope}"));
    // A missing kind goes out under the same report_no_form label as a missing form; only the
    // wording after the path tells them apart.
    EXPECT_EXIT(get_int(props_, L"", L"Auto.Nothing", L"X", 0),
                testing::ExitedWithCode(os::kFatalExitStatus),
                literal("report_no_form: Skin file {" + p + "} has no kind {Auto.Nothing}"));
    EXPECT_EXIT(get_form_int(props_, L"Settings", L"X", 0),
                testing::ExitedWithCode(os::kFatalExitStatus),
                literal("report_no_form: Skin file {" + p +
                        "} has no form {Settings} for workarea_size=240 266. "
                        "list of all forms:\n-MainSmall\n-Main\n"));
    // Too small a work area for every form: the list shows them all.
    load(path_, {160, 160}, {160, 120});
    // Both names begin with Main and carry "+", although neither 176 x 180 nor 240 x 266 fits into
    // 160 x 120. The "+" is therefore about the name and not about the fit.
    EXPECT_EXIT(props_.impl().get_control_count(L"Main"),
                testing::ExitedWithCode(os::kFatalExitStatus),
                literal("list of all forms:\n+MainSmall Size=176 180 Devices= good_for_device\n"
                        "+Main Size=240 266 Devices= good_for_device\n"));
}

// Loading a bad skin does not stop the program. It leaves an implementation that reports itself
// invalid, and the first lookup is what ends the process.
TEST_F(PropertiesDeathTest, InvalidSkinsReportAtTheFirstLookup) {
    auto damaged = skin_test::compile(kSkin);
    // The name has 13 units, so its terminator is unit 13. Unit 20, at byte 8 + 40 = 48, lies in
    // the padding behind it, which must be all zero.
    damaged[8 + 2 * 20] = 0x7F;  // a unit after the name's terminator
    struct Case {
        const char* what;
        // Files are made by a function so that each is written only when its case runs and the
        // lambdas can use dir_.
        std::function<std::wstring()> make;
    };
    const Case cases[] = {
        {"missing file", [&] { return skin_test::wide(dir_ / "none.skin"); }},
        {"short file", [&] { return write("short.skin", std::vector<uint8_t>(539, 0)); }},
        {"damaged header", [&] { return write("damaged.skin", damaged); }},
        {"a picture that does not load",
         [&] { return skin("nopic.skin", "skin \"x\"\npicture absent\nform Main {}\n"); }},
        {"a picture file that does not decode",
         [&] {
             // The file has to exist before the load, so that this case fails while decoding and
             // not, like the one above, for want of a file.
             write_text("broken.bmp", "BM not a bitmap");
             return skin("broken.skin", "skin \"x\"\npicture broken\nform Main {}\n");
         }},
    };
    for (const Case& c : cases) {
        std::wstring path = c.make();
        auto& impl = load(path, {240, 320}, {240, 266});
        EXPECT_FALSE(impl.is_valid()) << c.what;
        EXPECT_TRUE(impl.pictures().empty());
        // Neither the control A nor the property B exists, yet the report is about the skin:
        // validity is checked before any name is looked up.
        EXPECT_EXIT(get_int(props_, L"Main", L"A", L"B", 0),
                    testing::ExitedWithCode(os::kFatalExitStatus),
                    literal("report_no_skin: Skin file {" + liba::wide_to_narrow(path) +
                            "} was invalid, but no check_version performed"))
            << c.what;
    }
    // A fresh facade holds an empty skin.
    skinner::Properties empty;
    EXPECT_EXIT(empty.impl().find_form(L"Main"), testing::ExitedWithCode(os::kFatalExitStatus),
                "report_no_skin: Skin file \\{\\} was invalid");
}

TEST_F(Properties, SkinSuitsDeviceReadsTheHeaderOnly) {
    struct Case {
        std::string header;
        const wchar_t* name;
        Size screen;
        bool smartphone;
        bool want;
    };
    // A screen passes when it is a whole multiple of a listed resolution, so 480 x 640 suits 240
    // 320 but 240 x 400 does not, even though loading would accept it at scale 1. An empty wanted
    // name matches any skin, a skin without resolutions suits any screen, and a 0 x 0 screen is
    // not rejected.
    const Case cases[] = {
        {"skin \"Metronome_1.0\"\nresolution 240 320\n", L"Metronome_1.0", {240, 320}, true, true},
        {"skin \"Metronome_1.0\"\nresolution 240 320\n", L"Metronome_1.0", {480, 640}, true, true},
        {"skin \"Metronome_1.0\"\nresolution 240 320\n", L"Metronome_1.0", {240, 400}, true, false},
        {"skin \"Metronome_1.0\"\nresolution 240 320\n", L"", {240, 320}, true, true},
        {"skin \"Other\"\nresolution 240 320\n", L"Metronome_1.0", {240, 320}, true, false},
        {"skin \"Metronome_1.0\"\n", L"Metronome_1.0", {240, 400}, true, true},
        {"skin \"Metronome_1.0\"\ndevices \"P\"\n", L"Metronome_1.0", {240, 320}, true, false},
        {"skin \"Metronome_1.0\"\ndevices \"P\"\n", L"Metronome_1.0", {240, 320}, false, true},
        {"skin \"Metronome_1.0\"\ndevices \"SP\"\nresolution 1 1\n",
         L"Metronome_1.0",
         {0, 0},
         true,
         true},
    };
    for (const Case& c : cases) {
        std::wstring path = skin("d" + std::to_string(&c - cases) + ".skin", c.header);
        EXPECT_EQ(skinner::skin_suits_device(path, c.name, c.screen,
                                             {{c.screen.cx, c.screen.cy}, c.smartphone}),
                  c.want)
            << c.header << c.screen.cx;
    }
    // A skin whose name differs loads anyway when chosen by path.
    std::wstring other = skin("other.skin", "skin \"Other\"\nform Main {}\n");
    EXPECT_TRUE(load(other, {240, 320}, {240, 266}).is_valid());
    // A file of 100 bytes is too short to hold a header, so the answer is no, even with an empty
    // name that any skin would match.
    EXPECT_FALSE(skinner::skin_suits_device(write("tiny.skin", std::vector<uint8_t>(100, 0)), L"",
                                            {240, 320}, {{240, 266}, true}));
}

}  // namespace

namespace {

// The diagnostic lines of loading, with the log switched on for this test's registry only.
// The log lives beside the program, which every test of this program shares; so the checks run
// in a copy of the program in a folder of its own, where no other test writes that file.
TEST_F(Properties, LoadingWritesItsDiagnosticLines) {
    namespace fs = std::filesystem;
    // This environment variable tells the two runs apart. Without it the test only prepares and
    // starts the copy; with it the test performs the checks further down.
    constexpr const char* kInCopy = "SKIN_PROPERTIES_LOG_COPY";
    if (!std::getenv(kInCopy)) {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const fs::path folder = fs::path(METRONOME_TEST_TMP) / "skin-log-copy";
        // Starting from an empty folder keeps a log left by an earlier run from satisfying the
        // searches.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path copy = folder / self.filename();
        // The overload with an error code reports failure instead of throwing. A hard link cannot
        // cross file systems, and in that case the program is copied.
        std::error_code linked;
        fs::create_hard_link(self, copy, linked);
        if (linked)
            fs::copy_file(self, copy);
        const fs::path out = folder / "out.txt";
        // The assignment before the command sets the variable for the child alone, and the filter
        // limits it to this one test. The child's SetUp rebuilds the same dir_ as the parent's, so
        // the parent must not need anything from there afterwards.
        const std::string cmd = std::string(kInCopy) + "=1 '" + copy.string() +
                                "' --gtest_filter=Properties.LoadingWritesItsDiagnosticLines >'" +
                                out.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(out);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string said = text.str();
        EXPECT_EQ(status, 0) << said;
        // The exit status alone is not enough, because a run whose filter matches no test also
        // exits with 0.
        EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
        return;
    }
    // From here on the code runs in the copy. The value has to be set before the load whose lines
    // are wanted, and it lands in the registry folder that SetUp placed inside dir_.
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 1));
    std::wstring log_path = os::expand_path_macros(L"%app_full_name%.txt");
    load(path_, {480, 640}, {480, 532});  // knob and glow are enlarged, play has play_x2
    std::wstring missing = skin("nopic.skin", "skin \"x\"\npicture absent\n");
    load(missing, {240, 320}, {240, 266});
    // The order matters: buffered lines are written out first, then logging is switched off, and
    // the next get_log() call acts on that and closes the file before it is opened for reading.
    os::get_log().flush();
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 0));
    os::get_log();  // closes the file

    os::File file(log_path, os::File::kRead);
    std::string bytes(file.get_size(), '\0');
    file.read(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_GE(bytes.size(), 2u);
    std::wstring log;
    // Rebuilds 16-bit units stored low byte first, skipping the first unit of the file. Without
    // the casts to uint8_t a byte of 0x80 or more could be sign-extended and set all the upper
    // bits. A single odd byte at the end is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        log.push_back(static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    // Searched as one string, so the ten lines must follow each other without anything in between.
    const wchar_t* sizes =
        L"sizeof(IntegerNode)=8\nIntegerNode::Size=8\nsizeof(PointNode)=6\nPointNode::Size=6\n"
        L"sizeof(ColorNode)=6\nColorNode::Size=6\nsizeof(StringNode)=4\nStringNode::Size=4\n"
        L"sizeof(PictureNode)=20\nPictureNode::Size=20\n";
    EXPECT_NE(log.find(sizes), std::wstring::npos) << liba::wide_to_narrow(log);
    EXPECT_NE(log.find(L"bmp: Width=3 Height=2 bmBitsPixel=32 bmPlanes=1\n"
                       L"bitmap_info_a: bmBitsPixel=32 bmPlanes=1\n"),
              std::wstring::npos);
    // In the skin, glow covers 0 0 256 2, so this is the size before doubling; the line is written
    // for the picture as read from its file.
    EXPECT_NE(log.find(L"bmp: Width=256 Height=2 bmBitsPixel=32 bmPlanes=1\n"), std::wstring::npos);
    EXPECT_EQ(log.find(L"Width=8 Height=4"), std::wstring::npos);  // play_x2 is not resampled
    EXPECT_NE(log.find(L"PropertiesImpl::PropertiesImpl picture failed to load {absent}\n"),
              std::wstring::npos);
}

}  // namespace
