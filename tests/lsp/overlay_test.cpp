// OverlayDos: buffers take precedence over the disk, every change goes to
// memory, the disk is never written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform/overlay_dos.h"
#include "tests/common/saved_env.h"
#include "tests/common/temp_tree.h"

namespace {

// Drive D at d/ of a temporary tree, the other settings cleared while it lives.
struct Tree {
    TempTree tmp;
    fs::path root = tmp.root();
    SavedEnv env;
    Tree() {
        env.clear();
        tmp.put("d/SRC/A.USM", "disk\r\n");
        tmp.put("d/SRC/OLD.CMM", "old");
        ::setenv("USMC_DRIVE_D", (root / "d").c_str(), 1);
    }
    ~Tree() { env.restore(); }
};

std::string read_all(Dos& dos, std::string_view path) {
    int f = -1;
    if (dos.fileOpen(path, f) != 0) return "<none>";
    std::string out;
    char buf[64];
    size_t got = 0;
    do {
        dos.fileRead(f, buf, sizeof buf, got);
        out.append(buf, got);
    } while (got == sizeof buf);
    IoStep step;
    dos.fileClose(f, step);
    return out;
}

}  // namespace

TEST(OverlayDos, BuffersFirstThenDiskAndNothingWritten) {
    Tree t;
    LinuxDos disk(::open("/dev/null", O_WRONLY), ::open("/dev/null", O_RDONLY));
    OverlayDos o;
    o.begin(disk, "CD");
    EXPECT_EQ(read_all(o, "D:\\SRC\\A.USM"), "disk\r\n");
    o.hold("d:\\src\\a.usm", "buffer\r\n");
    o.begin(disk, "CD");
    EXPECT_EQ(read_all(o, "D:\\SRC\\A.USM"), "buffer\r\n");

    // A directory made, a file written in it, an old file deleted: the run
    // sees them, the disk does not.
    ASSERT_TRUE(o.mkDir("D:\\OUT"));
    EXPECT_EQ(o.entryOf("D:\\OUT"), EntryKind::Dir);
    int f = -1;
    ASSERT_EQ(o.fileCreate("D:\\OUT\\X.CMM", Publish::Whole, "cannot create", f), 0);
    ASSERT_EQ(o.fileWrite(f, "abc", 3), 0);
    IoStep step;
    ASSERT_EQ(o.fileClose(f, step), 0);
    EXPECT_EQ(read_all(o, "D:\\OUT\\X.CMM"), "abc");
    EXPECT_EQ(o.eraseRegular("D:\\SRC\\OLD.CMM", "cannot delete"), 0);
    EXPECT_EQ(o.entryOf("D:\\SRC\\OLD.CMM"), EntryKind::None);
    std::vector<SearchRec> found;
    ASSERT_TRUE(o.findAll("D:\\SRC\\*.*", faAnyFile, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, "A.USM");
    ASSERT_TRUE(o.chDir("D:\\OUT"));
    EXPECT_EQ(o.getDir(), "D:\\OUT");
    EXPECT_EQ(read_all(o, "X.CMM"), "abc");

    EXPECT_FALSE(fs::exists(t.root / "d" / "OUT"));
    EXPECT_TRUE(fs::exists(t.root / "d" / "SRC" / "OLD.CMM"));
    std::ifstream in(t.root / "d" / "SRC" / "A.USM");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "disk\r");

    // A new run forgets what the last one changed, keeps the buffers.
    o.begin(disk, "CD");
    EXPECT_EQ(o.entryOf("D:\\OUT"), EntryKind::None);
    EXPECT_EQ(o.entryOf("D:\\SRC\\OLD.CMM"), EntryKind::File);
    EXPECT_EQ(read_all(o, "D:\\SRC\\A.USM"), "buffer\r\n");
}
