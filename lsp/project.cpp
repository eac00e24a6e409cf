// The compile bridge: one job item compiled in memory.
#include "lsp/project.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>

#include "common/cp866.h"
#include "compiler/convert/convert.h"
#include "compiler/driver/compile.h"
#include "compiler/driver/context.h"
#include "compiler/driver/run.h"
#include "compiler/lang/format.h"
#include "compiler/listing/diagnostics.h"
#include "compiler/listing/listing.h"
#include "compiler/preprocessor/baselookup.h"
#include "compiler/preprocessor/preprocessor.h"
#include "compiler/run/stats.h"
#include "lsp/text.h"
#include "platform/linux_dos.h"
#include "platform/search.h"

namespace usml {

namespace {

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".". The root is its own parent, which
// is why find_start_dir tests for it before climbing.
std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory is read entry by entry because the name may be in any case, while a host lookup
// would be exact. A directory that cannot be opened counts as one without the file.
bool has_config(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d))
        if (ieq(e->d_name, "config.trm")) {
            found = true;
            break;
        }
    ::closedir(d);
    return found;
}

// Name as a source writes it, from a 12-character base key: the object part
// (columns 1-6) and the attribute (7-11) without their '_' filling.
std::string source_name(std::string_view key) {
    // Only trailing filling is removed. The key "MOTOR_ON___0" splits into "MOTOR_" and "ON___",
    // giving "MOTOR_ON"; the twelfth character is not used.
    auto strip = [](std::string_view s) {
        while (!s.empty() && (s.back() == '_' || s.back() == ' ')) s.remove_suffix(1);
        return std::string(s);
    };
    std::string obj = strip(key.substr(0, std::min<size_t>(6, key.size())));
    std::string attr = key.size() > 6 ? strip(key.substr(6, 5)) : std::string();
    // Without an attribute the object stands alone, with no '_' after it.
    return attr.empty() ? obj : obj + "_" + attr;
}

// The lines --diagnostics writes: PATH:LINE: error N (instance X): TEXT,
// PATH:LINE: error: TEXT, PATH: error...; PATH:LINE: warning: TEXT;
// PATH:LINE: note: ...
void parse_diagnostics(std::string_view sent, std::vector<Problem>& out) {
    static const std::regex line_re(
        R"(^(.*?):(?:(\d+):)? (error(?: (\d+))?(?: \(instance ([^)]*)\))?|warning|note): (.*)$)");
    for (std::string_view l : split_lines(sent)) {
        if (l.empty()) continue;
        std::string s(l);
        std::smatch m;
        if (!std::regex_match(s, m, line_re)) continue;
        int line = m[2].matched ? std::atoi(m[2].str().c_str()) : 0;
        // A note belongs to the problem before it, so the order of the lines matters; a note with
        // no problem before it is dropped.
        if (m[3].str() == "note") {
            if (out.empty()) continue;
            out.back().related.push_back({m[1].str(), line, m[6].str()});
            continue;
        }
        Problem p;
        p.path = m[1].str();
        p.line = line;
        p.warning = m[3].str() == "warning";
        p.code = m[4].matched ? std::atoi(m[4].str().c_str()) : 0;
        p.message = m[6].str();
        if (m[5].matched) p.message += " (instance " + m[5].str() + ")";
        out.push_back(std::move(p));
    }
}

// The DOS path of a host path under the drives of disk: the longest drive
// root that holds it, else the host path itself.
std::string dos_of(LinuxDos& disk, const std::string& host) {
    // With C: at /dos and D: at /dos/src, the file /dos/src/A/B.usm becomes D:\A\B.usm, as the
    // longer root wins. host must already be canonical, since it is compared with canonical roots.
    int best = -1;
    size_t bestLen = 0;
    std::string bestRoot;
    for (char d = 'A'; d <= 'Z'; ++d) {
        std::string root = disk.driveRoot(d);
        if (root.empty()) continue;
        root = canonical(root);
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // The character after the root must be a slash, or a root /src would also claim
        // /srcold/B.usm.
        bool inside = host == root || (host.size() > root.size() && host.compare(0, root.size(), root) == 0 &&
                                       (host[root.size()] == '/' || root == "/"));
        // When two drives share one root, the later letter wins because of the >=.
        if (inside && root.size() >= bestLen) {
            best = d;
            bestLen = root.size();
            bestRoot = root;
        }
    }
    if (best < 0) return utf8_to_cp866(host);
    // The root "/" is cut as one character; any other root leaves a leading slash, which the next
    // line removes.
    std::string rest = host.substr(bestRoot == "/" ? 1 : bestRoot.size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    for (char& ch : rest)
        if (ch == '/') ch = '\\';
    return std::string(1, static_cast<char>(best)) + ":\\" + utf8_to_cp866(rest);
}

// One disk for the whole process, shared by every Bridge, just as the working directory set in run
// is.
std::unique_ptr<LinuxDos>& disk_slot() {
    static std::unique_ptr<LinuxDos> disk;
    return disk;
}

// Opened once and kept open. LinuxDos gets this descriptor in place of 0 and 1, which carry the
// protocol.
int null_fd() {
    static int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

}  // namespace

std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    std::string dir = dir_of(path);
    // For a file that exists only as an open buffer: its directory is resolved and the name added,
    // so links in the directory part do not lead to a second key in held_.
    if (dir != path && ::realpath(dir.c_str(), buf)) {
        std::string r = buf;
        // A directory of "/" already ends in a slash.
        if (r.back() != '/') r += '/';
        return r + name_of(path);
    }
    return path;
}

