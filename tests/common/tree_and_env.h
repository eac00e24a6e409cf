// Base of the fixtures that work in a temporary tree: the tree itself, the
// programs' settings taken from the environment for the test and put back
// after it, and the working directory put back where the test found it.
// A fixture that overrides SetUp or TearDown calls these first and last.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/saved_env.h"
#include "tests/common/temp_tree.h"

class TreeAndEnv : public ::testing::Test {
protected:
    TempTree tree;

    void SetUp() override {
        env_.clear();
        char* c = getcwd(nullptr, 0);
        cwd_ = c ? c : "/";
        free(c);
    }
    void TearDown() override {
        if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        env_.restore();
    }

private:
    SavedEnv env_;
    std::string cwd_;
};
