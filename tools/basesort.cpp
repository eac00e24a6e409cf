// The parts of namesort and numsort that are the same in both.
#include "tools/basesort.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "common/cp866.h"
#include "common/unalg44.h"
#include "platform/cmdline.h"
#include "platform/linux_dos.h"
#include "platform/sort_talk.h"

namespace {

// A number as decimal text, without leading blanks.
Str<12> num(int v) {
    char buf[12];
    // to_chars writes no terminating zero, so the length comes from r.ptr: 3449 gives four
    // characters. Twelve places hold any 32-bit int, the longest being -2147483648 with eleven.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Str<12>(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upcase(a[i]) != upcase(b[i])) return false;
    return true;
}

// Stops the run with the limit message once the user pressed Enter.
void limit_reached(Dos& dos) {
    dos.outln(cat(num(MAXBASE), "!!!"));
    dos.readLine();
}

}  // namespace

bool same_file(Dos& dos, std::string_view a, std::string_view b) {
    if (same_ignoring_case(a, b)) return true;
    std::string ha, hb;
    // A name that has no host path counts as different from the other.
    if (!dos.hostPath(a, ha) || !dos.hostPath(b, hb) || ha.empty() || hb.empty()) return false;
    struct stat sa, sb;
    bool ea = ::stat(ha.c_str(), &sa) == 0;
    bool eb = ::stat(hb.c_str(), &sb) == 0;
    // Device and inode together identify a host file, so two spellings that reach it through a
    // symbolic or hard link still match.
    if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Neither exists yet: the first one created would be found by the second.
    return !ea && !eb && same_ignoring_case(ha, hb);
}

bool START_CHECKS(Dos& dos, const SortArgs& args) {
    if (args.count < 2) {
        dos.outln("Откуда?  Куда?"_cp);
        return false;
    }
    if (args.input == args.output || same_file(dos, args.input, args.output)) {
        dos.outln("Откуда = Куда "_cp);
        return false;
    }
    // The input and output pair is already ruled out above, so only the two pairs with the groups
    // file remain. The count is tested first because groups is empty without a third parameter.
    if (args.count >= 3 && (args.input == args.groups || args.groups == args.output ||
                            same_file(dos, args.input, args.groups) || same_file(dos, args.groups, args.output))) {
        dos.outln("Откуда = Куда = Куда "_cp);
        return false;
    }
    return true;
}

void dot_each_100(Dos& dos, int n) {
    if (n % 100 == 0) dos.out(".");
}

bool COUNT_LINE(Dos& dos, BaseSort& b) {
    dot_each_100(dos, b.K_KOM);
    if (b.K_KOM >= MAXBASE) {
        limit_reached(dos);
        // GROUPS_PASS returns nothing, so this flag is how its caller learns that the limit was
        // reached there.
        b.incomplete = true;
        return false;
    }
    ++b.K_KOM;
    return true;
}

void PUT_COUNT(Dos& dos, const BaseSort& b) {
    dos.outln();
    // COUNT_LINE never lets K_KOM pass MAXBASE, so the rest cannot be negative: 3000 lines leave
    // 449.
    dos.outln(cat("COUNT=", num(b.K_KOM), " FREE ", num(MAXBASE - b.K_KOM)));
}

void open_input(Dos& dos, TextIn& f, std::string_view path) {
    if (!f.open(dos, path)) fatal_sys(dos, path, "cannot open", errno, IoStep::Open);
}

void create_output(Dos& dos, TextOut& f, std::string_view path) {
    if (!f.create(dos, path)) fatal_sys(dos, path, "cannot create", errno, IoStep::Create);
}

void upcase_name(BaseSort& b) {
    // Character 13 and the value field keep their case. The line must have at least 12 characters,
    // which namesort ensures by its length check before the call.
    for (int i = 1; i <= 12; ++i) b.STRW.set(i, upcase(b.STRW.at(i)));
}

