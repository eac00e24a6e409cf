// Diagnostics on standard error, one line per error of the listings:
//   HOSTPATH:LINE: error N: TEXT
//   HOSTPATH:LINE: error N (instance IMF): TEXT      in an EQVIP instance
//   HOSTPATH:LINE: error: TEXT                       a failure of no statement
//   MACROPATH:MLINE: note: in macro X called here   after a line from a macro
// The statements are visited in the order the listings visit them; each
// statement's buffer line is traced to the place it was written through the
// origins the preprocessor kept. HOSTPATH is the host path of the file,
// relative to the working directory when it lies below it. Texts are sent
// like the screen (UTF-8, or code page 866 with USMC_CONSOLE=cp866), with
// control bytes shown as '?' and trailing blanks dropped.
#include "compiler/listing/diagnostics.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "common/cp866.h"
#include "compiler/lang/errors.h"
#include "compiler/listing/listing_state.h"
#include "compiler/preprocessor/origin.h"
#include "compiler/preprocessor/warnings.h"

namespace {

constexpr std::string_view kTooManyLines = "Превышено количество СТРОК  в исходном файле"_cp;
constexpr std::string_view kTooManyStatements = "Превышено количество КОМАНД в исходном файле"_cp;

// The statement reader takes at most 348 lines and keeps at most 223
// statements of a file that passes.
constexpr int LINELIMIT = 349;
// Lines formed are sent once this much is waiting (the work string has room
// for 2048 characters).
constexpr size_t SEND_AT = 1024;
constexpr int STMTLIMIT = 224;

// A control byte (or DEL) would break the line apart in an editor.
char shown(char ch) {
    unsigned char b = static_cast<unsigned char>(ch);
    return (b < 32 || b == 127) ? '?' : ch;
}

// A text of the system (code page 866), converted like the screen.
void put_text(Diagnostics& d, std::string_view cp866) {
    Text t(cp866);
    for (int i = 1; i <= t.length(); ++i) t.set(i, shown(t.at(i)));
    if (d.raw) d.line.append(t.view());
    else append_host(d.line, t);
}

void put_number(Diagnostics& d, long v) {
    char buf[24];
    int n = 0;
    unsigned long u = v < 0 ? 0 : static_cast<unsigned long>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && n < 24);
    while (n > 0) d.line.push_back(buf[--n]);
}

// The host path of a DOS path, relative to the working directory below it.
// The lines of one file name the same path again and again: the host path
// last formed is kept with its DOS path for the rest of the report it was
// formed in.
void put_path(ListCtx& c, std::string_view dosPath) {
    Diagnostics& d = c.diag;
    if (!d.hostKnown || d.hostOf != dosPath) {
        if (!c.dos.hostPath(dosPath, d.host) || d.host.empty()) {
            d.host.clear();
            append_host(d.host, dosPath);
        }
        d.hostOf.assign(dosPath);
        d.hostKnown = true;
    }
    std::string_view h = d.host;
    if (!d.cwd.empty() && h.size() > d.cwd.size() && h.substr(0, d.cwd.size()) == d.cwd) h.remove_prefix(d.cwd.size());
    for (char ch : h) d.line.push_back(shown(ch));
}

// "PATH:LINE: ", or "PATH: " when the line is not known.
void put_place(ListCtx& c, int file, long line) {
    const Origins& o = c.pp.org;
    put_path(c, file >= 1 && file <= o.nfiles ? o.file[file].view() : std::string_view());
    c.diag.line.push_back(':');
    if (line > 0) {
        put_number(c.diag, line);
        c.diag.line.push_back(':');
    }
    c.diag.line.push_back(' ');
}

void drop_trailing_blanks(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Sends the lines formed so far, in their order with the screen.
void send(ListCtx& c) {
    c.dos.sendTo(c.diag.fd, c.diag.line);
    c.diag.line.clear();
}

// The note that follows a diagnostic of a macro line.
void put_note(ListCtx& c, const LineOrigin& o) {
    Diagnostics& d = c.diag;
    if (o.call != 0 && o.file != 0) {
        put_place(c, o.file, o.line);
        d.line.append("note: in macro ");
        char id = o.macro;
        put_text(d, std::string_view(&id, 1));
        d.line.append(" called here\n");
    }
}

// A warning at origin o: text (ASCII) and, after it, the code page 866 text
// extra.
void WARNING_AT(ListCtx& c, const LineOrigin& o, std::string_view text, std::string_view extra = {}) {
    Diagnostics& d = c.diag;
    put_place(c, 1, ORIGIN_SITE(o));
    d.line.append("warning: ");
    d.line.append(text);
    put_text(d, extra);
    drop_trailing_blanks(d.line);
    d.line.push_back('\n');
    put_note(c, o);
    if (d.line.size() >= SEND_AT) send(c);
}

// The name left in braces on text line L, once per line.
void BRACE_WARNING(ListCtx& c, int L) {
    std::string_view name;
    if (L < 1 || L > c.text.N || L > MAXU || c.diag.braceSaid[L]) return;
    if (!BRACE_LEFT(c.text.L[L].view(), name)) return;
    c.diag.braceSaid[L] = true;
    Text t = cat("{", name, "}: no such name in the parameter base");
    // The name is the text of the source: shown as the screen shows it.
    WARNING_AT(c, ORIGIN_OF(c, L), "", t);
}

// One diagnostic for buffer line L of the source text: err 0 for a failure
// that has no number.
void REPORT(ListCtx& c, int L, int err, std::string_view text) {
    Diagnostics& d = c.diag;
    const LineOrigin& o = ORIGIN_OF(c, L);
    put_place(c, 1, ORIGIN_SITE(o));
    d.line.append("error");
    if (err != 0) {
        d.line.push_back(' ');
        put_number(d, err);
    }
    const JobState& j = c.job;
    if (j.instanceMode && j.instance >= 1 && j.instance <= MAXU) {
        d.line.append(" (instance ");
        put_text(d, j.eqvip.ZE[j.instance].IMF);
        d.line.push_back(')');
    }
    d.line.append(": ");
    put_text(d, text);
    drop_trailing_blanks(d.line);
    d.line.push_back('\n');
    put_note(c, o);
    if (d.line.size() >= SEND_AT) send(c);
}

// The diagnostics of one listing go out together, in as few writes as the
// work string allows; the host path is formed anew for each listing.
void BEGIN_REPORT(Diagnostics& d) {
    d.line.clear();
    d.hostKnown = false;
}

// A statement's error, and beside it the name its line left in braces.
void REPORT_STATEMENT(ListCtx& c, const ZUSR& u) {
    REPORT(c, u.NSTR, u.ERR, ERRTEXT(u.ERR));
    BRACE_WARNING(c, u.NSTR);
}

// The statement of monitor line j, or nullptr when it names none of the table.
const ZUSR* statement_of(const ListCtx& c, int j) {
    int s = c.mnt.TR[j].STRK;
    return (s >= 1 && s <= c.usr.N && s <= MAXU) ? &c.usr.SR[s] : nullptr;
}

// A preprocessor message without its comment mark and stars.
std::string_view message_of(std::string_view l) {
    size_t b = l.find_first_not_of(";* ");
    if (b == std::string_view::npos) return {};
    size_t e = l.find_last_not_of("* ");
    return l.substr(b, e - b + 1);
}

}  // namespace

