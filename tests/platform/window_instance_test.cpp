// The instance service between processes of one user. The refusal of another user needs root
// (to become that user in a child process) and POSIX calls to speak to the socket directly.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "platform/instance.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr uint32_t kDone = WM_USER + 77;

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: a socket path has at most 107 characters.
        dir_ = fs::path(METRONOME_TEST_TMP) / ("i" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        stop_instance_server();
        fs::remove_all(dir_);
    }

    // Pumps this thread's messages until the other thread posts kDone; returns the texts that
    // arrived as WM_COPYDATA.
    std::vector<std::wstring> pump_until_done(test::Recorder& rec) {
        Message m;
        while (get_message(m) && !(m.window == 0 && m.message == kDone))
            dispatch_message(m);
        std::vector<std::wstring> texts;
        for (const test::Received& r : rec.only(WM_COPYDATA))
            texts.push_back(last_text_[r.lparam]);
        return texts;
    }

    test::DeviceFixture device_;
    fs::path dir_;
    std::map<intptr_t, std::wstring> last_text_;
};

TEST_F(InstanceTest, without_a_running_instance_nothing_is_handed_over) {
    EXPECT_FALSE(
        hand_over_to_running_instance(L"SkinnerClass_Nobody", L"SkinnerClass_Nobody", L"x"));
}

TEST_F(InstanceTest, the_text_reaches_the_window_of_the_class_as_copy_data) {
    const std::wstring name = L"SkinnerClass_Quillmoor";
    ASSERT_TRUE(start_instance_server(name));
    test::Recorder rec;
    std::vector<uint32_t> byte_counts;
    rec.on_message = [&](WindowId, uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& answer) {
        if (msg != WM_COPYDATA)
            return false;
        const auto* data = reinterpret_cast<const CopyData*>(lp);
        EXPECT_EQ(wp, 0u);
        EXPECT_EQ(data->data, 0u);
        byte_counts.push_back(data->byte_count);
        last_text_[lp] = copy_data_text(*data);
        answer = 1;
        return true;
    };
    WindowId w = create_window(test::window_desc(name, {}, true), &rec);
    WindowId other = create_window(test::window_desc(L"SkinnerClass_Other", {}, true), &rec);
    ThreadId me = current_thread_id();
    auto sender = std::async(std::launch::async, [&] {
        bool to_window = hand_over_to_running_instance(name, name, L"--open \u00e9 file");
        bool to_missing = hand_over_to_running_instance(name, L"SkinnerClass_Missing", L"x");
        post_thread_message(me, kDone, 0, 0);
        return std::make_pair(to_window, to_missing);
    });
    auto texts = pump_until_done(rec);
    auto [to_window, to_missing] = sender.get();
    EXPECT_TRUE(to_window);
    EXPECT_FALSE(to_missing) << "no window of that class";
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"--open \u00e9 file");
    EXPECT_EQ(byte_counts, (std::vector<uint32_t>{2 * 13}));
    destroy_window(other);
    destroy_window(w);
}

TEST_F(InstanceTest, the_lock_is_shared_by_name) {
    auto first = InstanceLock::open(L"SkinnerClass_Lock");
    ASSERT_TRUE(first);
    first->acquire();
    EXPECT_TRUE(first->is_held());
    first->release();
    EXPECT_FALSE(first->is_held());
    EXPECT_TRUE(fs::exists(dir_ / "metronome" / "SkinnerClass_Lock.lock"));
    EXPECT_EQ(fs::status(dir_ / "metronome").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(InstanceTest, an_unsafe_runtime_folder_is_not_used) {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    auto lock = InstanceLock::open(L"SkinnerClass_Open");
    ASSERT_TRUE(lock) << "falls back to the private folder in /tmp";
    EXPECT_FALSE(fs::exists(dir_ / "metronome"));
}

// Another user reaching the socket (here through folders opened up on purpose) is refused by
// the server: the connection closes without an answer and no window hears of it.
TEST_F(InstanceTest, a_peer_of_another_user_is_refused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::wstring name = L"SkinnerClass_Guarded";
    ASSERT_TRUE(start_instance_server(name));
    test::Recorder rec;
    WindowId w = create_window(test::window_desc(name, {}, true), &rec);
    fs::path socket = dir_ / "metronome" / "SkinnerClass_Guarded.sock";
    ASSERT_TRUE(fs::exists(socket));
    chmod(dir_.c_str(), 0711);
    chmod((dir_ / "metronome").c_str(), 0711);
    chmod(socket.c_str(), 0666);

    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(11);
        // magic, class name length, text length (UTF-16 units), then the two texts
        std::string request = "MTRN";
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                request.push_back(static_cast<char>(v >> (8 * i)));
        };
        u32(static_cast<uint32_t>(name.size()));
        u32(1);
        for (wchar_t c : name + L"x") {
            request.push_back(static_cast<char>(c));
            request.push_back(0);
        }
        // The server may already have closed: no SIGPIPE.
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char answer = 0;
        _exit(read(fd, &answer, 1) == 1 ? 12 : 0);
    }
    ThreadId me = current_thread_id();
    auto waiter = std::async(std::launch::async, [&] {
        int status = 0;
        waitpid(child, &status, 0);
        post_thread_message(me, kDone, 0, 0);
        return status;
    });
    pump_until_done(rec);
    int status = waiter.get();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10/11: setup failed, 12: the server answered";
    EXPECT_TRUE(rec.only(WM_COPYDATA).empty());
    destroy_window(w);
}

}  // namespace
