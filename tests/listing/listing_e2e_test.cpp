// Runs of the built usmc that write listings: a listing that cannot be
// written into its directory, run as an unprivileged user (root is denied
// nothing), and the stop after a listing on a nearly full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, std::string_view bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string S(std::string_view v) { return std::string(v); }

std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "  HALT\r\n";
    return s;
}

class ListingRun : public ::testing::Test {
protected:
    // The fatal error line of the listing LINE1usm\A.LST that host cannot take.
    static std::string Denied(const fs::path& host) {
        return "usmc: C:\\LINE1usm\\A.LST (" + host.string() + "): cannot create the listing: Permission denied\n";
    }

    fs::path root, work, io;
    std::vector<std::string> env;

    void SetUp() override {
        char tmpl[] = "/tmp/usmc_listing_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        work = root / "work";
        io = root / "io";
        fs::create_directories(work);
        fs::create_directories(io);
        // The unprivileged user must reach the tree and write the run log.
        fs::permissions(root, fs::perms::all);
        fs::permissions(work, fs::perms::all);
        fs::permissions(io, fs::perms::all);
        env = {"USMC_TICKS=0", "SOURCE_DATE_EPOCH=1700000000", "USMC_CONSOLE=cp866", "USMC_FREE_BYTES=100000000"};
        for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = getenv(pass)) env.push_back(std::string(pass) + "=" + v);
        // The source trace on, so that a preprocessing failure is listed.
        WriteFile(work / "config.trm", "EQVIP\r\nSOURCE2\r\n");
    }
    void TearDown() override {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // usmc with args in work; as user 65534 through setpriv when asNobody.
    Result Usmc(std::vector<std::string> args, bool asNobody, std::string_view keys = {}) {
        WriteFile(io / "stdin", keys);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0) _exit(120);
            int in = open((io / "stdin").c_str(), O_RDONLY);
            int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0) _exit(121);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<std::string> cmd;
            if (asNobody) cmd = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            cmd.push_back(USMC_BIN);
            for (auto& a : args) cmd.push_back(a);
            std::vector<char*> argv;
            for (auto& a : cmd) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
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
};

// A.USM fails preprocessing (351 lines); its listing cannot be created in
// the read-only source directory: the run ends at once with the access
// error naming the listing, B.USM is not reached, and the sources stay.
TEST_F(ListingRun, ListingIntoAReadOnlyDirectoryIsFatal) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "B.USM", "  HALT\r\n");
    fs::permissions(src, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    Result r = Usmc({"LINE1"}, true);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.err, Denied(src / "A.LST"));
    EXPECT_NE(r.out.find(S("Некорректный файл LINE1USM\\A.USM [   1 ] "_cp)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_FALSE(fs::exists(src / "A.LST"));
    EXPECT_EQ(ReadFile(src / "A.USM"), Lines(351));
    EXPECT_EQ(ReadFile(src / "B.USM"), "  HALT\r\n");
}

// The directory is writable but an older listing of the file is read-only:
// it is not replaced and stays as it was.
TEST_F(ListingRun, ReadOnlyOlderListingIsLeftAsItWas) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "A.LST", "older listing\r\n");
    fs::permissions(src, fs::perms::all);
    fs::permissions(src / "A.LST", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Result r = Usmc({"LINE1"}, true);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.err, Denied(src / "A.LST"));
    EXPECT_EQ(ReadFile(src / "A.LST"), "older listing\r\n");
}

// The same run with the directory writable writes the listing and goes on.
TEST_F(ListingRun, PreprocessingListingOfAFailedSource) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "B.USM", "  HALT\r\n");
    Result r = Usmc({"LINE1"}, false);
    EXPECT_EQ(r.err, "");
    std::string want;
    for (int i = 1; i <= 349; ++i) {
        std::string n = std::to_string(i);
        want += "(P) " + std::string(3 - n.size(), '0') + n + "    HALT\r\n";
    }
    want += "(P) 350  " + S(";**** Превышено число строк (350) при чтении файла ****"_cp) + "\r\n";
    EXPECT_EQ(ReadFile(src / "A.LST"), want);
    EXPECT_NE(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_FALSE(fs::exists(src / "B.LST"));
}

// LIST confirmed with Enter and 5000 bytes free: the listing after the first
// file finds the disk short of 10240 bytes, so the run ends after that file
// with the normal shutdown, and the report counts only that file.
TEST_F(ListingRun, NearlyFullDiskStopsTheRunAfterTheFirstListedFile) {
    WriteFile(work / "config.trm", "EQVIP\r\nLIST\r\n");
    WriteFile(work / "LINE1usm" / "A.USM", "  HALT\r\n");
    WriteFile(work / "LINE1usm" / "B.USM", "  HALT\r\n");
    for (auto& e : env)
        if (e.rfind("USMC_FREE_BYTES=", 0) == 0) e = "USMC_FREE_BYTES=5000";
    Result r = Usmc({"LINE1"}, false, "\n");
    EXPECT_EQ(r.code, 1) << r.err;  // the run did not get through its job
    const std::string end = "KO" + S("НЕЦ ДИСКА"_cp) + "\n";
    size_t stop = r.out.find(end);
    ASSERT_NE(stop, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("PreProcess A.USM"), stop);
    EXPECT_EQ(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_NE(r.out.find("******************************\n" + S("Обработано         - 1 файлов"_cp)), std::string::npos);
    std::string log = ReadFile(work / "trmp.itg");
    EXPECT_NE(log.find(S("Обработано         - 1 файлов\r\nОшибочных файлов   - 0\r\n"_cp)), std::string::npos) << log;
}

}  // namespace
