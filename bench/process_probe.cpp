// process-probe: runs one program and measures it from outside, as a user's system monitor
// would, without touching its code:
//
//   process-probe [--settle S] [--first CMD] [--first-settle S] [--measure S] [--then CMD]
//                 [--then-settle S] [--then-measure S] [--trace] [--timeout S] -- PROGRAM ARGS...
//
// Without --measure the program runs to its end and the probe reports its wall time (monotonic
// clock) and CPU time (wait4). With --measure the program is left running for --settle seconds;
// --first CMD then runs (e.g. pressing a peer's Start button) and --first-settle passes; its CPU
// use over --measure seconds is taken from the kernel's per-thread run times; with --then, the
// shell command CMD runs next (e.g. a key press through xdotool), and a second window is
// measured. The program is then sent SIGTERM, and SIGKILL if it outlives --timeout. --trace hands
// it METRONOME_TRACE_FD and reports the first-frame and first-sample times from the start (fork).
// Output: one "key value" a line.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    double settle = 0;
    double measure = 0;
    std::string first;
    double first_settle = 0;
    std::string then;
    double then_settle = 0;
    double then_measure = 0;
    bool trace = false;
    double timeout = 120;  // after the last window when measuring
    std::vector<char*> command;
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: process-probe [--settle S] [--first CMD] [--first-settle S] [--measure S]\n"
        "                     [--then CMD] [--then-settle S] [--then-measure S] [--trace]\n"
        "                     [--timeout S] -- PROGRAM ARGS...\n",
        stderr);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    auto number = [&](int& at) {
        if (at + 1 >= argc)
            usage();
        char* end = nullptr;
        const double v = std::strtod(argv[++at], &end);
        if (*end != '\0' || v < 0)
            usage();
        return v;
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--settle")
            o.settle = number(i);
        else if (a == "--measure")
            o.measure = number(i);
        else if (a == "--then-settle")
            o.then_settle = number(i);
        else if (a == "--then-measure")
            o.then_measure = number(i);
        else if (a == "--timeout")
            o.timeout = number(i);
        else if (a == "--trace")
            o.trace = true;
        else if (a == "--first-settle")
            o.first_settle = number(i);
        else if (a == "--first" && i + 1 < argc)
            o.first = argv[++i];
        else if (a == "--then" && i + 1 < argc)
            o.then = argv[++i];
        else
            usage();
    }
    for (; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (o.command.empty())
        usage();
    o.command.push_back(nullptr);
    return o;
}

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void sleep_s(double s) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(s);
    t.tv_nsec = static_cast<long>((s - static_cast<double>(t.tv_sec)) * 1e9);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Run time of every thread of the process so far, in nanoseconds (schedstat is exact to the
// nanosecond where the tick-based utime would be 10 ms coarse). Threads that ended are gone
// from the sum, so windows are only taken while the program is steady.
int64_t process_run_ns(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    int64_t total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long run = 0;
        if (in >> run)
            total += run;
    }
    closedir(d);
    return total;
}

int thread_count(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    int n = 0;
    while (dirent* e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// Context switches of every thread: a thread that polls shows as a steady count.
long long process_wakeups(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    long long total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    closedir(d);
    return total;
}

long status_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::atol(line.c_str() + len + 1);
    }
    return -1;
}

void measure_window(pid_t pid, double seconds, const char* prefix) {
    const int64_t t0 = now_ns();
    const int64_t r0 = process_run_ns(pid);
    const long long w0 = process_wakeups(pid);
    sleep_s(seconds);
    const int64_t r1 = process_run_ns(pid);
    const long long w1 = process_wakeups(pid);
    const int64_t t1 = now_ns();
    const double wall = static_cast<double>(t1 - t0) / 1e9;
    std::printf("%s_cpu_percent %.4f\n", prefix,
                100.0 * static_cast<double>(r1 - r0) / static_cast<double>(t1 - t0));
    std::printf("%s_wakeups_per_s %.1f\n", prefix, static_cast<double>(w1 - w0) / wall);
    std::printf("%s_threads %d\n", prefix, thread_count(pid));
}

// Reads "name ns" lines from the trace pipe without blocking.
void read_trace(int fd, std::string& buffer, std::map<std::string, int64_t>& points) {
    char chunk[256];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        buffer.append(chunk, static_cast<size_t>(n));
    size_t eol;
    while ((eol = buffer.find('\n')) != std::string::npos) {
        std::istringstream line(buffer.substr(0, eol));
        buffer.erase(0, eol + 1);
        std::string name;
        long long ns = 0;
        if (line >> name >> ns)
            points.emplace(name, ns);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    int pipe_fds[2] = {-1, -1};
    if (o.trace && pipe(pipe_fds) != 0) {
        std::perror("pipe");
        return 1;
    }
    const int64_t start = now_ns();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        if (o.trace) {
            close(pipe_fds[0]);
            setenv("METRONOME_TRACE_FD", std::to_string(pipe_fds[1]).c_str(), 1);
        }
        execvp(o.command[0], o.command.data());
        std::perror(o.command[0]);
        _exit(127);
    }
    std::string trace_buffer;
    std::map<std::string, int64_t> points;
    if (o.trace) {
        close(pipe_fds[1]);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    }

    long peak_kb = -1;
    if (o.measure > 0) {
        sleep_s(o.settle);
        if (!o.first.empty()) {
            if (std::system(o.first.c_str()) != 0)
                std::fprintf(stderr, "process-probe: \"%s\" failed\n", o.first.c_str());
            sleep_s(o.first_settle);
        }
        measure_window(pid, o.measure, "window");
        peak_kb = status_kb(pid, "VmHWM");
        if (!o.then.empty()) {
            if (std::system(o.then.c_str()) != 0)
                std::fprintf(stderr, "process-probe: \"%s\" failed\n", o.then.c_str());
            sleep_s(o.then_settle);
            if (o.then_measure > 0)
                measure_window(pid, o.then_measure, "then");
            peak_kb = std::max(peak_kb, status_kb(pid, "VmHWM"));
        }
        kill(pid, SIGTERM);
    }

    // Waits for the end, killing the program when it outlives the timeout.
    int status = 0;
    rusage usage{};
    const int64_t deadline = now_ns() + static_cast<int64_t>(o.timeout * 1e9);
    bool killed = false;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (o.trace)
            read_trace(pipe_fds[0], trace_buffer, points);
        if (!killed && now_ns() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
            std::fputs("process-probe: timed out, killed\n", stderr);
        }
        sleep_s(0.0005);
    }
    const int64_t end = now_ns();
    if (o.trace) {
        read_trace(pipe_fds[0], trace_buffer, points);
        close(pipe_fds[0]);
    }
    for (const auto& [name, ns] : points)
        std::printf("first_%s_ms %.2f\n", name.c_str(), static_cast<double>(ns - start) / 1e6);
    if (o.measure <= 0) {
        const double cpu =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("wall_s %.4f\n", static_cast<double>(end - start) / 1e9);
        std::printf("cpu_s %.4f\n", cpu);
    }
    std::printf("peak_rss_mb %.2f\n",
                static_cast<double>(std::max(peak_kb, usage.ru_maxrss)) / 1024.0);
    if (WIFEXITED(status))
        std::printf("exit_status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        std::printf("exit_signal %d\n", WTERMSIG(status));
    return 0;
}
