#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "platform/window_state.h"

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x4E52544D;  // "MTRN"
constexpr uint32_t kMaxClassName = 256;
constexpr uint32_t kMaxText = 1u << 20;
// A second start waits this long for the running instance's window to take its text.
constexpr int kAnswerTimeoutMs = 15000;
// The request follows the connection at once: a connection that sends nothing is dropped.
constexpr int kRequestTimeoutMs = 2000;
// Connections served side by side; more are closed at once.
constexpr size_t kMaxConnections = 16;

// The folder must be a real directory of ours that nobody else may enter.
bool is_private_dir(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The folders to use, best first: the user's runtime folder, else a private one in /tmp.
std::vector<std::string> private_dirs() {
    std::vector<std::string> out;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg && is_private_dir(xdg)) {
        std::string dir = std::string(xdg) + "/metronome";
        mkdir(dir.c_str(), 0700);
        if (is_private_dir(dir))
            out.push_back(dir);
    }
    std::string dir = "/tmp/metronome-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    if (is_private_dir(dir))
        out.push_back(dir);
    return out;
}

// Names become file names: letters, digits, '_', '-' and '.' stay, the rest is escaped.
std::string file_name(const std::wstring& name) {
    std::string out;
    for (wchar_t c : name) {
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
            c == L'_' || c == L'-' || (c == L'.' && !out.empty())) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%%%X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// The lock and the socket of a name share the first folder where a socket path fits, so every
// process of the user finds the same pair.
std::optional<std::string> base_path(const std::wstring& name) {
    for (const std::string& dir : private_dirs()) {
        std::string base = dir + "/" + file_name(name);
        if (base.size() + 5 < sizeof(sockaddr_un{}.sun_path))
            return base;
    }
    return std::nullopt;
}

std::optional<std::string> socket_path(const std::wstring& name) {
    auto base = base_path(name);
    if (!base)
        return std::nullopt;
    return *base + ".sock";
}

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

void set_timeouts(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool get_u32(int fd, uint32_t& v) {
    uint8_t b[4];
    if (!read_all(fd, b, 4))
        return false;
    v = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
}

// A request: magic, class name length and text length in UTF-16 units, then both texts.
bool read_text(int fd, uint32_t units, std::wstring& out) {
    std::vector<unsigned char> bytes(size_t{units} * 2);
    if (!read_all(fd, bytes.data(), bytes.size()))
        return false;
    out = utf16le_to_wide(bytes.data(), units);
    return true;
}

struct Connection {
    int fd = -1;
    std::thread thread;
    bool finished = false;  // under the connections mutex
};

struct Server {
    std::wstring name;
    std::string path;
    int lock_fd = -1;  // the socket's lock, held while serving
    int listen_fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    bool stopping = false;                                   // under the state mutex
    std::vector<std::shared_ptr<detail::SentItem>> pending;  // under the state mutex
    std::mutex connections_mutex;
    std::list<Connection> connections;
};

std::mutex& server_mutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<Server>& server() {
    static auto* s = new std::unique_ptr<Server>;
    return *s;
}

// send_message that gives up when the server stops, so a program ending while a second start
// waits for an answer does not hang. True when the window's handler took the message.
bool send_or_abandon(Server& srv, WindowId window, uint32_t message, intptr_t lparam) {
    detail::State& s = detail::state();
    std::unique_lock lock(s.mutex);
    detail::WindowRec* w = detail::find_window_locked(s, window);
    if (!w || srv.stopping)
        return false;
    const ThreadId thread = w->thread;
    detail::Queue* target = detail::find_queue_locked(s, thread);
    if (!target)
        return false;
    auto item = std::make_shared<detail::SentItem>();
    item->window = window;
    item->message = message;
    item->lparam = lparam;
    item->wake = &item->own_wake;
    target->sent.push_back(item);
    detail::give_work_locked(*target);
    srv.pending.push_back(item);
    item->own_wake.wait(lock, [&] { return item->done || srv.stopping; });
    std::erase(srv.pending, item);
    if (!item->done) {
        if (detail::Queue* q = detail::find_queue_locked(s, thread))
            std::erase(q->sent, item);
        return false;
    }
    return item->delivered;
}

void serve(Server& srv, int fd) {
    set_timeouts(fd, kRequestTimeoutMs);
    if (!peer_is_same_user(fd))
        return;
    uint32_t magic = 0;
    uint32_t class_units = 0;
    uint32_t text_units = 0;
    if (!get_u32(fd, magic) || magic != kMagic || !get_u32(fd, class_units) ||
        !get_u32(fd, text_units) || class_units > kMaxClassName || text_units > kMaxText) {
        return;
    }
    std::wstring class_name;
    std::wstring text;
    if (!read_text(fd, class_units, class_name) || !read_text(fd, text_units, text))
        return;
    uint8_t taken = 0;
    if (WindowId window = find_window(class_name)) {
        std::u16string units = to_utf16(text);
        CopyData data{0, static_cast<uint32_t>(units.size() * 2), units.data()};
        taken = send_or_abandon(srv, window, WM_COPYDATA, reinterpret_cast<intptr_t>(&data));
    }
    write_all(fd, &taken, 1);
}

// With the connections mutex held: joins the connections that are done.
void reap_locked(Server& srv) {
    for (auto c = srv.connections.begin(); c != srv.connections.end();) {
        if (!c->finished) {
            ++c;
            continue;
        }
        c->thread.join();
        close(c->fd);
        c = srv.connections.erase(c);
    }
}

void accept_connection(Server& srv, int fd) {
    std::lock_guard guard(srv.connections_mutex);
    reap_locked(srv);
    if (srv.connections.size() >= kMaxConnections) {
        close(fd);
        return;
    }
    Connection& c = srv.connections.emplace_back();
    c.fd = fd;
    c.thread = std::thread([&srv, &c] {
        serve(srv, c.fd);
        // The peer sees the end now; the fd itself is closed when the thread is joined.
        shutdown(c.fd, SHUT_RDWR);
        std::lock_guard done(srv.connections_mutex);
        c.finished = true;
    });
}

void server_loop(Server* srv) {
    for (;;) {
        pollfd fds[2] = {{srv->listen_fd, POLLIN, 0}, {srv->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(srv->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                accept_connection(*srv, fd);
        }
    }
}

void stop_server_at_exit() {
    stop_instance_server();
}

// The lock of a socket: taken (the process id written into it) within wait, or -1 with
// held_by set to the holder's process id as it wrote it ("?" when unknown) when another holds
// it, and left empty when the lock cannot be made at all.
int take_socket_lock(const std::string& path, std::chrono::milliseconds wait,
                     std::string& held_by) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    const auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            close(fd);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            char pid[24] = {};
            const ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
            held_by = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string("?");
            while (!held_by.empty() && (held_by.back() == '\n' || held_by.back() == '\0'))
                held_by.pop_back();
            close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The number only helps a message; the lock is what counts.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0)
        (void)!pwrite(fd, pid.data(), pid.size(), 0);
    return fd;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::open(const std::wstring& name) {
    auto base = base_path(name);
    if (!base)
        return nullptr;
    std::string path = *base + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    release();
    close(fd_);
}

void InstanceLock::acquire() {
    if (held_)
        return;
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    held_ = true;
}

void InstanceLock::release() {
    if (!held_)
        return;
    flock(fd_, LOCK_UN);
    held_ = false;
}

bool hand_over_to_running_instance(const std::wstring& name, const std::wstring& class_name,
                                   const std::wstring& text) {
    auto path = socket_path(name);
    if (!path || class_name.size() > kMaxClassName || text.size() > kMaxText / 2)
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path->c_str(), path->size() + 1);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        peer_is_same_user(fd)) {
        set_timeouts(fd, kAnswerTimeoutMs);
        std::string request;
        std::string class_bytes;
        std::string text_bytes;
        wide_to_utf16le(class_name, class_bytes);
        wide_to_utf16le(text, text_bytes);
        put_u32(request, kMagic);
        put_u32(request, static_cast<uint32_t>(class_bytes.size() / 2));
        put_u32(request, static_cast<uint32_t>(text_bytes.size() / 2));
        request += class_bytes;
        request += text_bytes;
        uint8_t taken = 0;
        ok = write_all(fd, request.data(), request.size()) && read_all(fd, &taken, 1) && taken == 1;
    }
    close(fd);
    return ok;
}

InstanceServer start_instance_server(const std::wstring& name, std::chrono::milliseconds wait) {
    std::lock_guard guard(server_mutex());
    // One server per process; a second name is refused.
    if (server())
        return server()->name == name ? InstanceServer::kStarted : InstanceServer::kUnavailable;
    auto path = socket_path(name);
    if (!path)
        return InstanceServer::kUnavailable;
    std::string held_by;
    const int lock_fd = take_socket_lock(*path + ".lock", wait, held_by);
    if (lock_fd < 0) {
        if (held_by.empty())
            return InstanceServer::kUnavailable;
        std::fprintf(stderr,
                     "metronome: a running copy (process %s) holds %s but does not answer; "
                     "not starting a second copy\n",
                     held_by.c_str(), path->c_str());
        return InstanceServer::kHeldElsewhere;
    }
    auto srv = std::make_unique<Server>();
    srv->name = name;
    srv->path = *path;
    srv->lock_fd = lock_fd;
    srv->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (srv->listen_fd < 0) {
        close(lock_fd);
        return InstanceServer::kUnavailable;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path->c_str(), path->size() + 1);
    // With the socket's lock held, a socket there was left by an instance that ended without
    // cleaning up.
    unlink(path->c_str());
    if (bind(srv->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(srv->listen_fd, 8) != 0 || pipe2(srv->wake, O_CLOEXEC) != 0) {
        close(srv->listen_fd);
        close(lock_fd);
        return InstanceServer::kUnavailable;
    }
    chmod(path->c_str(), 0600);
    Server* raw = srv.get();
    srv->thread = std::thread(server_loop, raw);
    server() = std::move(srv);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(stop_server_at_exit);
    }
    return InstanceServer::kStarted;
}

void stop_instance_server() {
    std::unique_ptr<Server> srv;
    {
        std::lock_guard guard(server_mutex());
        srv = std::move(server());
    }
    if (!srv)
        return;
    {
        detail::State& s = detail::state();
        std::lock_guard lock(s.mutex);
        srv->stopping = true;
        for (const auto& item : srv->pending)
            item->own_wake.notify_all();
    }
    char byte = 1;
    (void)!write(srv->wake[1], &byte, 1);
    srv->thread.join();
    std::list<Connection> connections;
    {
        std::lock_guard guard(srv->connections_mutex);
        // Wakes the connections still reading or writing; their fds stay open until joined.
        for (Connection& c : srv->connections)
            shutdown(c.fd, SHUT_RDWR);
        connections.splice(connections.end(), srv->connections);
    }
    for (Connection& c : connections) {
        c.thread.join();
        close(c.fd);
    }
    close(srv->listen_fd);
    close(srv->wake[0]);
    close(srv->wake[1]);
    // The socket goes while its lock is still held, so no new server's socket is removed.
    unlink(srv->path.c_str());
    close(srv->lock_fd);
}

}  // namespace platform
