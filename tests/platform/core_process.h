#pragma once
// Runs a program with arguments (no shell) and collects its standard output and exit status.
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace core_test {

struct Ran {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
};

inline Ran run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    Ran ran;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        ran.out.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        ran.status = WEXITSTATUS(status);
    return ran;
}

}  // namespace core_test
