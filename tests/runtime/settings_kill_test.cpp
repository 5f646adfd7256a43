// Settings written the way the program writes them at exit, by a process killed (SIGKILL) at a
// hundred random moments: the stored file always reads back, and each value is the old or the
// new one, in the order they are written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "runtime/registry.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kKey[] = L"HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome";
constexpr int kValues = 5;

// Generation g of the five settings; value i of generation g is write number g * 5 + i.
void write_value(int i, uint32_t g) {
    switch (i) {
        case 0:
            os::reg_write_dword(kKey, L"TempoBPM", 30 + g);
            break;
        case 1:
            os::reg_write_dword(kKey, L"Pattern", g);
            break;
        case 2:
            os::reg_write_string(kKey, L"Volume", std::to_wstring(g) + L".000000");
            break;
        case 3:
            os::reg_write_string(kKey, L"Skin", L"Skin" + std::to_wstring(g));
            break;
        default:
            os::reg_write_string(kKey, L"Language", L"Language" + std::to_wstring(g));
            break;
    }
}

// The generation each value holds, or -1 when missing or unreadable.
int64_t generation_of(int i) {
    uint32_t d = 0;
    std::wstring s;
    switch (i) {
        case 0:
            return os::reg_read_dword(kKey, L"TempoBPM", d) && d >= 30 ? int64_t{d} - 30 : -1;
        case 1:
            return os::reg_read_dword(kKey, L"Pattern", d) ? int64_t{d} : -1;
        case 2:
            if (!os::reg_read_string(kKey, L"Volume", s) || s.size() < 8 ||
                s.substr(s.size() - 7) != L".000000")
                return -1;
            return std::stoll(s.substr(0, s.size() - 7));
        case 3:
            return os::reg_read_string(kKey, L"Skin", s) && s.rfind(L"Skin", 0) == 0
                       ? std::stoll(s.substr(4))
                       : -1;
        default:
            return os::reg_read_string(kKey, L"Language", s) && s.rfind(L"Language", 0) == 0
                       ? std::stoll(s.substr(8))
                       : -1;
    }
}

class SettingsKill : public scratch::Test {};

TEST_F(SettingsKill, KilledWhileWritingLeavesEachValueOldOrNewNeverADamagedFile) {
    // Shared with the writer: how many values it has finished writing.
    auto* done = static_cast<std::atomic<int64_t>*>(::mmap(nullptr, sizeof(std::atomic<int64_t>),
                                                           PROT_READ | PROT_WRITE,
                                                           MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    std::mt19937 random(20240601);
    const fs::path file = registry / "HKEY_CURRENT_USER.reg";
    // A first complete generation, so every later state has an old value to fall back on.
    for (int i = 0; i < kValues; ++i)
        write_value(i, 0);

    int64_t first = kValues;  // the write number the next writer starts with
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        done->store(first);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int64_t n = first;; ++n) {
                write_value(static_cast<int>(n % kValues), static_cast<uint32_t>(n / kValues));
                done->store(n + 1);
            }
        }
        // Kill somewhere inside the first few writes: after a random count of finished ones
        // and a random spin, so the signal also lands inside a write.
        const int64_t wait_for = first + std::uniform_int_distribution<int>(0, 6)(random);
        const int spins = std::uniform_int_distribution<int>(0, 200000)(random);
        while (done->load() < wait_for)
            ::sched_yield();
        std::atomic<int> spun{0};
        while (spun.fetch_add(1, std::memory_order_relaxed) < spins) {
        }
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        const int64_t finished = done->load();

        ASSERT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.damaged"));
        // Writes finished are there; the one under way may or may not be; none is torn.
        int64_t last = -1;  // the write number the file reflects
        for (int i = 0; i < kValues; ++i) {
            const int64_t g = generation_of(i);
            ASSERT_GE(g, 0) << "value " << i;
            last = std::max(last, g * kValues + i);
        }
        ASSERT_TRUE(last == finished - 1 || last == finished) << last << " / " << finished;
        for (int i = 0; i < kValues; ++i) {
            // Value i holds the newest generation written for it up to write number last.
            const int64_t expected = (last - i) / kValues;
            EXPECT_EQ(generation_of(i), expected) << "value " << i;
        }
        ASSERT_TRUE(fs::exists(file));
        first = last + 1;
    }
    ::munmap(done, sizeof(std::atomic<int64_t>));
}

}  // namespace
