/*
 * Checks how the log formats text, how its file follows a registry switch, and how the stopwatch
 * counts. Formatting is observed in a stream kept in memory, and the log file is compared byte for
 * byte with text encoded by utf16le. The log case is one long scenario: each step depends on the
 * switch and the file content left by the step before. The stopwatch cases replace the clock with
 * a virtual one, so their times are exact.
 */
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "runtime/stopwatch.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kZorquin[] = L"HKEY_CURRENT_USER\\Software\\Zorquin";

// Collects what is written, to see the exact text of insertions.
class MemoryStream : public liba::TextOStream<wchar_t> {
public:
    // Receives the characters from begin up to, but not including, end.
    void write(const wchar_t* begin, const wchar_t* end) override { text.append(begin, end); }
    void flush() override { ++flushes; }
    std::wstring text;
    int flushes = 0;
};

// Writes the low byte first, so L'T' becomes 54 00. Only the low 16 bits of a character are kept,
// so one above U+FFFF must be given as bytes by the caller.
std::string utf16le(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return out;
}

TEST(TextOStream, InsertionsFormatTextsAndNumbersLikePrintf) {
    MemoryStream out;
    out << L"tempo " << 120 << L" " << -5 << L" " << 2.5 << L" " << 0.05 << liba::endl;
    out << std::wstring(L"w") << "n\xC3\xBC" << 4294967295u << L' ' << -1L << liba::endl;
    // A null text inserts nothing, so the expected text ends with the line feed before it.
    const wchar_t* none = nullptr;
    out << none;
    EXPECT_EQ(out.text, L"tempo 120 -5 2.500000 0.050000\nwn\u00FC4294967295 -1\n");
    EXPECT_EQ(out.flushes, 0) << "lines are not flushed by themselves";
}

// One test case only writes this binary's log file: ctest runs cases as parallel processes.
class LogFile : public scratch::Test {};

TEST_F(LogFile, FollowsTheSwitchWithUtf16TextAndLineFeeds) {
    const fs::path file = fs::path(os::get_module_file_name()).string() + ".txt";
    // A file left by an earlier run would spoil the check that none is made while the log is off.
    fs::remove(file);

    os::get_log() << L"while off" << liba::endl;
    EXPECT_FALSE(fs::exists(file)) << "Log missing: nothing written, no file";

    ASSERT_TRUE(os::reg_write_dword(kZorquin, L"Log", 1));
    os::get_log() << L"Tempo " << -5 << L" " << 2.5 << L" \u00E9\U0001F3B5" << liba::endl;
    ASSERT_TRUE(fs::exists(file)) << "switching on creates the file at the next call";
    // The note sign U+1F3B5 does not fit utf16le, so its surrogates D83C and DFB5 are spelled out
    // as bytes.
    const std::string expected = "\xFF\xFE" + utf16le(L"Tempo -5 2.500000 \u00E9") +
                                 std::string("\x3C\xD8\xB5\xDF", 4) + utf16le(L"\n");
    EXPECT_EQ(scratch::read_bytes(file), expected) << "written at once, without a flush";

    ASSERT_TRUE(os::reg_write_dword(kZorquin, L"Log", 0));
    os::get_log() << L"dropped" << liba::endl;
    EXPECT_EQ(scratch::read_bytes(file), expected) << "switching off closes the file as it was";

    ASSERT_TRUE(os::reg_write_dword(kZorquin, L"Log", 1));
    os::get_log() << L"again" << liba::endl;
    EXPECT_EQ(scratch::read_bytes(file), "\xFF\xFE" + utf16le(L"again\n"))
        << "switching on again starts an empty file";

    // Lines of two threads never tear within one insertion.
    liba::TextOStream<wchar_t>& log = os::get_log();
    // Each line is a single insertion of 40 equal letters, the unit that must stay whole. The
    // order of the lines is left open.
    auto writer = [&log](wchar_t letter) {
        const std::wstring line(40, letter);
        for (int i = 0; i < 200; ++i)
            log << line;
    };
    std::thread a(writer, L'a'), b(writer, L'b');
    a.join();
    b.join();
    log.flush();
    const std::string bytes = scratch::read_bytes(file);
    // Skips the 2 bytes of the mark and the 12 of "again\n".
    const std::string body = bytes.substr(2 + utf16le(L"again\n").size());
    // Two threads write 200 lines each: 400 lines of 40 letters, two bytes a letter, make 32000
    // bytes.
    ASSERT_EQ(body.size(), 2u * 40 * 400);
    for (size_t chunk = 0; chunk < body.size(); chunk += 80) {
        // The first byte of each 80-byte chunk tells whose line it is; the whole chunk must then
        // be that letter.
        const wchar_t letter = static_cast<unsigned char>(body[chunk]);
        ASSERT_EQ(body.substr(chunk, 80), utf16le(std::wstring(40, letter))) << "at " << chunk;
    }

    // A second copy of the program makes its log while this one writes: its lines go nowhere,
    // and this log stays whole, written on where it was. (The forked child makes its own log,
    // as get_log in a new process would; the one it inherits is this process's.)
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The exit status is turned round here: 0 means that the second log failed to open, which is
    // the expected outcome.
    if (pid == 0) {
        os::Log<wchar_t> second(L"%app_full_name%.txt");
        second << L"second copy" << liba::endl;
        second.flush();
        ::_exit(second.has_errors() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second log cannot open";
    EXPECT_EQ(scratch::read_bytes(file), bytes);
    os::get_log() << L"on" << liba::endl;
    EXPECT_EQ(scratch::read_bytes(file), bytes + utf16le(L"on\n"));
    fs::remove(file);
}

class StopwatchTest : public testing::Test {
protected:
    // The clock is shared by the whole process, so the real one is restored for later cases.
    void TearDown() override { platform::clock_use_real(); }
};

TEST_F(StopwatchTest, MeasuresSecondsOnTheTickCounter) {
    // The clock counts milliseconds. elapsed and lap answer seconds, but restart answers the tick
    // count itself: 1000 + 1500 + 250 = 2750.
    platform::clock_use_virtual(1000);
    liba::Stopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0.0);
    platform::clock_advance(1500);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 1.5);
    EXPECT_DOUBLE_EQ(watch.lap(), 1.5);
    EXPECT_EQ(watch.lap(), 0.0) << "a second lap at once is 0";
    platform::clock_advance(250);
    EXPECT_DOUBLE_EQ(watch.restart(), 2750.0);
    EXPECT_EQ(watch.elapsed(), 0.0);
}

TEST_F(StopwatchTest, TurnsNegativeAcrossTheTickCounterWrap) {
    // The start is 4294966796. After 400 ms the count is still below 2^32; 200 more take it to
    // 2^32 + 100, which reads as 100. The difference is taken as doubles, so it does not wrap back
    // to 0.6 but becomes about -4294966.7 seconds.
    platform::clock_use_virtual((uint64_t{1} << 32) - 500);
    liba::Stopwatch watch;
    platform::clock_advance(400);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 0.4);
    platform::clock_advance(200);  // the 32-bit counter is now 100
    EXPECT_DOUBLE_EQ(watch.elapsed(), (100.0 - 4294966796.0) * 0.001);
    EXPECT_LT(watch.elapsed(), 0.0);
}

}  // namespace
