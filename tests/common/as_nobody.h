// Permission cases: sessions and CI run as root, where a file without read
// permission can still be read. AsNobody runs a piece of a test in a child
// process as the unprivileged user 65534 with no groups (what
// `setpriv --reuid=65534 --regid=65534 --clear-groups` does), and
// NOBODY_PREFIX is that command for running a built program. Files the child
// must reach need permissions for "others".
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

constexpr unsigned NOBODY = 65534;
#define NOBODY_PREFIX "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"

// Runs body() in a child as user 65534 (as root) or as the user it is (as
// anyone else); returns body's result, 125 when the user could not be
// changed, -1 when the child did not exit.
template <typename F>
int AsNobody(F body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
                               setresuid(NOBODY, NOBODY, NOBODY) != 0))
            _exit(125);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
