// screen-settle: how long a program takes to show its window, read from the X server's own
// pixels, the same way for every program:
//
//   screen-settle [--quiet S] [--timeout S] -- PROGRAM ARGS...
//
// The screen ($DISPLAY's root window) is read before the start and then over and over through
// shared memory. "first_change_ms" is the first read that differs from the screen before the
// start (fork); "settled_ms" the last change before the screen stays unchanged for --quiet
// seconds (default 0.3). The program is then sent SIGTERM (SIGKILL after --timeout seconds,
// default 5, which also bounds the watch). Output: one "key value" a line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The root window's pixels, read through one shared-memory image.
class RootPixels {
public:
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_ || !XShmQueryExtension(display_))
            return false;
        const int s = DefaultScreen(display_);
        root_ = RootWindow(display_, s);
        image_ = XShmCreateImage(display_, DefaultVisual(display_, s), DefaultDepth(display_, s),
                                 ZPixmap, nullptr, &shm_, DisplayWidth(display_, s),
                                 DisplayHeight(display_, s));
        if (!image_)
            return false;
        shm_.shmid = shmget(
            IPC_PRIVATE,
            static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(image_->height),
            IPC_CREAT | 0600);
        if (shm_.shmid < 0)
            return false;
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        const bool attached = XShmAttach(display_, &shm_);
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        return attached;
    }
    ~RootPixels() {
        if (image_) {
            XShmDetach(display_, &shm_);
            image_->data = nullptr;
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        }
        if (display_)
            XCloseDisplay(display_);
    }
    // Reads the screen into pixels.
    bool read(std::vector<char>& pixels) {
        if (!XShmGetImage(display_, root_, image_, 0, 0, AllPlanes))
            return false;
        const size_t size =
            static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(image_->height);
        pixels.assign(image_->data, image_->data + size);
        return true;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

[[noreturn]] void usage() {
    std::fputs("usage: screen-settle [--quiet S] [--timeout S] -- PROGRAM ARGS...\n", stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    double quiet = 0.3;
    double timeout = 5;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage();
        if (a == "--quiet")
            quiet = std::atof(argv[++i]);
        else if (a == "--timeout")
            timeout = std::atof(argv[++i]);
        else
            usage();
    }
    if (i >= argc)
        usage();

    RootPixels screen;
    std::vector<char> before;
    if (!screen.open() || !screen.read(before)) {
        std::fputs("screen-settle: cannot read the X screen (DISPLAY, MIT-SHM)\n", stderr);
        return 1;
    }
    const int64_t start = now_ns();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::perror("execvp");
        _exit(127);
    }
    const int64_t quiet_ns = static_cast<int64_t>(quiet * 1e9);
    const int64_t deadline = start + static_cast<int64_t>(timeout * 1e9);
    std::vector<char> last = before;
    std::vector<char> now;
    int64_t first_change = -1;
    int64_t last_change = -1;
    while (now_ns() < deadline && screen.read(now)) {
        const int64_t t = now_ns();
        if (now != last) {
            if (first_change < 0)
                first_change = t;
            last_change = t;
            last.swap(now);
        } else if (last_change >= 0 && t - last_change >= quiet_ns) {
            break;
        }
    }
    kill(pid, SIGTERM);
    const int64_t kill_deadline = now_ns() + static_cast<int64_t>(timeout * 1e9);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (now_ns() > kill_deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    if (first_change < 0) {
        std::puts("first_change_ms n/a\nsettled_ms n/a");
        return 1;
    }
    std::printf("first_change_ms %.1f\nsettled_ms %.1f\n", (first_change - start) / 1e6,
                (last_change - start) / 1e6);
    return 0;
}
