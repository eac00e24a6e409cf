// The fatal input/output error and the code page conversions.
#include "platform/dos.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// Turns failed file calls into FatalIo exceptions and one-line reports, and converts text between
// code page 866 and UTF-8. A failure enters through fatal_sys, where dos_status picks the exit
// status and io_reason the wording; fatal_line formats the caught error, converting its path with
// append_host, and write_error_line sends such a line out. The iconv descriptors are opened at
// first use, shared by later calls and reset before each conversion. Without a descriptor ASCII
// still passes, while other bytes become '?' or fail the strict form.
[[noreturn]] void fatal_io(std::string_view dosPath, int code, std::string_view reason) {
    throw FatalIo{std::string(dosPath), code, std::string(reason), {}, {}};
}

namespace {

// The drive letter a DOS path names, or that of the current directory.
char drive_of(Dos& dos, std::string_view dosPath) {
    char d = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath[0] : dos.getDir().at(1);
    return d >= 'a' && d <= 'z' ? static_cast<char>(d - 32) : d;
}

}  // namespace

int dos_status(int err, IoStep step) {
    // The step is tested before err, so a failed read is 100 even for an errno listed below, such
    // as EACCES.
    if (step == IoStep::Read) return dosReadError;
    if (step == IoStep::Write) return dosWriteError;
    switch (err) {
    case ENOENT: return dosFileNotFound;
    case errNoDir:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return dosPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case errNotRegular: return dosAccessDenied;
    // An errno not listed follows the direction of the step: EMFILE at Open gives 100, EIO at
    // Create gives 101.
    default: return step == IoStep::Open ? dosReadError : dosWriteError;
    }
}

std::string io_reason(int err) {
    if (err == errNotRegular) return "not a regular file";
    // Worded like a plain missing file, although dos_status gives 3 for it and 2 for ENOENT
    // itself.
    if (err == errNoDir) return std::strerror(ENOENT);
    if (err == 0) return "input/output error";
    return std::strerror(err);
}

[[noreturn]] void fatal_sys(std::string_view dosPath, std::string_view hostPath, std::string_view action, int err,
                            IoStep step) {
    throw FatalIo{std::string(dosPath), dos_status(err, step), io_reason(err), std::string(hostPath),
                  std::string(action)};
}

[[noreturn]] void fatal_sys(Dos& dos, std::string_view dosPath, std::string_view action, int err, IoStep step) {
    std::string host;
    // With no host path there is nothing for err to describe: err and step go unused and the
    // status is 3 whatever they hold.
    if (!dos.hostPath(dosPath, host) || host.empty()) {
        // Nothing resolved: the drive of the path is not mapped.
        char d = drive_of(dos, dosPath);
        std::string reason = "drive ";
        reason += d;
        reason += ": is not mapped (set USMC_DRIVE_";
        reason += d;
        reason += "=/some/dir)";
        throw FatalIo{std::string(dosPath), dosPathNotFound, reason, {}, std::string(action)};
    }
    fatal_sys(dosPath, host, action, err, step);
}

