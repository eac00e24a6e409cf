// The settings the programs read from the environment (the drives, the
// console, the clock, the free space), taken away for a test and put back
// as they were after it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SavedEnv {
public:
    // Saves every setting and unsets it.
    void clear() {
        saved_.clear();
        for (const std::string& n : names()) {
            const char* v = std::getenv(n.c_str());
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n.c_str());
        }
    }
    // Puts every setting back as clear() found it.
    void restore() {
        for (auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
        saved_.clear();
    }

private:
    static std::vector<std::string> names() {
        std::vector<std::string> v = {"USMC_CONSOLE", "USMC_TICKS", "SOURCE_DATE_EPOCH", "USMC_FREE_BYTES"};
        for (char d = 'A'; d <= 'Z'; ++d) v.push_back(std::string("USMC_DRIVE_") + d);
        return v;
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