void DIAGNOSTICS_ON(ListCtx& c, int fd) {
    Diagnostics& d = c.diag;
    d.on = true;
    d.fd = fd;
    const char* con = std::getenv("USMC_CONSOLE");
    std::string_view v = con ? std::string_view(con) : std::string_view();
    d.raw = v.size() == 5 && upcased(v) == "CP866";
    d.cwd.clear();
    char buf[4096];
    if (::getcwd(buf, sizeof buf) != nullptr) {
        d.cwd = buf;
        if (d.cwd.back() != '/') d.cwd.push_back('/');
    }
    d.host.reserve(1024);
    d.hostOf.reserve(256);
    d.line.reserve(2048);
}

// Error listing order: the source lines in turn; on each, the statements
// from the next one to report on, as long as they stand on the same line.
void DIAG_ERRORS(ListCtx& c) {
    if (!c.diag.on) return;
    BEGIN_REPORT(c.diag);
    const MUSR& usr = c.usr;
    int n = usr.N < MAXU ? usr.N : MAXU;
    int s = 1;
    for (int L = 1; L <= c.text.N && L <= MAXU; ++L) {
        if (s > n || usr.SR[s].NSTR != L) continue;
        do {
            if (usr.SR[s].ERR != 0) REPORT_STATEMENT(c, usr.SR[s]);
            ++s;
        } while (s <= n && usr.SR[s].NSTR == usr.SR[s - 1].NSTR);
    }
    // The statement reader's limits fail the file without an error number.
    if (c.text.N >= LINELIMIT) REPORT(c, LINELIMIT, 0, kTooManyLines);
    if (usr.N >= STMTLIMIT) REPORT(c, usr.SR[STMTLIMIT].NSTR, 0, kTooManyStatements);
    send(c);
}

// Monitor-program listing order: the source lines in turn; on the line of
// the next monitor line's statement, the monitor lines from there on, as
// long as their statements stand on the same line as the statement before
// them. A statement's error is reported once, however many monitor lines
// it made.
void DIAG_MONITOR(ListCtx& c) {
    if (!c.diag.on) return;
    BEGIN_REPORT(c.diag);
    int n = c.mnt.N < MAXCMD ? c.mnt.N : MAXCMD;
    int j = 1;
    bool done = n == 0;
    const ZUSR* reported = nullptr;
    for (int L = 1; L <= c.text.N && L <= MAXU && !done; ++L) {
        const ZUSR* u = statement_of(c, j);
        if (u == nullptr || u->NSTR != L) continue;
        for (;;) {
            if (u != nullptr && u->ERR != 0 && u != reported) {
                REPORT_STATEMENT(c, *u);
                reported = u;
            }
            if (j >= n) {
                done = true;
                break;
            }
            ++j;
            u = statement_of(c, j);
            int s = c.mnt.TR[j].STRK;
            if (u == nullptr || s < 2 || u->NSTR != c.usr.SR[s - 1].NSTR) break;
        }
    }
    send(c);
}

void DIAG_PREPROCESS(ListCtx& c) {
    if (!c.diag.on || c.text.N < 1) return;
    int L = c.text.N <= MAXU ? c.text.N : MAXU;
    BEGIN_REPORT(c.diag);
    REPORT(c, L, 0, message_of(c.text.L[L]));
    send(c);
}

void DIAG_WARNINGS(ListCtx& c) {
    Diagnostics& d = c.diag;
    std::fill(std::begin(d.braceSaid), std::end(d.braceSaid), false);
    if (!d.on) return;
    BEGIN_REPORT(d);
    for (int i = 0; i < c.pp.nwarn && i < MAXWARN; ++i) WARNING_AT(c, c.pp.warn[i].at, WARNING_TEXT(c.pp.warn[i].kind));
    send(c);
}

void DIAG_BRACES(ListCtx& c) {
    if (!c.diag.on) return;
    BEGIN_REPORT(c.diag);
    for (int L = 1; L <= c.text.N && L <= MAXU; ++L) BRACE_WARNING(c, L);
    send(c);
}
