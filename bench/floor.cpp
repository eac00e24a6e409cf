// The I/O floor of a compiler run: the least a program must do to read what
// usmc read and write what it wrote, with plain POSIX calls and nothing else.
//   bench_floor MANIFEST
// Each manifest line is one step:
//   R path        read the whole file
//   D path        make the directory
//   W size path   create the file with size bytes
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char g_buf[65536];

[[noreturn]] void die(const char* what, const char* path) {
    std::fprintf(stderr, "bench_floor: %s %s: %s\n", what, path, std::strerror(errno));
    std::exit(1);
}

void read_all(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("open", path);
    ssize_t n;
    while ((n = read(fd, g_buf, sizeof g_buf)) > 0) {
    }
    if (n < 0) die("read", path);
    close(fd);
}

void write_size(const char* path, long size) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) die("create", path);
    while (size > 0) {
        size_t part = size < static_cast<long>(sizeof g_buf) ? static_cast<size_t>(size) : sizeof g_buf;
        ssize_t w = write(fd, g_buf, part);
        if (w <= 0) die("write", path);
        size -= w;
    }
    if (close(fd) != 0) die("close", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_floor MANIFEST\n");
        return 64;
    }
    FILE* m = std::fopen(argv[1], "r");
    if (!m) die("open", argv[1]);
    std::memset(g_buf, 'x', sizeof g_buf);
    char line[4096];
    while (std::fgets(line, sizeof line, m)) {
        size_t len = std::strlen(line);
        if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        if (len < 3) continue;
        if (line[0] == 'R') {
            read_all(line + 2);
        } else if (line[0] == 'D') {
            if (mkdir(line + 2, 0777) != 0 && errno != EEXIST) die("mkdir", line + 2);
        } else if (line[0] == 'W') {
            char* end = nullptr;
            long size = std::strtol(line + 2, &end, 10);
            if (!end || *end != ' ') die("bad line", line);
            write_size(end + 1, size);
        }
    }
    std::fclose(m);
    return 0;
}
