// Runs a command several times and reports the median wall time and the
// largest peak resident memory of the runs.
//   bench_time RUNS SETUP -- COMMAND ARGS...
// SETUP is a shell command run (untimed) before every run, e.g. removing
// what the last run wrote; "" for none. The command's standard input is
// /dev/null and its output goes to /dev/null. Prints one line:
//   median_ms max_rss_kb exit_status
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: bench_time RUNS SETUP -- COMMAND ARGS...\n");
        return 64;
    }
    int runs = std::atoi(argv[1]);
    const char* setup = argv[2];
    if (runs < 1) runs = 1;
    std::vector<double> ms;
    long maxRss = 0;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        if (*setup && std::system(setup) != 0) {
            std::fprintf(stderr, "bench_time: setup failed: %s\n", setup);
            return 1;
        }
        struct timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            int nul = open("/dev/null", O_RDWR);
            dup2(nul, 0);
            dup2(nul, 1);
            execvp(argv[4], argv + 4);
            std::perror(argv[4]);
            _exit(127);
        }
        int st = 0;
        struct rusage ru;
        if (wait4(pid, &st, 0, &ru) != pid) return 1;
        clock_gettime(CLOCK_MONOTONIC, &t1);
        ms.push_back((t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6);
        maxRss = std::max(maxRss, static_cast<long>(ru.ru_maxrss));
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        if (status == 127) return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.1f %ld %d\n", ms[ms.size() / 2], maxRss, status);
    return 0;
}
