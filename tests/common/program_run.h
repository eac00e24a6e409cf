// Running a built program end to end in a temporary directory tree: the
// tree itself, the fixed settings of every run (clock, ticks, free space,
// the raw code page 866 console), standard input from bytes or /dev/null,
// standard output and error caught in files, and the exit status. Also the
// byte helpers the expected files are written with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/as_nobody.h"
#include "tests/common/temp_tree.h"

struct Result {
    int code = -1;  // exit status, 128 + the signal when a signal ended the run
    std::string out, err;
};

inline std::string S(std::string_view v) { return std::string(v); }

// Every line followed by CR LF: a text file.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (std::string_view l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}
inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}
// Every line followed by LF: screen rows.
inline std::string Rows(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (std::string_view l : lines) {
        s += l;
        s += '\n';
    }
    return s;
}

// A fresh tree for runs: the working directory work/ and io/ for the
// standard streams.
struct RunTree : TempTree {
    fs::path work = at("work"), io = at("io");
    RunTree() {
        mkdir("work");
        mkdir("io");
    }
};

// Adds the sanitizers' options of the test's own run, so that a program of
// the Debug build reports as the test does.
inline void PassSanitizerOptions(std::vector<std::string>& env) {
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = getenv(pass)) env.push_back(std::string(pass) + "=" + v);
}

// The settings of every run: the clock at 14.11.2023 22:13, the tick
// counter frozen, plenty of free space, and (rawConsole) the screen as code
// page 866 bytes; then the sanitizers' options.
inline std::vector<std::string> FixedEnv(bool rawConsole = true) {
    std::vector<std::string> env = {"USMC_TICKS=0", "SOURCE_DATE_EPOCH=1700000000"};
    if (rawConsole) env.push_back("USMC_CONSOLE=cp866");
    env.push_back("USMC_FREE_BYTES=100000000");
    PassSanitizerOptions(env);
    return env;
}

struct RunOptions {
    std::optional<std::string_view> keys = std::nullopt;  // standard input, through io/stdin; /dev/null without
    bool asNobody = false;                                // as user 65534 through setpriv
    long fileLimit = 0;                                   // bytes a file may grow to, 0 no limit: a write past it fails
};

// Runs exe with args and exactly the environment env in dir; standard
// output and error go to io/stdout and io/stderr and come back in the result.
inline Result RunProgram(const fs::path& dir, const fs::path& io, const std::string& exe,
                         const std::vector<std::string>& args, std::vector<std::string> env, const RunOptions& o = {}) {
    fs::create_directories(io);
    if (o.keys) WriteFile(io / "stdin", *o.keys);
    std::vector<std::string> argv;
    if (o.asNobody) argv = {NOBODY_PREFIX};
    argv.push_back(exe);
    argv.insert(argv.end(), args.begin(), args.end());
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        int in = open(o.keys ? (io / "stdin").c_str() : "/dev/null", O_RDONLY);
        int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (o.fileLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {static_cast<rlim_t>(o.fileLimit), static_cast<rlim_t>(o.fileLimit)};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(123);
        }
        std::vector<char*> av, ev;
        for (std::string& a : argv) av.push_back(a.data());
        av.push_back(nullptr);
        for (std::string& v : env) ev.push_back(v.data());
        ev.push_back(nullptr);
        execve(av[0], av.data(), ev.data());
        _exit(122);
    }
    Result r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(io / "stdout");
    r.err = ReadFile(io / "stderr");
    return r;
}
