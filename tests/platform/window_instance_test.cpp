// The instance service between processes of one user. The refusal of another user needs root
// (to become that user in a child process) and POSIX calls to speak to the socket directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "platform/instance.h"
#include "platform/window_state.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr uint32_t kDone = WM_USER + 77;

// Whether a message sent from another thread waits in thread's queue, not yet taken.
bool has_sent_waiting(ThreadId thread) {
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    detail::Queue* q = detail::find_queue_locked(s, thread);
    return q && !q->sent.empty();
}

// Waits (in real time, as the server does) until the server's WM_COPYDATA waits for thread.
::testing::AssertionResult wait_for_sent(ThreadId thread) {
    for (int i = 0; i < 20000; ++i) {
        if (has_sent_waiting(thread))
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "the hand-over never reached the window's thread";
}

// A client that connects to the socket and then says nothing.
int idle_connection(const fs::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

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

TEST_F(InstanceTest, WithoutARunningInstanceNothingIsHandedOver) {
    EXPECT_FALSE(
        hand_over_to_running_instance(L"SkinnerClass_Nobody", L"SkinnerClass_Nobody", L"x"));
}

TEST_F(InstanceTest, TheTextReachesTheWindowOfTheClassAsCopyData) {
    const std::wstring name = L"SkinnerClass_Quillmoor";
    ASSERT_EQ(start_instance_server(name), InstanceServer::kStarted);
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

// The running instance answers "taken" only when its window's handler took the text: a copy
// that closes, a window that goes, or a window thread that ends before the text arrives leave
// the second start free to start as the first.
TEST_F(InstanceTest, ATextThatNoWindowTookIsNotReportedAsTaken) {
    enum class Goes { kInstanceCloses, kWindowGoes, kWindowThreadEnds };
    const struct {
        const char* name;
        Goes goes;
    } cases[] = {
        {"the instance closes before its window answers", Goes::kInstanceCloses},
        {"the window goes before it answers", Goes::kWindowGoes},
        {"the window's thread ends before it answers", Goes::kWindowThreadEnds},
    };
    const std::wstring name = L"SkinnerClass_Closing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(start_instance_server(name), InstanceServer::kStarted);
        test::Recorder rec;
        std::promise<std::pair<WindowId, ThreadId>> made;
        std::promise<void> end_thread;
        std::thread owner;
        WindowId w = 0;
        ThreadId window_thread = current_thread_id();
        if (c.goes == Goes::kWindowThreadEnds) {
            owner = std::thread([&] {
                WindowId own = create_window(test::window_desc(name, {}, true), &rec);
                made.set_value({own, current_thread_id()});
                end_thread.get_future().wait();  // ends without taking its messages
            });
            std::tie(w, window_thread) = made.get_future().get();
        } else {
            w = create_window(test::window_desc(name, {}, true), &rec);
        }
        auto sender = std::async(
            std::launch::async, [&] { return hand_over_to_running_instance(name, name, L"late"); });
        ASSERT_TRUE(wait_for_sent(window_thread));
        switch (c.goes) {
            case Goes::kInstanceCloses:
                stop_instance_server();
                break;
            case Goes::kWindowGoes: {
                destroy_window(w);
                Message m;
                while (peek_message(m))
                    dispatch_message(m);
                break;
            }
            case Goes::kWindowThreadEnds:
                end_thread.set_value();
                owner.join();
                break;
        }
        EXPECT_FALSE(sender.get());
        EXPECT_TRUE(rec.only(WM_COPYDATA).empty());
        if (c.goes == Goes::kInstanceCloses)
            destroy_window(w);
        stop_instance_server();
    }
}

// Connections are served side by side: clients that connect and say nothing do not keep a
// second start from handing over its text.
TEST_F(InstanceTest, IdleConnectionsDoNotHoldUpAHandOver) {
    const std::wstring name = L"SkinnerClass_Busy";
    ASSERT_EQ(start_instance_server(name), InstanceServer::kStarted);
    test::Recorder rec;
    rec.on_message = [&](WindowId, uint32_t msg, uintptr_t, intptr_t lp, intptr_t& answer) {
        if (msg != WM_COPYDATA)
            return false;
        last_text_[lp] = copy_data_text(*reinterpret_cast<const CopyData*>(lp));
        answer = 1;
        return true;
    };
    WindowId w = create_window(test::window_desc(name, {}, true), &rec);
    const fs::path socket = dir_ / "metronome" / "SkinnerClass_Busy.sock";
    const int idle[] = {idle_connection(socket), idle_connection(socket)};
    ASSERT_GE(idle[0], 0);
    ASSERT_GE(idle[1], 0);
    ThreadId me = current_thread_id();
    auto sender = std::async(std::launch::async, [&] {
        bool taken = hand_over_to_running_instance(name, name, L"through");
        post_thread_message(me, kDone, 0, 0);
        return taken;
    });
    auto texts = pump_until_done(rec);
    EXPECT_TRUE(sender.get());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"through"}));
    close(idle[0]);
    close(idle[1]);
    destroy_window(w);
}

// A socket whose lock a live process holds is never replaced; once the lock is free, a socket
// left behind is.
TEST_F(InstanceTest, ASocketWhoseLockIsHeldIsNeverReplaced) {
    const std::wstring name = L"SkinnerClass_Held";
    ASSERT_TRUE(InstanceLock::open(name)) << "makes the folder";
    const fs::path socket = dir_ / "metronome" / "SkinnerClass_Held.sock";
    // Another process's lock (flock locks of two opens conflict even within one process) and
    // its socket.
    int lock = ::open((socket.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::write(lock, "4242\n", 5), 5);
    int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(other, 1), 0);
    struct stat before {};
    ASSERT_EQ(stat(socket.c_str(), &before), 0);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(start_instance_server(name, std::chrono::milliseconds(100)),
              InstanceServer::kHeldElsewhere);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("process 4242"), std::string::npos) << said;
    struct stat after {};
    ASSERT_EQ(stat(socket.c_str(), &after), 0) << "the live holder's socket stays";
    EXPECT_EQ(after.st_ino, before.st_ino);

    close(lock);  // the holder ends without cleaning up: its socket stays behind
    EXPECT_EQ(start_instance_server(name, std::chrono::milliseconds(100)),
              InstanceServer::kStarted);
    ASSERT_EQ(stat(socket.c_str(), &after), 0);
    // The old socket's inode is still referenced by `other`, so it cannot be reused here.
    EXPECT_NE(after.st_ino, before.st_ino) << "the stale socket is replaced";
    close(other);
}

TEST_F(InstanceTest, TheLockIsSharedByName) {
    auto first = InstanceLock::open(L"SkinnerClass_Lock");
    ASSERT_TRUE(first);
    first->acquire();
    EXPECT_TRUE(first->is_held());
    first->release();
    EXPECT_FALSE(first->is_held());
    EXPECT_TRUE(fs::exists(dir_ / "metronome" / "SkinnerClass_Lock.lock"));
    EXPECT_EQ(fs::status(dir_ / "metronome").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(InstanceTest, AnUnsafeRuntimeFolderIsNotUsed) {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    auto lock = InstanceLock::open(L"SkinnerClass_Open");
    ASSERT_TRUE(lock) << "falls back to the private folder in /tmp";
    EXPECT_FALSE(fs::exists(dir_ / "metronome"));
}

// Another user reaching the socket (here through folders opened up on purpose) is refused by
// the server: the connection closes without an answer and no window hears of it.
TEST_F(InstanceTest, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::wstring name = L"SkinnerClass_Guarded";
    ASSERT_EQ(start_instance_server(name), InstanceServer::kStarted);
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
