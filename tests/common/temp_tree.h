// A fresh temporary directory for a test, removed with everything in it when
// the object goes, and the file helpers the fixtures share: the host path of
// a name in the tree, writing and reading bytes, making a directory, and
// whether an entry is there.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the bytes, making the directories on the way.
inline void WriteFile(const fs::path& p, std::string_view bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempTree {
public:
    // Made under /tmp, which every user may pass through, so that the cases
    // run as user 65534 reach the tree whatever TMPDIR says. The root is the
    // real path, so host paths a program reports compare equal to it.
    TempTree() {
        std::string t = "/tmp/usmc-test-XXXXXX";
        if (!mkdtemp(t.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + t);
        std::error_code ec;
        root_ = fs::canonical(t, ec);
        if (ec) {
            fs::remove(t, ec);
            throw std::system_error(ec, "realpath " + t);
        }
    }
    // Every entry gets its owner's rights back first (a test may have taken
    // them away), so that nothing of the tree is left.
    ~TempTree() {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!fs::is_symlink(it->symlink_status(ec)))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const fs::path& root() const { return root_; }

    // The host path of a name relative to the root; a host path stays as it is.
    fs::path at(const fs::path& rel) const { return root_ / rel; }

    void put(const fs::path& rel, std::string_view bytes) const { WriteFile(at(rel), bytes); }
    void mkdir(const fs::path& rel) const { fs::create_directories(at(rel)); }
    std::string read(const fs::path& rel) const { return ReadFile(at(rel)); }

    // Whether there is an entry of that name; a link that leads nowhere is one.
    bool exists(const fs::path& rel) const {
        struct stat st;
        return lstat(at(rel).c_str(), &st) == 0;
    }

private:
    fs::path root_;
};
