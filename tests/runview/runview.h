// What a run sees, end to end: helpers shared by the tests of this folder.
// A project lives in tree/ of a temporary directory (config.trm, JOB.TRM and
// trmp.itg there, drive D: at tree/d); a run is started with posix_spawn, so
// that several runs can be started from several threads at once, its screen
// comes through a pipe (read as it comes, so that the test can send a signal
// once the run has shown a given number of lines) and its standard error
// goes to a file. A snapshot maps every file of a tree to its bytes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/program_run.h"

namespace runview {

namespace fs = std::filesystem;

// The Debug build runs the programs under the sanitizers, several times
// slower: its large projects are smaller.
#ifdef RUNVIEW_SMALL
inline constexpr int LARGE_ITEMS = 6;
inline constexpr int LARGE_LINES = 20;
#else
inline constexpr int LARGE_ITEMS = 20;  // x 150 sources
inline constexpr int LARGE_LINES = 40;
#endif

// A run that has not ended after this long is taken to hang: it is killed
// and the test fails. Far above what any run of these projects needs.
inline constexpr int HANG_SECONDS = 240;

struct Ended {
    int status = -1;           // exit status, -1 when a signal ended the run
    int signal = 0;            // the signal that ended it, 0 when it exited
    bool hung = false;         // killed by the test after HANG_SECONDS
    size_t linesAtSignal = 0;  // screen lines read before the signal was sent
    std::string out, err;
};

// A fresh temporary root; the tree below it is `tree`.
class Root {
    TempTree tmp_;  // first: the paths below are made from it

public:
    fs::path root = tmp_.root(), tree = tmp_.at("tree");
    Root() { tmp_.mkdir("tree/d"); }
};

// The settings of every run: fixed clock, ticks and free space, the raw code
// page 866 console, drive D: at tree/d.
inline std::vector<std::string> Env(const fs::path& tree) {
    std::vector<std::string> env = FixedEnv();
    env.push_back("USMC_DRIVE_D=" + (tree / "d").string());
    env.push_back("PATH=/usr/bin:/bin");
    return env;
}

// Runs argv in dir, standard input /dev/null. Once the screen has shown
// signalAt lines (0: never) the run gets sig; a run still going after
// HANG_SECONDS gets SIGKILL and is marked hung.
inline Ended Run(const fs::path& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 size_t signalAt = 0, int sig = 0) {
    Ended r;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    // A small pipe keeps the run close behind what the test has read.
    fcntl(out[0], F_SETPIPE_SZ, 4096);
    char errPath[] = "/tmp/usmc_runview_err_XXXXXX";
    int errFd = mkostemp(errPath, O_CLOEXEC);
    if (errFd < 0) std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<std::string> a = argv, e = env;
    std::vector<char*> av, ev;
    for (auto& s : a) av.push_back(s.data());
    av.push_back(nullptr);
    for (auto& s : e) ev.push_back(s.data());
    ev.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(errFd);
    if (rc != 0) {
        close(out[0]);
        unlink(errPath);
        r.err = "posix_spawn failed";
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(HANG_SECONDS);
    bool signalled = signalAt == 0, eof = false;
    size_t lines = 0;
    char buf[8192];
    int status = 0;
    for (;;) {
        if (!eof) {
            struct pollfd p = {out[0], POLLIN, 0};
            int n = poll(&p, 1, 500);
            if (n > 0) {
                ssize_t got = ::read(out[0], buf, sizeof buf);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    eof = true;
                } else {
                    for (ssize_t i = 0; i < got; ++i) {
                        r.out += buf[i];
                        if (buf[i] == '\n' && ++lines == signalAt && !signalled) {
                            kill(pid, sig);
                            signalled = true;
                            r.linesAtSignal = lines;
                        }
                    }
                }
            }
        } else {
            pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) break;
            usleep(2000);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.hung = true;
            break;
        }
    }
    close(out[0]);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.err = ReadFile(errPath);
    unlink(errPath);
    return r;
}

inline Ended Usmc(const fs::path& tree, size_t signalAt = 0, int sig = 0) {
    return Run(tree, {USMC_BIN}, Env(tree), signalAt, sig);
}

// Every regular file below dir, by its path relative to dir.
using Files = std::map<std::string, std::string>;
inline Files Snapshot(const fs::path& dir) {
    Files m;
    // clang-format off
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && !it->is_symlink())
            m[it->path().lexically_relative(dir).string()] = ReadFile(it->path());
        else if (it->is_directory())
            m[it->path().lexically_relative(dir).string() + "/"] = "";
    // clang-format on
    return m;
}

// The paths whose bytes differ between two snapshots, for a message.
inline std::string Differences(const Files& a, const Files& b) {
    std::string d;
    for (const auto& [rel, bytes] : a)
        if (!b.count(rel)) d += "only in the first: " + rel + "\n";
        else if (b.at(rel) != bytes) d += "differs: " + rel + "\n";
    for (const auto& [rel, bytes] : b)
        if (!a.count(rel)) d += "only in the second: " + rel + "\n";
    return d;
}

inline std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name a directory search lists: up to 8 characters, or up to 8, a dot
// and up to 3, none of them a dot or a blank.
inline bool Is83(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot), ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    for (std::string_view part : {base, ext})
        for (char c : part)
            if (c == '.' || c == ' ' || static_cast<unsigned char>(c) < 33) return false;
    return true;
}

// A command file or listing, as a search would list it.
inline bool IsOutput(const std::string& rel) {
    std::string name = fs::path(rel).filename().string();
    if (!Is83(name)) return false;
    std::string ext = Upper(fs::path(name).extension().string());
    return ext == ".CMM" || ext == ".CMN" || ext == ".LST";
}

// The lines of a text, each without its line end.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        v.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return v;
}

// A generated project of items x 150 sources of `lines` lines under tree
// (bench_gen), the parameter base sorted into place, and the extra lines
// appended to config.trm.
inline bool Generate(const fs::path& tree, int items, int files, int lines, std::string_view extraConfig = {}) {
    std::vector<std::string> gen = {BENCH_GEN_BIN, tree.string(), std::to_string(items), std::to_string(files),
                                    std::to_string(lines)};
    Ended g = Run(tree.parent_path(), gen, {"PATH=/usr/bin:/bin"});
    if (g.status != 0) return false;
    Ended s = Run(tree, {NAMESORT_BIN, "base.raw", (tree / "d/BASE/BASA.TRM").string()}, Env(tree));
    if (s.status != 0) return false;
    fs::remove(tree / "sortbas.ptk");
    if (!extraConfig.empty()) {
        std::string cfg = ReadFile(tree / "config.trm");
        WriteFile(tree / "config.trm", cfg + std::string(extraConfig));
    }
    return true;
}

inline void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace runview