// Reuses the files, the counter and the tables of pass 1 and overwrites the sorted names, so it
// may run only after the output and the duplicate report are written and FLV and FLW are closed.
void GROUPS_PASS(Dos& dos, BaseSort& b, const SortArgs& args) {
    dos.outln();
    open_input(dos, b.FLV, args.input);
    create_output(dos, b.FLW, args.groups);
    // The count restarts because the whole input is read again. Lines that pass 1 skips or rejects
    // are counted here too, so this pass can reach the limit when pass 1 did not.
    b.K_KOM = 0;
    while (!b.FLV.eof()) {
        b.FLV.readLine(b.STRW);
        if (!COUNT_LINE(dos, b)) {
            b.FLV.close();
            b.FLW.close();
            return;
        }
        // The group code is padded to its six places so that every key has
        // all 12 characters that the sort compares.
        Str<12>& key = b.STR12[b.K_KOM];
        key = b.STRW.copy(7, 6);
        while (key.length() < 12) key.append(' ');
        b.STR4[b.K_KOM] = b.STRW.copy(14, 4);
    }
    b.FLV.close();
    // Sorting brings equal codes together, which the comparison of neighbours below depends on.
    PSRSH(sort_talk(dos), b.STR12, b.NOMS, b.K_KOM, 21);
    // Every key that differs from its successor, and the last key.
    for (int i = 1; i <= b.K_KOM - 1; ++i) {
        dot_each_100(dos, i);
        // For the sorted keys A, A, B the loop skips the first A and writes the second; B has no
        // successor and is written after the loop. With no lines the groups file stays empty.
        if (!(b.STR12[i + 1] == b.STR12[i])) b.FLW.writeln(b.STR12[i]);
    }
    if (b.K_KOM >= 1) b.FLW.writeln(b.STR12[b.K_KOM]);
    b.FLW.close();
}

int sorter_main(const char* program, std::string_view purpose, SortRun run, int argc, char** argv) {
    CmdLine cmd = read_cmdline(program, argc, argv, {});
    if (cmd.what == CmdLine::Usage) return usage_error(cmd.error);
    LinuxDos dos(1, 0);
    try {
        if (cmd.what == CmdLine::Help) {
            dos.outln(cat("Usage: ", program, " INPUT OUTPUT [GROUPS]"));
            dos.outln(purpose);
            dos.outln("GROUPS receives the distinct group codes (columns 7-12).");
            dos.outln("Exit status: 0 done; 1 a line rejected, a duplicate name or the 3449 limit;");
            dos.outln("64 a usage error; 2, 3, 5, 100, 101 a fatal input/output error.");
            dos.outln("Options: -h, --help this text; --version the version; -- ends the options.");
            dos.outln("Environment: USMC_DRIVE_X=/dir maps drive X: to a host directory;");
            dos.outln("USMC_CONSOLE=cp866 writes the screen as code page 866 (default UTF-8).");
            dos.finish();
            return 0;
        }
        if (cmd.what == CmdLine::Version) {
            dos.outln(cat(program, " ", USMC_VERSION));
            dos.finish();
            return 0;
        }
        // A wrong setting stops the program before it creates anything.
        if (std::string problem; !check_settings(problem)) return usage_error(std::string(program) + ": " + problem);
        SortArgs args;
        // Too few operands are not refused here: the count goes on to START_CHECKS, which prints
        // the message.
        args.count = static_cast<int>(cmd.operands.size());
        if (args.count >= 1) args.input = cmd.operands[0];
        if (args.count >= 2) args.output = cmd.operands[1];
        if (args.count >= 3) args.groups = cmd.operands[2];
        // The tables have thousands of entries per column, so they live on the heap; the pointer
        // also frees them when a FatalIo ends the run.
        auto tables = std::make_unique<BaseSort>();
        int code = run(dos, *tables, args);
        dos.finish();  // the screen sent: a failed write to it is the write error
        return code;
    } catch (const FatalIo& e) {
        return report_fatal(program, e);
    }
}
