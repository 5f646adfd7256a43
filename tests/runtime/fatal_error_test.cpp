#include "runtime/fatal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/message_box.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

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
    fs::remove(log);
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 1));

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

    EXPECT_NE(os::kFatalExitStatus, 0);
    EXPECT_EQ(scratch::read_bytes(log),
              "\xFF\xFE" + utf16le("Gluck: already active @ CActiveScheduler::set_active\n"));
    fs::remove(log);
}

}  // namespace
