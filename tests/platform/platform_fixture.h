// Shared fixture of the platform tests: a fresh temporary directory, the
// platform's environment variables cleared (and restored afterwards), and
// the working directory put back.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/saved_env.h"

class PlatformTest : public ::testing::Test {
protected:
    std::string tmp;  // real path of the temporary directory
    int nullFd = -1;  // /dev/null: screen and keyboard of tests that use neither

    void SetUp() override {
        env_.clear();
        char* c = getcwd(nullptr, 0);
        cwd_ = c ? c : "/";
        free(c);
        char templ[] = "/tmp/usmc_platform_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        char* r = realpath(templ, nullptr);
        tmp = r;
        free(r);
        nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    }

    void TearDown() override {
        if (nullFd >= 0) close(nullFd);
        if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
        env_.restore();
    }

    std::string path(const std::string& rel) const { return tmp + "/" + rel; }

    void put(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream f(path(rel), std::ios::binary);
        f << bytes;
    }
    void dir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }

    static std::string slurp(const std::string& hostPath) {
        std::ifstream f(hostPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static bool exists(const std::string& hostPath) {
        struct stat st;
        return lstat(hostPath.c_str(), &st) == 0;
    }
    // Names in a host directory, sorted.
    std::vector<std::string> list(const std::string& rel = "") const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(rel.empty() ? tmp : path(rel)))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    SavedEnv env_;
    std::string cwd_;
};
