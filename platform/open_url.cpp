#include "platform/open_url.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// PATH is searched here, before fork, because the child may only make async-signal-safe calls.
std::string find_in_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
        candidate.append(1, '/').append(program);
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

}  // namespace

bool open_url(const std::string& url) {
    const std::string program = find_in_path("xdg-open");
    if (program.empty())
        return false;
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()),
                               nullptr};
    // The exec-failure pipe closes on a successful exec, so an empty read means it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    // Two forks: the browser is adopted by init and never left as our zombie.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::setsid();
            ::execve(program.c_str(), argv.data(), environ);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(report[1]);
        if (child < 0)
            ::_exit(1);
        int error = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        ::_exit(n == 0 ? 0 : 1);
    }
    ::close(report[0]);
    ::close(report[1]);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(middle, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
