/*
 * Checks the helpers that work on text alone: expanding, splitting and comparing paths, changing
 * case, and converting numbers and encodings. Most cases are tables whose rows pair an input with
 * its expected result, and a failing row is named by its input. The parsers are also given a
 * preset value, since what they leave in it on failure is part of what callers see.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/paths.h"
#include "runtime/strings.h"

namespace {

// Expanded paths use backslashes while the host's own paths use "/", so expected values go through
// this first.
std::wstring backslashed(std::wstring p) {
    for (wchar_t& c : p) {
        if (c == L'/')
            c = L'\\';
    }
    return p;
}

TEST(PathMacros, OnlyALeadingExactMacroIsExpanded) {
    const std::wstring exe = os::get_module_file_name();
    ASSERT_FALSE(exe.empty());
    ASSERT_EQ(exe.front(), L'/');
    const std::wstring folder = backslashed(exe.substr(0, exe.rfind(L'/')));
    const std::wstring name = exe.substr(exe.rfind(L'/') + 1);
    struct Case {
        std::wstring path;
        std::wstring expanded;
    };
    // A macro counts only at the very start and in exact lower case. Separators are turned into
    // backslashes in any case, also in rows where no macro is expanded. %app_path% carries no
    // separator at its end.
    const Case cases[] = {
        {L"%app_path%/ding.wav", folder + L"\\ding.wav"},
        {L"%app_full_name%.txt", backslashed(exe) + L".txt"},
        {L"%app_name%", name},
        {L"%APP_PATH%/x", L"%APP_PATH%\\x"},
        {L"a/%app_path%", L"a\\%app_path%"},
        {L"\\Storage Card/x.skin", L"\\Storage Card\\x.skin"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::expand_path_macros(c.path), c.expanded) << c.path;
}

TEST(PathMacros, SpecialFoldersExpandToTheirHostFolders) {
    const std::wstring windows = os::get_special_folder(os::kCsidlWindows);
    EXPECT_EQ(os::expand_path_macros(L"%windows%/fonts"), backslashed(windows) + L"\\fonts");
    EXPECT_EQ(os::get_special_folder(12345), L"") << "unknown folders are empty";
}

TEST(PathFunctions, SplitAndJoinWithEitherSeparator) {
    struct Case {
        std::wstring p;
        std::wstring directory, file_name, parent, extension, strip_extension, title;
    };
    // directory keeps its closing separator. parent first drops one closing separator, so
    // "\skins\blue\" gives "\skins\". The extension follows the last dot of the file name only:
    // "\dir.d\file" has none. "x." has an empty extension, yet stripping still removes the dot.
    const Case cases[] = {
        {L"\\dir\\file.skin", L"\\dir\\", L"file.skin", L"\\dir\\", L"skin", L"\\dir\\file",
         L"file"},
        {L"a/b/c.tar.gz", L"a/b/", L"c.tar.gz", L"a/b/", L"gz", L"a/b/c.tar", L"c.tar"},
        {L"\\dir.d\\file", L"\\dir.d\\", L"file", L"\\dir.d\\", L"", L"\\dir.d\\file", L"file"},
        {L"\\skins\\blue\\", L"\\skins\\blue\\", L"", L"\\skins\\", L"", L"\\skins\\blue\\", L""},
        {L"plain", L"", L"plain", L"", L"", L"plain", L"plain"},
        {L"x.", L"", L"x.", L"", L"", L"x", L"x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::path_directory(c.p), c.directory) << c.p;
        EXPECT_EQ(os::path_file_name(c.p), c.file_name) << c.p;
        EXPECT_EQ(os::path_parent(c.p), c.parent) << c.p;
        EXPECT_EQ(os::path_extension(c.p), c.extension) << c.p;
        EXPECT_EQ(os::path_strip_extension(c.p), c.strip_extension) << c.p;
        EXPECT_EQ(os::path_title(c.p), c.title) << c.p;
    }
    EXPECT_EQ(os::path_strip_separator(L"\\a\\"), L"\\a");
    EXPECT_EQ(os::path_strip_separator(L"a/"), L"a");
    EXPECT_EQ(os::path_strip_separator(L"a"), L"a");
    // path_join adds a backslash only when the folder is not empty and does not already end in a
    // separator.
    EXPECT_EQ(os::path_join(L"", L"a.lng"), L"a.lng");
    EXPECT_EQ(os::path_join(L"\\dir\\", L"a.lng"), L"\\dir\\a.lng");
    EXPECT_EQ(os::path_join(L"/dir", L"a.lng"), L"/dir\\a.lng");
}

TEST(PathFunctions, EqualityIgnoresCaseSeparatorsAndMacros) {
    const std::wstring exe = os::get_module_file_name();
    const std::wstring folder = exe.substr(0, exe.rfind(L'/'));
    EXPECT_TRUE(os::path_equal(L"%app_path%\\Skins\\", folder + L"/skins"));
    // Case is ignored beyond ASCII too: U+00C4 equals U+00E4.
    EXPECT_TRUE(os::path_equal(L"\\A\\\u00C4.skin", L"/a/\u00E4.SKIN"));
    EXPECT_FALSE(os::path_equal(L"\\a\\b.skin", L"\\a\\c.skin"));
}

TEST(Strings, ToLowerCoversMoreThanAscii) {
    EXPECT_EQ(liba::to_lower(L"SKIN \u00C4\u0416\u03A9 1"), L"skin \u00E4\u0436\u03C9 1");
}

TEST(Strings, ToTextPrintsLikePrintf) {
    EXPECT_EQ(liba::to_text(-5), L"-5");
    EXPECT_EQ(liba::to_text(1234567890123L), L"1234567890123");
    EXPECT_EQ(liba::to_text(1.0), L"1.000000");
    EXPECT_EQ(liba::to_text(0.05), L"0.050000");
    // Large values are written out in full, never with an exponent.
    EXPECT_EQ(liba::to_text(1e20), L"100000000000000000000.000000");
}

TEST(Strings, ParseIntReadsALeadingNumber) {
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // Leading blanks, one sign and then digits are read, and the rest is ignored. Without a digit
    // right after the sign the call fails and the preset 99 stays. Too large a number wraps at 32
    // bits: 4294967297 is 2^32 + 1 and gives 1.
    const Case cases[] = {
        {L"+12ab", true, 12}, {L"  -7", true, -7}, {L"\t\n42", true, 42},    {L"0", true, 0},
        {L"", false, 99},     {L"   ", false, 99}, {L"-", false, 99},        {L"+x", false, 99},
        {L"abc", false, 99},  {L"- 5", false, 99}, {L"4294967297", true, 1},
    };
    for (const Case& c : cases) {
        int value = 99;
        EXPECT_EQ(liba::parse_int(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(Strings, ParseDoubleStoresWhatItReadEvenOnSomeFailures) {
    struct Case {
        const wchar_t* text;
        bool ok;
        double value;
    };
    const double kUnchanged = 42.0;
    // Failures come in two kinds. Text without any digit in its number, such as "abc" or ".",
    // stores 0 and still answers false. Text that ends after the blanks or the sign, or has an
    // exponent without digits, leaves the value alone, so "1.5ex" does not store 1.5.
    const Case cases[] = {
        {L" -1.5e2", true, -150.0}, {L"1.", true, 1.0},
        {L".5", true, 0.5},         {L"2.5E-1x", true, 0.25},
        {L"+3", true, 3.0},         {L"7e+2", true, 700.0},
        {L"abc", false, 0.0},       {L".", false, 0.0},
        {L"e5", false, 0.0},        {L"-", false, kUnchanged},
        {L"", false, kUnchanged},   {L"  ", false, kUnchanged},
        {L"1e", false, kUnchanged}, {L"1.5ex", false, kUnchanged},
    };
    for (const Case& c : cases) {
        double value = kUnchanged;
        EXPECT_EQ(liba::parse_double(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    // The sign is applied even to the zero stored on failure. Since -0.0 equals 0.0, only signbit
    // can show it.
    double negative_zero = kUnchanged;
    EXPECT_FALSE(liba::parse_double(L"-abc", negative_zero));
    EXPECT_EQ(negative_zero, 0.0);
    EXPECT_TRUE(std::signbit(negative_zero));
}

TEST(Strings, NarrowToWideDecodesUtf8AndReplacesBadBytes) {
    EXPECT_EQ(liba::narrow_to_wide("", 0), L"");
    EXPECT_EQ(liba::narrow_to_wide("Men\xC3\xBC \xE2\x99\xA9"), L"Men\u00FC \u2669")
        << "no padding after multi-byte characters";
    // The literal is split because "b" is a hex digit and would be read as part of the \xFF
    // escape. Each bad byte gives one U+FFFD, also a lead byte cut off at the end.
    EXPECT_EQ(liba::narrow_to_wide("a\xFF"
                                   "b\xC3"),
              L"a\uFFFDb\uFFFD");
    // The length is passed on, so a zero character inside the text does not end it.
    EXPECT_EQ(liba::narrow_to_wide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(liba::wide_to_narrow(L"\u00FC\U0001F3B5"), "\xC3\xBC\xF0\x9F\x8E\xB5");
}

}  // namespace
