/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of on_quit on an ordinary thread, free of the
 * limits of a signal handler. The handler writes a byte into a pipe on which the watcher thread
 * blocks, and the destructor sends a different byte to end that thread. The pipe is global because
 * a handler gets no object pointer.
 */
#include "platform/sdl/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::sdl {
namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previous_term {};
struct sigaction g_previous_int {};
struct sigaction g_previous_hup {};
bool g_installed_term = false;
bool g_installed_int = false;
bool g_installed_hup = false;

constexpr char kQuit = 1;
constexpr char kEnd = 0;

void on_signal(int sig) {
    // The interrupted code may not have read its errno yet.
    int saved = errno;
    // The next one is not caught: a user pressing Ctrl-C twice gets the usual end.
    signal(sig, SIG_DFL);
    char byte = kQuit;
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool install(int sig, struct sigaction& previous) {
    struct sigaction current {};
    // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(sig, &action, &previous) == 0;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {
    // Without a pipe no thread starts and no handler is installed, and the destructor has nothing
    // to undo.
    if (pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    watcher_ = std::thread([this] {
        char byte = kEnd;
        for (;;) {
            ssize_t n = read(g_pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || byte == kEnd)
                return;
            on_quit_();
        }
    });
    g_installed_term = install(SIGTERM, g_previous_term);
    g_installed_int = install(SIGINT, g_previous_int);
    // A closed terminal: the settings are saved as on any other asked-for end.
    g_installed_hup = install(SIGHUP, g_previous_hup);
}

QuitSignals::~QuitSignals() {
    if (!watcher_.joinable())
        return;
    // Handlers go before the pipe is closed, so later signals do not write to it.
    if (g_installed_term)
        sigaction(SIGTERM, &g_previous_term, nullptr);
    if (g_installed_int)
        sigaction(SIGINT, &g_previous_int, nullptr);
    if (g_installed_hup)
        sigaction(SIGHUP, &g_previous_hup, nullptr);
    char byte = kEnd;
    (void)!write(g_pipe[1], &byte, 1);
    // A thread cannot join itself; the pipe stays open for it to read the end byte.
    if (watcher_.get_id() == std::this_thread::get_id()) {
        watcher_.detach();
        return;
    }
    watcher_.join();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace platform::sdl
