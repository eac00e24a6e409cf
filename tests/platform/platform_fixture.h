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
#include <map>
#include <optional>
#include <string>
#include <vector>

// Gives each test a directory of its own under /tmp and an environment free of the USMC variables.
// SetUp saves and unsets each variable that envNames lists, notes the working directory and then
// makes the new one; TearDown goes back to the old working directory before it removes the
// temporary one. The file helpers take names relative to tmp, except slurp and exists, which want
// a host path such as path() returns.
class PlatformTest : public ::testing::Test {
protected:
    std::string tmp;  // real path of the temporary directory
    int nullFd = -1;  // /dev/null: screen and keyboard of tests that use neither

    static std::vector<std::string> envNames() {
        std::vector<std::string> v = {"USMC_CONSOLE", "USMC_TICKS", "SOURCE_DATE_EPOCH", "USMC_FREE_BYTES"};
        for (char c = 'A'; c <= 'Z'; ++c) v.push_back(std::string("USMC_DRIVE_") + c);
        return v;
    }

    void SetUp() override {
        for (const std::string& n : envNames()) {
            const char* v = std::getenv(n.c_str());
            // nullopt marks a variable that was not set, so that TearDown unsets it again; one set
            // to an empty string comes back empty.
            saved_[n] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(n.c_str());
        }
        char* c = getcwd(nullptr, 0);
        cwd_ = c ? c : "/";
        free(c);
        char templ[] = "/tmp/usmc_platform_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        // Symbolic links are resolved here, so paths built on tmp stay real ones even where /tmp
        // is itself a link.
        char* r = realpath(templ, nullptr);
        tmp = r;
        free(r);
        nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    }

    void TearDown() override {
        if (nullFd >= 0) close(nullFd);
        if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        std::error_code ec;
        // With an error code given, a removal that fails does not throw and the test keeps its
        // result.
        std::filesystem::remove_all(tmp, ec);
        for (auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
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
        // lstat does not follow links: a dangling symbolic link exists here.
        return lstat(hostPath.c_str(), &st) == 0;
    }
    // Names in a host directory, sorted.
    std::vector<std::string> list(const std::string& rel = "") const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(rel.empty() ? tmp : path(rel)))
            v.push_back(e.path().filename().string());
        // directory_iterator gives names in no fixed order.
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
    std::string cwd_;
};