// The climb ends at "/", so dir has to be an absolute path.
std::string find_start_dir(const std::string& dir) {
    std::string d = dir;
    for (;;) {
        if (has_config(d)) return d;
        if (d == "/" || d.empty()) return {};
        d = dir_of(d);
    }
}

// ctx_ is built over overlay_, so overlay_ must stay declared before it: it is then constructed
// first and destroyed last.
Bridge::Bridge() : ctx_(std::make_unique<Ctx>(overlay_)) {}
Bridge::~Bridge() { disk_slot().reset(); }

// Keys are canonical, so release finds the buffer under another spelling of the same path. The
// text reaches the overlay only at the next run.
void Bridge::hold(const std::string& host, const std::string& utf8) { held_[canonical(host)] = utf8; }
void Bridge::release(const std::string& host) { held_.erase(canonical(host)); }

// Depends on the drives of the last run, so the answer belongs to the project of the file run
// last. Empty when the path has no host counterpart.
std::string Bridge::hostOf(const std::string& dosPath) {
    std::string out;
    if (!overlay_.hostPath(dosPath, out)) return {};
    return out;
}

Outcome Bridge::compile(const std::string& host) { return run(host, true); }

std::string Bridge::baseKey(const std::string& name) {
    const Str<12>& k = BASEKEY(*ctx_, utf8_to_cp866(name));
    return std::string(k.view());
}

