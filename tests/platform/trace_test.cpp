// The opt-in trace on the whole program: bench/compare-peers reads these lines, so a trace
// point that moves, repeats or goes silent makes its start-up figures wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/platform/core_process.h"

namespace {

struct Trace {
    std::map<std::string, int> count;
    std::map<std::string, long long> ns;
    int other_lines = 0;
};

Trace parse(const std::string& out) {
    Trace t;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        long long ns = 0;
        std::string rest;
        if (words >> name >> ns && !(words >> rest) && ns > 0) {
            ++t.count[name];
            t.ns[name] = ns;
        } else {
            ++t.other_lines;
        }
    }
    return t;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(METRONOME_TEST_TMP) / "trace" / info->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "registry");
        std::filesystem::create_directories(dir_ / "windows");
        // Private and short, so the instance lock and socket live there: in the shared fallback
        // folder a copy run by another test would take this run's start-up over.
        runtime_ = std::filesystem::temp_directory_path() /
                   ("metronome-trace-" +
                    std::to_string(std::hash<std::string>{}(dir_.string()) % 100000000));
        std::filesystem::remove_all(runtime_);
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::ofstream(dir_ / "script.txt") << "wait 500\nkey Right\nwait 200\n";
    }
    core_test::Ran run_program(const std::string& trace_fd) {
        std::vector<std::string> args = {
            "/usr/bin/env",
            "METRONOME_BACKEND=headless",
            "METRONOME_AUDIO=null",
            "METRONOME_SCRIPT=" + (dir_ / "script.txt").string(),
            "METRONOME_REGISTRY_DIR=" + (dir_ / "registry").string(),
            "METRONOME_WINDOWS_DIR=" + (dir_ / "windows").string(),
            "XDG_RUNTIME_DIR=" + runtime_.string(),
        };
        if (!trace_fd.empty())
            args.push_back("METRONOME_TRACE_FD=" + trace_fd);
        args.push_back(std::string(METRONOME_BIN_DIR) + "/metronome");
        return core_test::run(args);
    }
    void TearDown() override { std::filesystem::remove_all(runtime_); }

    std::filesystem::path dir_;
    std::filesystem::path runtime_;
};

TEST_F(TraceTest, EachPointReachedIsWrittenOnce) {
    const core_test::Ran ran = run_program("1");
    ASSERT_EQ(ran.status, 0) << ran.out;
    Trace t = parse(ran.out);
    EXPECT_EQ(t.other_lines, 0) << ran.out;
    // The script repaints after the key and queues many buffers; still one line each.
    EXPECT_EQ(t.count["paint"], 1) << ran.out;
    EXPECT_EQ(t.count["sample"], 1) << ran.out;
    // Headless shows nothing on a desktop, so there is no first frame.
    EXPECT_EQ(t.count.count("frame"), 0u) << ran.out;
}

TEST_F(TraceTest, SilentWithoutAUsableDescriptor) {
    for (const char* fd : {"", "x1", "-3"}) {
        const core_test::Ran ran = run_program(fd);
        EXPECT_EQ(ran.status, 0) << "METRONOME_TRACE_FD=" << fd;
        EXPECT_TRUE(parse(ran.out).count.empty()) << "METRONOME_TRACE_FD=" << fd << ": " << ran.out;
    }
}

}  // namespace
