// cmmdump: prints command files (.cmm with 9-byte commands, .cmn with 7-byte
// commands) in readable form: the header counts, one line per command, the
// write strings, file names and SETPROC names. A file whose size does not
// match its header, a file of the other form or anything else that is not a
// command file is reported on standard error and gives exit status 1.
//
//   cmmdump FILE...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/values.h"
#include "compiler/lang/cmdtable.h"
#include "compiler/lang/narrowing.h"
#include "platform/cmdline.h"
#include "platform/dos.h"

namespace {

constexpr const char* PROGRAM = "cmmdump";
constexpr int EXIT_BAD_FILE = 1;

enum class Form { cmm, cmn, unknown };

struct Layout {
    size_t head;     // header bytes: 8 (doubled) or 4
    size_t command;  // bytes per command: 9 or 7
};

Layout LAYOUT(Form f) { return f == Form::cmm ? Layout{8, COMN_BYTES} : Layout{4, COM_BYTES}; }
const char* FORM_NAME(Form f) { return f == Form::cmm ? "9-byte command file (.cmm)" : "7-byte command file (.cmn)"; }

// Size a file of form f must have for header t.
size_t EXPECTED(Form f, const ASQ& t) {
    Layout l = LAYOUT(f);
    return l.head + l.command * t.NCOM + WSTR_SECTION_UNIT * t.NWSTR + NAME_ENTRY_BYTES * (t.NSTRF + t.NSVAR);
}

bool COUNTS_IN_LIMITS(const ASQ& t) {
    return t.NCOM >= 1 && t.NCOM <= MAXCMD && t.NWSTR <= MAXWRITECH && t.NSTRF <= MAXFILECOM && t.NSVAR <= STRVAR_CAP;
}

// The form an extension names, ignoring case.
Form FORM_OF(std::string_view path) {
    if (path.size() < 4) return Form::unknown;
    std::string ext(path.substr(path.size() - 4));
    for (char& ch : ext) ch = upcase(ch);
    if (ext == ".CMM") return Form::cmm;
    if (ext == ".CMN") return Form::cmn;
    return Form::unknown;
}

// Mnemonics of a code: the commands of the table that carry it, else those
// that narrowing turns into it, else "?".
std::string MNEMONIC(uint8_t code) {
    std::string names;
    auto add = [&](std::string_view n) {
        if (!names.empty()) names += '/';
        names.append(n);
    };
    for (int i = 1; i <= NTC; ++i)
        if (tc[i].code == code) add(tc[i].idtf.view());
    if (names.empty())
        for (int i = 1; i <= NTC; ++i)
            if (tc[i].code != code && NARROWS_TO(tc[i].code, code)) add(tc[i].idtf.view());
    return names.empty() ? "?" : names;
}

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// A length-prefixed entry of cap characters, trailing blanks dropped; a
// length byte beyond cap shows the whole entry.
std::string ENTRY_TEXT(const uint8_t* p, size_t cap) {
    size_t n = p[0] <= cap ? p[0] : cap;
    std::string v(reinterpret_cast<const char*>(p + 1), n);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // A control byte from the file is shown, never sent to the terminal.
    for (char& ch : v)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return "\"" + to_console(v) + "\"";
}

void ENTRIES(const char* title, const uint8_t* p, int count, size_t stride, size_t cap) {
    if (count == 0) return;
    std::printf("%s:\n", title);
    for (int k = 1; k <= count; ++k) std::printf("%4d  %s\n", k, ENTRY_TEXT(p + stride * (k - 1), cap).c_str());
}

void PRINT(std::string_view path, Form f, const std::vector<uint8_t>& b) {
    ASQ t{b[0], b[1], b[2], b[3]};
    Layout l = LAYOUT(f);
    std::printf("%s: %s, %zu bytes\n", std::string(path).c_str(), FORM_NAME(f), b.size());
    std::printf("NSVAR %d  NCOM %d  NWSTR %d  NSTRF %d\n", t.NSVAR, t.NCOM, t.NWSTR, t.NSTRF);
    std::printf("   #  code  command            OP1     OP2     OP3%s\n", f == Form::cmm ? "   OP4" : "");
    const uint8_t* p = b.data() + l.head;
    for (int k = 1; k <= t.NCOM; ++k, p += l.command) {
        std::printf("%4d  %02X    %-14s %7d %7d %7d", k, p[0], MNEMONIC(p[0]).c_str(), get16(p + 1), get16(p + 3),
                    get16(p + 5));
        if (f == Form::cmm) std::printf("  %04X", static_cast<uint16_t>(get16(p + 7)));
        std::printf("\n");
    }
    ENTRIES("write strings", p, t.NWSTR, WSTR_ENTRY_BYTES, 56);
    p += WSTR_SECTION_UNIT * t.NWSTR;
    ENTRIES("file names", p, t.NSTRF, NAME_ENTRY_BYTES, 8);
    p += NAME_ENTRY_BYTES * t.NSTRF;
    ENTRIES("names", p, t.NSVAR, NAME_ENTRY_BYTES, 8);
}

// Whether the directory that would hold path exists (a missing file is then
// "file not found", else "path not found").
bool parent_is_dir(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int FAIL(std::string_view path, const std::string& why) {
    write_error_line(std::string(PROGRAM) + ": " + std::string(path) + ": " + why);
    return EXIT_BAD_FILE;
}

// Whole file into b; the largest command file plus one byte is enough to
// tell that a file is too large. 0, or the exit status of a file that cannot
// be read, after its line on standard error.
int READ_FILE(const std::string& path, std::vector<uint8_t>& b) {
    auto fail = [&](const char* action, int err, IoStep step) {
        write_error_line(std::string(PROGRAM) + ": " + path + ": " + action + ": " + io_reason(err));
        return dos_status(err == ENOENT && !parent_is_dir(path) ? errNoDir : err, step);
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);  // a FIFO is refused, not waited on
    if (fd < 0) return fail("cannot open", errno, IoStep::Open);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : errNotRegular;
        ::close(fd);
        return fail("cannot open", err, IoStep::Open);
    }
    b.assign(CMM_MAX_BYTES + 1, 0);
    size_t size = 0;
    while (size < b.size()) {
        ssize_t n = ::read(fd, b.data() + size, b.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return fail("cannot read", err, IoStep::Read);
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    b.resize(size);
    return 0;
}

int DUMP(const std::string& path) {
    std::vector<uint8_t> b;
    if (int rc = READ_FILE(path, b)) return rc;
    size_t size = b.size();
    if (size > CMM_MAX_BYTES) return FAIL(path, "not a command file: larger than any command file");
    if (size < ASQ_BYTES) return FAIL(path, "truncated: shorter than the header");
    ASQ t{b[0], b[1], b[2], b[3]};
    if (!COUNTS_IN_LIMITS(t)) return FAIL(path, "not a command file: header counts out of range");

    Form named = FORM_OF(path);
    bool doubled = size >= 8 && std::memcmp(b.data(), b.data() + 4, 4) == 0;
    bool fitsCmm = doubled && size == EXPECTED(Form::cmm, t);
    bool fitsCmn = size == EXPECTED(Form::cmn, t);
    Form f = named;
    if (f == Form::unknown) f = fitsCmm ? Form::cmm : Form::cmn;
    if (f == Form::cmm ? fitsCmm : fitsCmn) {
        PRINT(path, f, b);
        return 0;
    }
    Form other = f == Form::cmm ? Form::cmn : Form::cmm;
    if (other == Form::cmm ? fitsCmm : fitsCmn)
        return FAIL(path, std::string("a ") + FORM_NAME(other) + ", not a " + FORM_NAME(f));
    size_t want = EXPECTED(f, t);
    std::string counts = std::to_string(size) + " bytes, the header calls for " + std::to_string(want);
    if (f == Form::cmm && size >= 8 && !doubled) return FAIL(path, "not a command file: the header is not doubled");
    if (size < want) return FAIL(path, "truncated: " + counts);
    return FAIL(path, "not a command file: " + counts);
}

}  // namespace

int MAIN(int argc, char** argv) {
    CmdLine cmd = read_cmdline(PROGRAM, argc, argv, {});
    if (cmd.what == CmdLine::Usage) return usage_error(cmd.error);
    if (cmd.what == CmdLine::Help) {
        std::printf("Usage: %s FILE...\n", PROGRAM);
        std::printf("Prints command files (.cmm, .cmn): header counts, commands, write strings,\n");
        std::printf("file names and names.\n");
        std::printf("Exit status: 0 done; 1 a file that is not a whole command file;\n");
        std::printf("64 a usage error; 2, 3, 5, 100 a file that cannot be read.\n");
        std::printf("Options: -h, --help this text; --version the version; -- ends the options.\n");
        return 0;
    }
    if (cmd.what == CmdLine::Version) {
        std::printf("%s %s\n", PROGRAM, USMC_VERSION);
        return 0;
    }
    if (cmd.operands.empty()) return usage_error(usage_line(PROGRAM, "no command file given"));
    int rc = 0;
    for (size_t i = 0; i < cmd.operands.size(); ++i) {
        if (i > 0) std::printf("\n");
        int r = DUMP(to_host(cmd.operands[i]));
        if (r != 0 && rc == 0) rc = r;
    }
    return rc;
}

int main(int argc, char** argv) { return stdout_checked(PROGRAM, MAIN(argc, argv)); }
