/*
 * Checks how os::fatal_error() ends the program, from the outside. A child process makes the fatal
 * call, and the parent then examines what is left of it: exit status, error output, and the log or
 * sound file on disk.
 */
#include "runtime/fatal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wav_file_sink.h"
#include "platform/message_box.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

// Right for ASCII only: each character becomes its own byte followed by a zero byte.
std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

class FatalError : public scratch::Test {};

// The only case of this program, since it writes the program's log file.
TEST_F(FatalError, LogsShowsTheBoxAndEndsWithAFailureStatus) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const fs::path log = fs::path(os::get_module_file_name()).string() + ".txt";
    // The whole file is compared below, so text from an earlier run would make the test fail.
    fs::remove(log);
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 1));

    // The pattern also fixes the order: the message reaches stderr before the box handler runs.
    // The handler prints what it got because stderr is what EXPECT_EXIT matches.
    EXPECT_EXIT(
        {
            platform::set_message_box_handler(
                [](const std::wstring& caption, const std::wstring& text) {
                    std::fprintf(stderr, "handler got %ls | %ls\n", caption.c_str(), text.c_str());
                });
            os::fatal_error(L"CActiveScheduler::set_active", L"already active");
        },
        testing::ExitedWithCode(os::kFatalExitStatus),
        "CActiveScheduler::set_active: already active(.|\n)*"
        "handler got CActiveScheduler::set_active \\| already active");

    // The check above compares with the constant itself and would still pass if that were changed
    // to 0, the status of success.
    EXPECT_NE(os::kFatalExitStatus, 0);
    EXPECT_EQ(scratch::read_bytes(log),
              "\xFF\xFE" + utf16le("Gluck: already active @ CActiveScheduler::set_active\n"));
    fs::remove(log);
}

// The exit skips the handlers that complete a sound capture at a normal end: the capture is
// completed on the way out all the same.
TEST_F(FatalError, LeavesASoundCaptureWithTheSizesOfWhatItHolds) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const fs::path wav = scratch::fresh_dir() / "capture.wav";
    constexpr uint32_t kPlayed = 4000;  // less than a block: still in memory at the exit
    EXPECT_EXIT(
        {
            platform::set_message_box_handler([](const std::wstring&, const std::wstring&) {});
            auto sink = platform::WavFileSink::open(wav.string(), {2, 16, 44100});
            const std::vector<uint8_t> played(kPlayed, 0x55);
            sink->write(played.data(), static_cast<int64_t>(played.size()));
            os::fatal_error(L"report_no_form", L"no form fits");
        },
        testing::ExitedWithCode(os::kFatalExitStatus), "");
    const std::string bytes = scratch::read_bytes(wav);
    // A 44-byte header and the 4000 bytes played make 4044.
    ASSERT_EQ(bytes.size(), 44u + kPlayed);
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        // Lowest byte first, as WAV stores numbers. The cast to uint8_t keeps a char of 0x80 or
        // more from being sign-extended over the higher bytes.
        for (size_t i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return v;
    };
    EXPECT_EQ(u32(40), kPlayed) << "the data size";
    // This size leaves out the first 8 bytes of the file: 4044 - 8 = 4036, which is 36 + 4000.
    EXPECT_EQ(u32(4), 36 + kPlayed) << "the RIFF size";
}

}  // namespace