// Sets up the project, fills the layout and the base entries, and with compile set goes on to
// compile the one source. Failures are returned as problems in the outcome, not thrown as FatalIo.
Outcome Bridge::run(const std::string& hostGiven, bool compile) {
    Outcome o;
    Layout& lay = o.layout;
    std::string host = canonical(hostGiven);
    lay.fileDir = dir_of(host);
    lay.startDir = find_start_dir(lay.fileDir);
    lay.configFound = !lay.startDir.empty();
    if (!lay.configFound) lay.startDir = lay.fileDir;

    // A new run: the start directory is the working directory, the disk
    // seen afresh (nothing carried from the last run), the buffers held.
    auto& disk = disk_slot();
    // The new disk is made only after the change of directory, so that it starts out in this
    // project's start directory.
    disk.reset();
    if (::chdir(lay.startDir.c_str()) != 0) {
        o.problems.push_back({host, 1, 0, "cannot enter the start directory " + lay.startDir, {}});
        return o;
    }
    disk = std::make_unique<LinuxDos>(null_fd(), null_fd());
    std::string drives;
    for (char d = 'A'; d <= 'Z'; ++d)
        if (!disk->driveRoot(d).empty()) drives += d;
    // Buffers are registered anew in each run because their DOS paths depend on the drive roots of
    // the disk just made.
    overlay_.releaseAll();
    for (const auto& [path, text] : held_) overlay_.hold(dos_of(*disk, path), utf8_to_cp866(text));
    overlay_.begin(*disk, drives);
    overlay_.key = 'Y';  // a question asked is answered with a key other than Enter
    lay.dosFile = dos_of(*disk, host);

    Ctx& c = *ctx_;
    try {
        c.loop.paramCount = 2;  // a job item of its own: the job file is not read
        START_UP(c, false);
        CONFIGURE(c);
        // As if config.trm held EQVIP; no listing of files without errors.
        c.set.EQVIP = true;
        // These settings must follow CONFIGURE, which would otherwise be free to overwrite them.
        c.set.LIST = false;
        lay.sourceBase = hostOf(std::string(STRIP_SLASH(c.set.sourceBase).view()));

        std::string absFile, absBase;
        overlay_.absolute(lay.dosFile, absFile);
        overlay_.absolute(STRIP_SLASH(c.set.sourceBase).view(), absBase);
        size_t cut = absFile.find_last_of("\\/");
        std::string fileDirDos = cut == std::string::npos ? std::string() : absFile.substr(0, cut);
        std::string fileName = cut == std::string::npos ? absFile : absFile.substr(cut + 1);
        size_t cut2 = fileDirDos.find_last_of("\\/");
        std::string parentDos = cut2 == std::string::npos ? std::string() : fileDirDos.substr(0, cut2);
        // For C:\MOTOR\A.USM the parent comes out as "C:"; the backslash makes it the root
        // directory, so that it can equal a source base that is a drive root.
        if (parentDos.size() == 2 && parentDos[1] == ':') parentDos += '\\';
        std::string dirName = cut2 == std::string::npos ? fileDirDos : fileDirDos.substr(cut2 + 1);
        // Only a directory directly below the source base counts; a file deeper down is handled as
        // lying elsewhere.
        bool underBase = ieq(parentDos, absBase);
        lay.macroDir = underBase && (ieq(dirName, "TYPMEX") || ieq(dirName, "MEXUSM"));
        // base entries for hover and completion
        for (LoadedBase* b : {&c.base, &c.mnem}) {
            if (!b->loaded) continue;
            // Entries count from 1, and the index is also held to MAXBASE. The parameter base is
            // copied before the mnemonic one, so hover, which takes the first matching key,
            // prefers it.
            for (int i = 1; i <= b->count && i <= MAXBASE; ++i) {
                const ZZZ& z = b->block[i];
                BaseEntry e;
                e.key.assign(z.NAME, 12);
                e.name = source_name(e.key);
                e.digit = z.RAV;
                e.value.assign(z.VAL1, 4);
                e.mnemonic = b == &c.mnem;
                o.base.push_back(std::move(e));
            }
        }
        // A macro file is not compiled by itself: it returns with its layout and base entries but
        // with compiled still false.
        if (!compile || lay.macroDir) return o;

        // The job item: DIR of DIRusm under the source base, or the file's
        // own directory when it lies elsewhere.
        std::string item = dirName;
        // MOTORusm gives the item MOTOR; a directory named just "usm" keeps its name. The suffix
        // goes before the cut to 8 characters, which could otherwise remove part of it and hide
        // it.
        bool usmDir = item.size() > 3 && ieq(item.substr(item.size() - 3), "usm");
        if (usmDir) item.resize(item.size() - 3);
        if (item.size() > 8) item.resize(8);
        item = upper(item);
        DIAGNOSTICS_ON(c, 2);
        c.diag.cwd.clear();  // host paths whole
        c.diag.raw = false;  // texts in UTF-8
        SETCONVERTERS(c);
        JobState& j = c.job;
        JobLoop& l = c.loop;
        if (underBase && usmDir) {
            if (!PREPARE_JOB_DIRS(c, item)) {
                o.problems.push_back({host, 1, 0, "the job directory cannot be prepared", {}});
                return o;
            }
        } else {
            // Outside the source base the job directories are set by hand: sources come from the
            // file's own directory, output goes under the output base.
            j.sourceDir = fileDirDos;
            j.outputDir = cat(STRIP_SLASH(c.set.outputBase), "\\", item);
            // chDir doubles as the test whether the directory exists. It may have moved the
            // current directory, so the next line returns to the start directory.
            if (!overlay_.chDir(j.outputDir)) overlay_.mkDir(j.outputDir);
            overlay_.chDir(l.startDir);
        }
        SearchRec e;
        e.Name = upcased(Str<12>(fileName));
        e.Attr = faArchive;
        // The full name is tested, not e.Name, which is a 12-character string and might not hold
        // all of it.
        if (!shape_83(fileName)) {
            o.problems.push_back({host, 1, 0, "not an 8.3 name: usmc compiles no such source", {}});
            return o;
        }
        // The job loop's own steps for one source, as usmc takes them.
        if (!COMPILE_SOURCE(c, item, e)) {
            std::string screen = cp866_to_utf8(overlay_.screen());
            std::string why = "cannot read";
            // The reason is taken from the last such message on the screen: "A.USM: cannot read:
            // X" gives "cannot read: X". With no line break after it, the length is huge and
            // substr stops at the end of the text.
            size_t at = screen.rfind(": cannot read: ");
            if (at != std::string::npos) why = screen.substr(at + 2, screen.find('\n', at) - at - 2);
            o.problems.push_back({host, 1, 0, why, {}});
        }
        j.ferr = false;
        // Says that the compile step ran to its end, not that the source is free of errors; those
        // are in problems.
        o.compiled = true;
    } catch (const FatalIo& e) {
        o.problems.push_back({host, 1, 0, fatal_line("usml", e), {}});
    }
    // Also reached after a FatalIo, so diagnostics sent before the failure are kept. They are
    // added behind the problems already recorded.
    parse_diagnostics(overlay_.sent(), o.problems);
    return o;
}

}  // namespace usml
