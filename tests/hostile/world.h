// A temporary world for the hostile-input tests: a directory tree with the
// working directory w/ and drive D: at d/, a way to run a built program in
// it (optionally as an unprivileged user, optionally killed once it has
// shown a given text: standard output through a pipe, read as it comes),
// and a snapshot of every entry, so that a test can check that nothing but
// what it allows was changed. The settings of the run and the file helpers
// are those of every end-to-end test (tests/common/program_run.h).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/as_nobody.h"
#include "tests/common/program_run.h"

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, -1 when the program did not exit
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out, err;
};

class World {
    TempTree tree_;  // first: the paths below are made from it

public:
    fs::path root = tree_.root(), w = tree_.at("w"), d = tree_.at("d");

    World() {
        tree_.mkdir("w");
        tree_.mkdir("d");
    }

    fs::path at(std::string_view rel) const { return tree_.at(rel); }

    void file(std::string_view rel, std::string_view bytes) const { tree_.put(rel, bytes); }
    void fifo(std::string_view rel) const {
        fs::create_directories(at(rel).parent_path());
        if (mkfifo(at(rel).c_str(), 0666) != 0) std::abort();
    }
    void link(std::string_view rel, const std::string& target) const {
        fs::create_directories(at(rel).parent_path());
        fs::create_symlink(target, at(rel));
    }
    void dir(std::string_view rel) const { tree_.mkdir(rel); }
    std::string read(std::string_view rel) const { return tree_.read(rel); }

    // Every entry under the root: its kind, permissions and content (a
    // link's target, a file's bytes).
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> m;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            std::string rel = p.lexically_relative(root).string();
            struct stat st;
            if (lstat(p.c_str(), &st) != 0) continue;
            std::string v = std::to_string(st.st_mode) + ":";
            if (S_ISLNK(st.st_mode)) v += fs::read_symlink(p).string();
            else if (S_ISREG(st.st_mode)) v += read(rel);
            m[rel] = v;
        }
        return m;
    }

    // Lets an unprivileged user work in the tree (the entries a test makes
    // unreadable afterwards stay so).
    void openToAll() const {
        fs::permissions(root, fs::perms::all);
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_symlink()) continue;
            fs::permissions(it->path(), it->is_directory() ? fs::perms::all
                                                           : fs::perms::owner_read | fs::perms::owner_write |
                                                                 fs::perms::group_read | fs::perms::group_write |
                                                                 fs::perms::others_read | fs::perms::others_write);
        }
    }

    // The environment of every run: fixed clock, ticks and free space, the
    // raw code page 866 console, drive D:. extra entries NAME=VALUE replace
    // or add; "-NAME" removes.
    std::vector<std::string> environment(const std::vector<std::string>& extra) const {
        std::vector<std::string> env = FixedEnv();
        env.push_back("USMC_DRIVE_D=" + d.string());
        env.push_back("PATH=/usr/bin:/bin");
        for (const std::string& e : extra) {
            bool remove = e[0] == '-';
            std::string name = remove ? e.substr(1) : e.substr(0, e.find('='));
            std::erase_if(env, [&](const std::string& x) { return x.compare(0, name.size() + 1, name + "=") == 0; });
            if (!remove) env.push_back(e);
        }
        return env;
    }

    // Runs exe with args in w/, the keys as standard input. nobody: as the
    // unprivileged user 65534. killOn: once standard output shows this
    // text, the program gets signal sig (standard input stays open until
    // then, so that a wait for a key or a line keeps it there).
    Outcome run(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& extra,
                bool nobody = false, std::string_view keys = {}, std::string_view killOn = {}, int sig = 0) const {
        std::vector<std::string> argv;
        if (nobody) argv = {NOBODY_PREFIX};
        argv.push_back(exe);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = environment(extra);

        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        fs::path errFile = root / "stderr";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(w.c_str()) != 0) _exit(126);
            int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (e < 0) _exit(126);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(e, 2);
            close(in[1]);
            close(out[0]);
            std::vector<char*> a, v;
            for (auto& s : argv) a.push_back(s.data());
            a.push_back(nullptr);
            for (auto& s : env) v.push_back(s.data());
            v.push_back(nullptr);
            execve(a[0], a.data(), v.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (!keys.empty() && ::write(in[1], keys.data(), keys.size()) < 0) std::abort();
        if (killOn.empty()) close(in[1]);
        Outcome r;
        bool killed = killOn.empty();
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            r.out.append(buf, static_cast<size_t>(n));
            if (!killed && r.out.find(killOn) != std::string::npos) {
                kill(pid, sig);
                killed = true;
            }
        }
        if (!killOn.empty()) close(in[1]);
        close(out[0]);
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        }
        r.err = ReadFile(errFile);
        fs::remove(errFile);
        return r;
    }
};
