// Sources read ahead: whatever the thread managed before the program asks,
// the program reads each file exactly as it is, and a file that is not a
// small regular file is left to the program with its usual outcome.
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

// Every byte of a file as the text reader gives it, lines joined by LF.
std::string read_all(Dos& dos, std::string_view dosPath) {
    TextIn in;
    if (!in.open(dos, dosPath)) return "(cannot open)";
    std::string s;
    Text line;
    while (!in.eof()) {
        in.readLine(line);
        s.append(line.view());
        s += '\n';
    }
    return s;
}

// n bytes of text in lines of 9 characters and CR LF.
std::string text_of(size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += (i % 11 == 10) ? "\r\n" : std::string(1, static_cast<char>('a' + i % 26));
    s.resize(n);
    return s;
}

std::string lf_lines(const std::string& crlf) {
    std::string s;
    for (size_t i = 0; i < crlf.size(); ++i)
        if (crlf[i] != '\r') s += crlf[i];
    if (!s.empty() && s.back() != '\n') s += '\n';
    return s;
}

}  // namespace

using ReadAheadTest = PlatformTest;

TEST_F(ReadAheadTest, EveryFileReadsAsItIsWhateverWasReadAhead) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    const size_t sizes[] = {0, 1, 100, 8191, 8192, 8193, 20000};
    for (size_t i = 0; i < std::size(sizes); ++i) put("S" + std::to_string(i) + ".USM", text_of(sizes[i]));
    LinuxDos dos(nullFd, nullFd);
    dos.readSourcesAhead();
    ASSERT_TRUE(dos.chDir("D:\\"));
    // Each file is named ahead while the one before is read, as the job
    // loop does; the last one twice, the first never.
    for (size_t i = 0; i < std::size(sizes); ++i) {
        if (i + 1 < std::size(sizes)) dos.readAhead("s" + std::to_string(i + 1) + ".usm");
        dos.readAhead("S6.USM");
        EXPECT_EQ(read_all(dos, "S" + std::to_string(i) + ".USM"), lf_lines(text_of(sizes[i]))) << sizes[i];
    }
}

TEST_F(ReadAheadTest, WhatIsNotASmallRegularFileIsLeftToTheProgram) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    ASSERT_EQ(mkfifo(path("PIPE.USM").c_str(), 0600), 0);
    dir("DIR.USM");
    LinuxDos dos(nullFd, nullFd);
    dos.readSourcesAhead();
    ASSERT_TRUE(dos.chDir("D:\\"));
    for (const char* name : {"PIPE.USM", "DIR.USM", "NONE.USM"}) {
        dos.readAhead(name);  // never waits on the FIFO
        TextIn in;
        EXPECT_FALSE(in.open(dos, name)) << name;
    }
    errno = 0;
    dos.readAhead("PIPE.USM");
    TextIn in;
    EXPECT_FALSE(in.open(dos, "PIPE.USM"));
    EXPECT_EQ(errno, errNotRegular);
}
