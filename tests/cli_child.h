#pragma once
// selvane-cli as a child process: started with its stderr on a pipe, waited
// for with a deadline, so that a test can send it signals as a terminal does.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "eventually.h"

namespace selvane::testing {

// The program next to the test programs' build folder.
inline std::string cliPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "cli" /
            "selvane-cli")
        .string();
}

struct Child {
    pid_t pid = -1;
    int err = -1;  // its stderr
};

inline Child spawnCli(const std::vector<std::string>& args) {
    Child c;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = cliPath();
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&c.pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    c.err = err[0];
    return c;
}

// The exit status, or -1 when the child did not exit in time (it is then killed).
inline int waitExit(pid_t pid,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    int status = 0;
    if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

}  // namespace selvane::testing
