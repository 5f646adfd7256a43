// The real program against bad settings and a second copy started at the same moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

using Settings = std::map<std::string, std::string>;

class ReliabilityProgramTest : public ProgramTest {
protected:
    // The settings key holding the given lines as they stand in the file.
    void store_raw(const std::vector<std::string>& lines) {
        std::ofstream out(dir / "registry" / "HKEY_CURRENT_USER.reg");
        out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n";
        for (const auto& line : lines)
            out << line << '\n';
    }
};

TEST_F(ReliabilityProgramTest, SettingsOfOtherTypesOrOddSizesKeepTheirDefaults) {
    const std::string long_digits(5000, '7');
    const std::string long_name(3000, 'x');
    struct Case {
        std::string line;
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\"TempoBPM\"=hex:78,00,00,00", "TempoBPM", "60"},
        {"\"TempoBPM\"=hex(b):78,00,00,00,00,00,00,00", "TempoBPM", "60"},
        {"\"TempoBPM\"=hex(4):78,00", "TempoBPM", "60"},  // a DWORD of two bytes
        {"\"TempoBPM\"=hex(4):", "TempoBPM", "60"},
        {"\"TempoBPM\"=dword:80000000", "TempoBPM", "30"},  // negative as a signed number
        {"\"Pattern\"=hex(7):41,00,00,00", "Pattern", "0"},
        {"\"Pattern\"=\"3\"", "Pattern", "0"},
        {"\"Pattern\"=dword:80000000", "Pattern", ""},  // any measure, checked below
        {"\"Volume\"=dword:00000001", "Volume", "1.000000"},
        {"\"Volume\"=hex:31,00", "Volume", "1.000000"},
        {"\"Volume\"=\"" + long_digits + "\"", "Volume", "1.000000"},
        {"\"Volume\"=\"1e999\"", "Volume", "1.000000"},
        {"\"Volume\"=\"-1e999\"", "Volume", "0.000000"},
        {"\"Volume\"=\"nan\"", "Volume", "0.000000"},
        {"\"Volume\"=\"0.5e\"", "Volume", "1.000000"},
        {"\"Skin\"=dword:00000001", "Skin", "Classic"},
        {"\"Skin\"=\"" + long_name + "\"", "Skin", "Classic"},
        {"\"Skin\"=\"../../Night/Night\"", "Skin", "Classic"},
        {"\"Skin\"=\"\"", "Skin", "Classic"},
        // Not a text: no language is stored, so the locale (C) chooses English.
        {"\"Language\"=hex(2):45,00,6e,00,00,00", "Language", "English"},
        {"\"Language\"=\"" + long_name + "\"", "Language", "Deutsch"},
        {"\"Language\"=\"../English\"", "Language", "Deutsch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        fresh_folder(c.line.substr(0, 60));
        store_raw({c.line});
        const RunResult r = run({"wait 300"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Settings stored = registry();
        ASSERT_EQ(stored.size(), 5u);
        if (c.expected.empty()) {
            const int pattern = std::stoi(stored.at(c.name));
            EXPECT_TRUE(pattern >= 0 && pattern <= 7) << pattern;
        } else {
            EXPECT_EQ(stored.at(c.name), c.expected);
        }
    }
}

TEST_F(ReliabilityProgramTest, AnUnreadableSettingsFileIsKeptAsideAndTheRunStartsFromDefaults) {
    const std::vector<std::string> damaged = {
        "\"TempoBPM\"=dword:123456789",  // nine digits: no DWORD
        "\"TempoBPM\"=dword:",           // no digits
        "\"Volume\"=\"0.5",              // unclosed text
        "TempoBPM=dword:00000078",       // unquoted name
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        fresh_folder(line);
        store_raw({"\"Skin\"=\"Night\"", line});
        const std::string before = read_bytes(dir / "registry" / "HKEY_CURRENT_USER.reg");
        const RunResult r = run({"wait 300"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("HKEY_CURRENT_USER.reg cannot be read"), std::string::npos) << r.err;
        // The user's file survives, byte for byte, beside the new one.
        EXPECT_EQ(read_bytes(dir / "registry" / "HKEY_CURRENT_USER.reg.damaged"), before);
        EXPECT_EQ(registry()["TempoBPM"], "60");
        EXPECT_EQ(registry()["Skin"], "Classic");
    }
}

// A save that goes past the file-size limit fails like any other: said once, the run goes on
// to its end, the file stays as it was and no temporary file is left.
TEST_F(ReliabilityProgramTest, ASaveOverTheFileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
    std::vector<std::string> lines = {"\"TempoBPM\"=dword:00000064"};
    for (int i = 0; i < 2000; ++i)
        lines.push_back("\"Other" + std::to_string(i) + "\"=\"" + std::string(40, 'x') + "\"");
    store_raw(lines);
    const fs::path file = dir / "registry" / "HKEY_CURRENT_USER.reg";
    const std::string before = read_bytes(file);
    ASSERT_GT(before.size(), 64u * 1024);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit limit{32 * 1024, old.rlim_max};  // the run's stderr and log still fit
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const RunResult r = run({"key Right", "wait 100", "close", "wait 100"});
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r.status, 0) << r.err;
    size_t said = 0;
    for (size_t at = r.err.find("could not be saved"); at != std::string::npos;
         at = r.err.find("could not be saved", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(file), before);
    for (const auto& e : fs::directory_iterator(dir / "registry"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A skin or language file whose name is not UTF-8 (Latin-1, from an older system) is stored
// by the bytes of its name, and the next start chooses it again.
TEST_F(ReliabilityProgramTest, ASkinOrLanguageNamedInLatin1IsChosenAgainAtTheNextStart) {
    struct Case {
        const char* name;
        std::string line;  // the stored setting, as the file holds it
    };
    const Case cases[] = {
        {"skin",
         "\"Skin\"=\"Fran\xE7"
         "ais\""},
        {"language", "\"Language\"=\"Caf\xE9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_folder(c.name);
        const fs::path program_dir = copy_program();
        std::ofstream(program_dir / "Caf\xE9.lng") << "Menu L1MENU\nPlay L1PLAY\nStop L1STOP\n";
        for (const auto& e : fs::directory_iterator(program_dir / "skins" / "Classic"))
            fs::copy_file(e.path(), dir / "windows" / e.path().filename());
        fs::rename(dir / "windows" / "Classic.skin", dir / "windows" /
                                                         "Fran\xE7"
                                                         "ais.skin");
        store_raw({c.line});
        const RunResult r = run({"wait 300"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string stored = read_bytes(dir / "registry" / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(stored.find(c.line + "\n"), std::string::npos) << stored;
    }
}

TEST_F(ReliabilityProgramTest, TwoCopiesStartedAtOnceRunOnlyOne) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fresh_folder(round);
        // Each copy screenshots once its main form runs; a copy that hands over never does.
        // Virtual time runs fast: the long wait keeps the first copy alive in real time long
        // enough that a loaded machine still starts the second one while it runs.
        std::vector<pid_t> pids;
        for (int copy = 0; copy < 2; ++copy) {
            const fs::path shot = dir / ("shot" + std::to_string(copy) + ".bmp");
            const fs::path script = dir / ("twice" + std::to_string(copy) + ".txt");
            std::ofstream(script) << "wait 200\nscreenshot " << shot.string() << "\nwait 300000\n";
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::setenv("METRONOME_BACKEND", "headless", 1);
                ::setenv("METRONOME_AUDIO", "null", 1);
                ::setenv("METRONOME_SCRIPT", script.c_str(), 1);
                ::setenv("METRONOME_REGISTRY_DIR", (dir / "registry").c_str(), 1);
                ::setenv("METRONOME_WINDOWS_DIR", (dir / "windows").c_str(), 1);
                ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
                ::execl(program.c_str(), program.c_str(), ("copy" + std::to_string(copy)).c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const int shots = static_cast<int>(fs::exists(dir / "shot0.bmp")) +
                          static_cast<int>(fs::exists(dir / "shot1.bmp"));
        EXPECT_EQ(shots, 1);
        EXPECT_EQ(registry().size(), 5u);
    }
}

// A second start while the first copy writes its log: the running copy's log stays whole.
TEST_F(ReliabilityProgramTest, ASecondStartLeavesTheRunningCopysLogWhole) {
    copy_program();  // a log of this test's own, beside its own program
    const fs::path log = dir / "program" / "metronome.txt";
    const fs::path shot = dir / "first.bmp";
    // Virtual time runs fast, but this wait lasts many seconds of real time; the copy is ended
    // once the second start is over.
    std::ofstream(dir / "first.txt")
        << "wait 200\nscreenshot " << shot.string() << "\nwait 50000000\n";
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::setenv("METRONOME_BACKEND", "headless", 1);
        ::setenv("METRONOME_AUDIO", "null", 1);
        ::setenv("METRONOME_SCRIPT", (dir / "first.txt").c_str(), 1);
        ::setenv("METRONOME_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        ::setenv("METRONOME_WINDOWS_DIR", (dir / "windows").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 6000 && !fs::exists(shot); ++i)
        ::usleep(10000);
    ASSERT_TRUE(fs::exists(shot)) << "the first copy never showed its main form";
    const std::string logged = read_bytes(log);
    ASSERT_GT(logged.size(), 2u);

    const fs::path second_shot = dir / "second.bmp";
    EXPECT_EQ(run({"wait 200", "screenshot " + second_shot.string()}).status, 0);
    EXPECT_FALSE(fs::exists(second_shot)) << "the second start handed over and ended";
    int status = 0;
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first copy still runs";
    const std::string after = read_bytes(log);
    ::kill(first, SIGTERM);
    ::waitpid(first, &status, 0);
    EXPECT_EQ(after.substr(0, logged.size()), logged) << "nothing emptied";
    EXPECT_EQ(after.find(std::string(4, '\0')), std::string::npos) << "no hole";
}

// A settings file exported on a PC: ANSI text, CRLF line ends, comments, keys of other
// programs. A run that changes one setting changes its line and no other byte.
TEST_F(ReliabilityProgramTest, AnAnsiSettingsFileComesBackByteForByteButTheChangedSetting) {
    const std::string before =
        "REGEDIT4\r\n\r\n; exported on a PC\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Caf\xE9 Soft]\r\n\"Ort\"=\"M\xFCnchen \x80 5\"\r\n"
        "\"Blob\"=hex:01,02,\\\r\n  03\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Zorquin]\r\n\"Log\"=dword:00000001\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\r\n\"TempoBPM\"=dword:0000003c\r\n"
        "\"Pattern\"=dword:00000000\r\n\"Volume\"=\"1.000000\"\r\n\"Skin\"=\"Classic\"\r\n"
        "\"Language\"=\"English\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\\xC9"
        "diteur]\r\n@=\"d\xE9"
        "faut\"\r\n";
    std::ofstream(dir / "registry" / "HKEY_CURRENT_USER.reg", std::ios::binary) << before;
    const RunResult r = run({"wait 500", "key Right", "wait 500"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = before;
    expected.replace(expected.find("dword:0000003c"), 14, "dword:0000003d");
    EXPECT_EQ(read_bytes(dir / "registry" / "HKEY_CURRENT_USER.reg"), expected);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace program_test
