// Shared fixture of the platform tests: a fresh temporary directory, the
// platform's environment variables cleared (and restored afterwards), and
// the working directory put back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/tree_and_env.h"

class PlatformTest : public TreeAndEnv {
protected:
    std::string tmp = tree.root().string();  // real path of the temporary directory
    int nullFd = -1;                         // /dev/null: screen and keyboard of tests that use neither

    void SetUp() override {
        TreeAndEnv::SetUp();
        nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    }

    void TearDown() override {
        if (nullFd >= 0) close(nullFd);
        TreeAndEnv::TearDown();
    }

    std::string path(const std::string& rel) const { return tree.at(rel).string(); }
    void put(const std::string& rel, const std::string& bytes) const { tree.put(rel, bytes); }
    void dir(const std::string& rel) const { tree.mkdir(rel); }
    std::string slurp(const std::string& hostPath) const { return tree.read(hostPath); }
    bool exists(const std::string& hostPath) const { return tree.exists(hostPath); }

    // Names in a host directory, sorted.
    std::vector<std::string> list(const std::string& rel = "") const {
        std::vector<std::string> v;
        for (auto& e : std::filesystem::directory_iterator(tree.at(rel))) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};
