/*
 * Exercises the platform layer on a POSIX host: text conversions, wildcard masks, paths and files,
 * the message box and starting a browser. The text tests are tables of input and expected output
 * that touch no files. The others work in the scratch directory dir and watch effects from
 * outside, through a child process's output, captured stderr or a fifo. The message box handler
 * and PATH belong to the whole process, so the tests that change them keep the old value first.
 * Expected strings count one wide element per code point, so wchar_t has to be 32 bits wide.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/directory.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/open_url.h"
#include "platform/text_encoding.h"
#include "tests/platform/core_process.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

// Case folding reaches beyond ASCII, and *.* accepts a name without a dot. In "*a*b" against
// "xxaybzb" the second star cannot settle for the first b, since "zb" would be left over; it has
// to stretch to the last one.
TEST(Wildcards, MatchLikeThePhonesSearchWithoutCase) {
    struct Case {
        const wchar_t* mask;
        const wchar_t* name;
        bool match;
    };
    const Case cases[] = {
        {L"*", L"anything.skin", true},
        {L"*", L"", true},
        {L"*.skin", L"Night.SKIN", true},
        {L"*.skin", L"night.skin.bak", false},
        {L"*.skin", L"skin", false},
        {L"*.*", L"README", true},
        {L"find.nothing", L"a.skin", false},
        {L"find.nothing", L"FIND.NOTHING", true},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"*a*b", L"xxaybzb", true},
        {L"*.lng", L"\u00C4.LNG", true},
        {L"\u00E4*", L"\u00C4rger", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::wildcard_match(c.mask, c.name), c.match) << c.mask << " " << c.name;
    }
}

TEST(TextEncoding, Utf16AndUtf8RoundTripEveryPlane) {
    // The four characters take one, two, three and four bytes in UTF-8, and the last one needs a
    // surrogate pair in UTF-16.
    const std::wstring text = L"A\u00FC\u20AC\U0001F3B5";
    std::string bytes;
    platform::wide_to_utf16le(text, bytes);
    // The length is given because the literal contains NUL bytes; without it the string would end
    // after A. Four characters make five units, the last two being D83C and DFB5, and so ten
    // bytes.
    EXPECT_EQ(bytes, std::string("A\0\xFC\0\xAC\x20\x3C\xD8\xB5\xDF", 10));
    // The count is in 16-bit units, neither bytes nor characters.
    EXPECT_EQ(platform::utf16le_to_wide(reinterpret_cast<const unsigned char*>(bytes.data()), 5),
              text);
    EXPECT_EQ(platform::utf8_to_wide(platform::wide_to_utf8(text)), text);
    char16_t units[2];
    ASSERT_EQ(platform::utf16_units(L'\U0001F3B5', units), 2);
    EXPECT_EQ(units[0], 0xD83C);
    EXPECT_EQ(units[1], 0xDFB5);
    // The low 16 bits of 0x110041 are 0x0041, so plain truncation would produce the letter A.
    ASSERT_EQ(platform::utf16_units(static_cast<wchar_t>(0x110041), units), 1)
        << "beyond Unicode is one replacement, not the low 16 bits";
    EXPECT_EQ(units[0], 0xFFFD);
    // A lone surrogate in UTF-16 is kept; it cannot be UTF-8, so it becomes U+FFFD there.
    const unsigned char lone[] = {0x00, 0xD8, 0x41, 0x00};
    // The literal is split because a hex escape takes every hex digit that follows, and the A
    // would become part of it.
    EXPECT_EQ(platform::utf16le_to_wide(lone, 2), std::wstring(L"\xD800"
                                                               L"A"));
    EXPECT_EQ(platform::wide_to_utf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    // Overlong forms and encoded surrogates are not accepted.
    EXPECT_EQ(platform::utf8_to_wide("\xC0\xAF"), L"\uFFFD\uFFFD");
    // Each rejected byte gives its own replacement. After ED only 80 to 9F may follow, so A0 does
    // not continue it and all three bytes stand alone.
    EXPECT_EQ(platform::utf8_to_wide("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
}

// utf8_char moves the index past the character on success and leaves it alone on rejection. From
// index 1 of "a\xC3\xA9z" it reads two bytes and ends at 3; the truncated sequence at index 1
// stays at 1.
TEST(TextEncoding, StrictUtf8ReadsOneCharacterOrRejectsIt) {
    const struct {
        const char* bytes;
        size_t start;
        // Zero can stand for rejection because no case here decodes a NUL.
        wchar_t expected;  // 0: rejected
        size_t next;
    } cases[] = {
        {"a\xC3\xA9z", 1, 0xE9, 3},
        {"\xF0\x9F\x8E\xB5", 0, 0x1F3B5, 4},
        {"\xC0\xAF", 0, 0, 0},          // overlong
        {"\xED\xA0\x80", 0, 0, 0},      // an encoded surrogate
        {"\xF4\x90\x80\x80", 0, 0, 0},  // beyond U+10FFFF
        {"x\xE2\x82", 1, 0, 1},         // truncated
        {"\x80", 0, 0, 0},              // a stray continuation byte
        {"\xE2\x28\xA1", 0, 0, 0},      // a broken continuation
    };
    for (const auto& c : cases) {
        size_t i = c.start;
        const std::optional<wchar_t> got = platform::utf8_char(c.bytes, i);
        if (c.expected == 0) {
            EXPECT_FALSE(got.has_value()) << c.bytes;
        } else {
            // Has to stop the test here, since the next line dereferences the optional.
            ASSERT_TRUE(got.has_value()) << c.bytes;
            EXPECT_EQ(*got, c.expected) << c.bytes;
        }
        EXPECT_EQ(i, c.next) << c.bytes;
    }
}

// Only a high unit followed by a low one is joined. The same halves in reverse order, or a high
// unit before a letter, come through as separate elements.
TEST(TextEncoding, Utf16UnitsJoinPairsAndKeepLoneSurrogates) {
    const struct {
        std::u16string units;
        std::wstring expected;
    } cases[] = {
        {u"A\U0001F3B5", L"A\U0001F3B5"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)},
         std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}},
        {std::u16string{char16_t(0xD800), u'B'}, std::wstring{wchar_t(0xD800), L'B'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf16_to_wide(c.units), c.expected);
}

// Host names that are not UTF-8 map to wide strings and back without losing a byte.
TEST(TextEncoding, HostNamesRoundTripEveryByteString) {
    const struct {
        const char* name;
        std::string bytes;
        // A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value, so E7 is held as
        // DCE7 and the escapes span DC80 to DCFF. ED B3 A7 would be the encoding of DCE7 itself;
        // decoding it as one character would turn it into the single byte E7 on the way back, so
        // each of its bytes is escaped.
        std::wstring wide;
    } cases[] = {
        {"UTF-8",
         "Fran\xC3\xA7"
         "ais.lng",
         L"Fran\u00E7ais.lng"},
        {"a Latin-1 byte",
         "Fran\xE7"
         "ais.lng",
         L"Fran\xDCE7"
         L"ais.lng"},
        {"a truncated sequence", "a\xE2\x82", L"a\xDCE2\xDC82"},
        {"an encoded escape is three bytes", "\xED\xB3\xA7", L"\xDCED\xDCB3\xDCA7"},
        {"every high byte alone", "\x80\xFF", L"\xDC80\xDCFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::host_name_to_wide(c.bytes), c.wide) << c.name;
        EXPECT_EQ(platform::wide_to_host_name(c.wide), c.bytes) << c.name;
    }
    // Other lone surrogates are no byte: encoded as wide_to_utf8 does.
    EXPECT_EQ(platform::wide_to_host_name(std::wstring{wchar_t(0xD800), wchar_t(0xDC7F)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}

class Core : public scratch::Test {};

// A file whose name is Latin-1 is listed under a name that opens it.
TEST_F(Core, AFileNamedInLatin1IsListedAndOpens) {
    // Split so that the a is not read as another digit of the hex escape.
    const std::string name =
        "Fran\xE7"
        "ais.lng";
    scratch::write_bytes(dir / name, "Menu Menu");
    const std::wstring folder = platform::utf8_to_wide(dir.string());  // ASCII
    // The entries carry bare names, so the folder is put in front again below.
    const std::vector<platform::DirectoryEntry> found = platform::find_entries(folder + L"/*.lng");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(platform::host_path(folder + L"/" + found[0].name), (dir / name).string());
    const int handle =
        platform::file_open(folder + L"/" + found[0].name, platform::FileOpenMode::kRead);
    ASSERT_GE(handle, 0);
    // The zeroed buffer is longer than the nine bytes read, which leaves the text terminated for
    // the comparison.
    char text[16] = {};
    EXPECT_EQ(platform::file_read(handle, text, sizeof text), 9);
    platform::file_close(handle);
    EXPECT_EQ(std::string(text), "Menu Menu");
}

TEST_F(Core, BackslashPathsReachTheHostAsSlashes) {
    EXPECT_EQ(platform::host_path(L"\\tmp\\a b\\\u00FC.txt"), "/tmp/a b/\xC3\xBC.txt");
    // One call makes x, y and z, with both kinds of separator in the path. The file written below
    // needs x/y from this step.
    ASSERT_TRUE(platform::make_directories((dir / "x/y").wstring() + L"\\z"));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    const int handle =
        platform::file_open((dir / "x").wstring() + L"\\y\\f.txt", platform::FileOpenMode::kWrite);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(platform::file_write(handle, "hi", 2), 2);
    platform::file_close(handle);
    EXPECT_EQ(scratch::read_bytes(dir / "x/y/f.txt"), "hi");
}

TEST_F(Core, ExecutablePathResolvesSymlinksToTheRealProgram) {
    // Made canonical because the build directory may itself be reached through a link, and the
    // probe prints the resolved path.
    const fs::path real = fs::canonical(METRONOME_CORE_PROBE);
    const fs::path link = dir / "probe-link";
    fs::create_symlink(real, link);
    const core_test::Ran ran = core_test::run({link.string(), "exe"});
    // run() gives 127 when the program could not be executed and -1 when it did not exit normally.
    ASSERT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, real.string() + "\n");
}

TEST_F(Core, MessageBoxGoesToStderrAndToTheInstalledHandler) {
    std::wstring seen;
    // Setting a handler hands back the one before it. The lambda refers to the local seen, so it
    // must be uninstalled before the test returns.
    auto previous = platform::set_message_box_handler(
        [&seen](const std::wstring& caption, const std::wstring& text) {
            seen = caption + L"|" + text;
        });
    testing::internal::CaptureStderr();
    platform::show_message_box(L"report_no_form", L"No form \u00FC");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, L"report_no_form|No form \u00FC");
    EXPECT_NE(said.find("report_no_form"), std::string::npos) << said;
    EXPECT_NE(said.find("No form \xC3\xBC"), std::string::npos) << said;

    // The second exchange must return the lambda installed above, which shows that it was still in
    // place.
    auto ours = platform::set_message_box_handler(std::move(previous));
    ASSERT_TRUE(ours);
    seen.clear();
    testing::internal::CaptureStderr();
    platform::set_message_box_handler(nullptr);
    platform::show_message_box(L"c", L"t");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("c: t"), std::string::npos);
    EXPECT_TRUE(seen.empty()) << "a removed handler is not called";
}

class OpenUrl : public scratch::Test {
protected:
    void SetUp() override {
        scratch::Test::SetUp();
        // getenv returns null for an unset variable, and a string must not be built from null.
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        fifo_ = dir / "argv.fifo";
        // A fifo lets the reader wait for the script, which runs in a process of its own.
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        // Writes its argument count and arguments, one a line, to the fifo.
        const fs::path script = dir / "xdg-open";
        scratch::write_bytes(
            script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo_.string() + "'\n");
        // Without execute permission the script could not be started.
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    // Blocks until the fake browser has written what it was given.
    std::string recorded() const { return scratch::read_bytes_blocking(fifo_); }

    // PATH as SetUp found it, empty when it was unset.
    std::string saved_path_;
    fs::path fifo_;
};

// The address holds spaces, &, ;, quotes and $( ). A shell would split it or run one of the touch
// commands, which would show as a different count or as the file pwned.
TEST_F(OpenUrl, PassesTheAddressAsOneArgumentWithoutAShell) {
    const fs::path pwned = dir / "pwned";
    const std::string url = "http://zorquin.example/a b?x=1&y=2;touch " + pwned.string() +
                            " $(touch " + pwned.string() + ") 'q\"";
    ASSERT_TRUE(platform::open_url(url));
    // Comes before the check for pwned, because it waits until the script has run.
    EXPECT_EQ(recorded(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(OpenUrl, ReportsWhenNoBrowserCanBeStarted) {
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    // PATH now names a folder that was not created, so the script in dir is out of reach.
    EXPECT_FALSE(platform::open_url("http://zorquin.example/"));
}

}  // namespace