void write_error_line(std::string line) {
    // Text from outside (a path, a name) never reaches the terminal as a
    // control sequence.
    for (char& ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    line += '\n';
    // The write below bypasses stdio, so text still buffered for stderr has to go out first to
    // keep the order.
    std::fflush(stderr);
    const char* p = line.data();
    size_t n = line.size();
    while (n > 0) {
        // A call may take only part: if 60 of 100 bytes are accepted, p moves on by 60 and n falls
        // to 40. An interrupted call is repeated; another failure drops the rest silently.
        ssize_t w = ::write(2, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

int stdout_checked(const char* program, int rc) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return rc;
    int err = errno;
    if (err == EPIPE) return rc;
    write_error_line(
        fatal_line(program, FatalIo{"standard output", dosWriteError, io_reason(err), {}, "cannot write"}));
    return dosWriteError;
}

std::string fatal_line(const char* program, const FatalIo& e) {
    std::string line;
    line += program ? program : "usmc";
    line += ": ";
    size_t pathAt = line.size();
    append_host(line, e.path);
    // Compared after conversion, because e.path is in code page 866 and e.host is not; pathAt
    // leaves the program name out. A path /srv/a.trm that resolves to itself is printed once.
    if (!e.host.empty() && std::string_view(line).substr(pathAt) != e.host) {
        line += " (";
        line += e.host;
        line += ')';
    }
    line += ": ";
    if (!e.action.empty()) {
        line += e.action;
        line += ": ";
    }
    line += e.reason.empty() ? std::string("input/output error") : e.reason;
    return line;
}

namespace {

// Owns one iconv descriptor. iconv_open reports failure as (iconv_t)-1, so ok() has to be asked
// before cd is used, and the destructor must not close that value.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

Converter& to_utf8() {
    static Converter c("UTF-8", "CP866");
    return c;
}
Converter& to_866() {
    static Converter c("CP866", "UTF-8");
    return c;
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t utf8_len(unsigned char b) {
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

// Converts utf8 into code page 866, appending to out. strict: stop and fail
// at the first character without a spelling; else write '?' for it.
bool convert_from_host(std::string_view utf8, std::string& out, bool strict) {
    Converter& c = to_866();
    if (!c.ok()) {
        // No converter: ASCII passes, everything else has no spelling.
        for (unsigned char b : utf8) {
            // Works byte by byte, so a two-byte letter becomes two '?' here, where the iconv loop
            // below writes one.
            if (b < 0x80) out += static_cast<char>(b);
            else if (strict) return false;
            else out += '?';
        }
        return true;
    }
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buf[512];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(c.cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (r != static_cast<size_t>(-1)) continue;
        // buf is full, which is no bad character: iconv has already moved in and inLeft past what
        // it converted, so the loop goes on with an empty buf.
        if (errno == E2BIG) continue;
        if (strict) return false;
        // EILSEQ or EINVAL: one character without a spelling.
        out += '?';
        size_t skip = std::min(inLeft, utf8_len(static_cast<unsigned char>(*in)));
        if (skip == 0) skip = 1;
        // do not swallow a following valid lead byte
        size_t k = 1;
        while (k < skip && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80) ++k;
        in += k;
        inLeft -= k;
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

}  // namespace

Text from_host(std::string_view utf8) {
    std::string s;
    convert_from_host(utf8, s, false);
    return Text(std::string_view(s));
}

bool from_host_fits(std::string_view utf8, std::string& cp866) {
    cp866.clear();
    convert_from_host(utf8, cp866, false);
    return cp866.size() <= 255;
}

bool from_host_exact(std::string_view utf8, std::string& cp866) {
    cp866.clear();
    if (!convert_from_host(utf8, cp866, true)) {
        cp866.clear();
        return false;
    }
    return true;
}

std::string to_host(std::string_view cp866) {
    std::string out;
    append_host(out, cp866);
    return out;
}

void append_host(std::string& out, std::string_view cp866) {
    bool ascii = true;
    for (unsigned char b : cp866)
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.append(cp866);
        return;
    }
    Converter& c = to_utf8();
    if (!c.ok()) {
        for (unsigned char b : cp866) out += b < 0x80 ? static_cast<char>(b) : '?';
        return;
    }
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    // An estimate, not a bound: Cyrillic letters take two bytes in UTF-8, but box-drawing
    // characters take three, and then append grows out further.
    out.reserve(out.size() + cp866.size() * 2);
    char* in = const_cast<char*>(cp866.data());
    size_t inLeft = cp866.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(c.cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // Should not happen: every code page 866 byte has a spelling.
        out += '?';
        ++in;
        --inLeft;
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
}

std::string to_console(std::string_view cp866) {
    const char* con = std::getenv("USMC_CONSOLE");
    std::string_view v = con ? std::string_view(con) : std::string_view();
    // Checking the length first keeps v[i] in range below. An unset variable counts as empty and
    // selects UTF-8; letter case is ignored, so CP866 matches too.
    bool raw = v.size() == 5;
    for (size_t i = 0; raw && i < 5; ++i) {
        char ch = v[i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        raw = ch == "cp866"[i];
    }
    return raw ? std::string(cp866) : to_host(cp866);
}
