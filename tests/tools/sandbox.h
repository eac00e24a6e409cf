// A temporary directory in which a built program runs: files are put in
// and read back as bytes, the program runs with the directory as its
// working directory, raw code page 866 (or UTF-8) console output and a given
// standard input.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temp_tree.h"

struct RunResult {
    int code = -1;    // exit code, or -1 when the program did not exit
    std::string out;  // standard output
    std::string err;  // standard error
};

class Sandbox {
public:
    Sandbox() { tree_.mkdir("work"); }

    const fs::path& dir() const { return dir_; }

    void put(const std::string& name, const std::string& bytes) const { tree_.put(dir_ / name, bytes); }
    bool has(const std::string& name) const { return tree_.exists(dir_ / name); }
    std::string get(const std::string& name) const { return tree_.read(dir_ / name); }

    // Runs exe with args in the work directory; the console as raw code page
    // 866 bytes, or as UTF-8 when rawConsole is false.
    RunResult run(const std::string& exe, const std::vector<std::string>& args, const std::string& input = "",
                  bool rawConsole = true) const {
        fs::path in = tree_.at("stdin"), out = tree_.at("stdout"), err = tree_.at("stderr");
        WriteFile(in, input);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            int fi = open(in.c_str(), O_RDONLY);
            int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fi < 0 || fo < 0 || fe < 0) _exit(126);
            dup2(fi, 0);
            dup2(fo, 1);
            dup2(fe, 2);
            if (rawConsole) setenv("USMC_CONSOLE", "cp866", 1);
            else unsetenv("USMC_CONSOLE");
            for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("USMC_DRIVE_") + d).c_str());
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        RunResult r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

private:
    TempTree tree_;
    fs::path dir_ = tree_.at("work");
};

// Lines joined with CR LF after each.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}
