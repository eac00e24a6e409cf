// Go to definition: a label or "*" reference to its line, a data or EQU name
// to its definition, an INCLUDE line to the macro file (its MACRO line when
// one is named), an EQVIP statement to its prototype, a program named by a
// file command to its source under the source base.
#include <dirent.h>

#include "lsp/scan.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

namespace {

json location(const std::string& uri, long line, long from, long to) {
    return {{"uri", uri}, {"range", range_of(line, from, to)}};
}

// The entry of dir whose name is name ignoring case; empty when none.
std::string find_in(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d))
        if (ieq(e->d_name, name)) {
            found = dir + "/" + e->d_name;
            if (name == e->d_name) break;  // the exact spelling wins
        }
    ::closedir(d);
    return found;
}

// The host path of a file given relative to a host directory through DOS
// names (each component matched ignoring case).
std::string find_path(const std::string& base, std::initializer_list<std::string> parts) {
    std::string at = base;
    for (const std::string& p : parts) {
        at = find_in(at, p);
        if (at.empty()) return {};
    }
    return at;
}

// The line of a definition of name in lines: a label, a data or EQU name, a
// "#" definition.
const Line* defined(const std::vector<Line>& lines, const std::string& name) {
    for (const Line& l : lines)
        if (!l.label.text.empty() && ieq(l.label.text, name)) return &l;
    return nullptr;
}

// The line of the k-th statement after (k > 0) or before (k < 0) the
// statement of line from, counted in this file; -1 when an INCLUDE lies
// between (its statements are not known here) or there is no such line.
long relative(const std::vector<Line>& lines, size_t from, long k) {
    long step = k > 0 ? 1 : -1;
    long at = static_cast<long>(from);
    while (k != 0) {
        at += step;
        if (at < 0 || at >= static_cast<long>(lines.size())) return -1;
        const Line& l = lines[static_cast<size_t>(at)];
        if (is_include(l.command.text)) return -1;
        if (l.command.text.empty() || is_directive(l.command.text)) continue;
        k -= step;
    }
    return at;
}

json file_location(Server& s, const std::string& host, long line) { return location(s.uriOf(host), line, 0, 0); }

// The MACRO line of macro id in a macro file: the first line holding
// "MACRO" followed by id.
long macro_line(Server& s, const std::string& host, char id) {
    std::string text;
    if (!s.textOf(host, text)) return 0;
    long n = 0;
    std::string want = std::string("MACRO") + static_cast<char>(id >= 'a' && id <= 'z' ? id - 32 : id);
    for (std::string_view l : split_lines(text)) {
        if (upper(l).find(want) != std::string::npos) return n;
        ++n;
    }
    return 0;
}

}  // namespace

json definition(Server& s, const Document& d, long line, long column) {
    std::vector<std::string_view> raw = split_lines(d.text);
    if (line < 0 || static_cast<size_t>(line) >= raw.size()) return nullptr;
    std::string_view text = raw[static_cast<size_t>(line)];
    size_t at = byte_of_column(text, column);
    std::vector<Line> lines = scan_text(d.text);
    const Line& l = lines[static_cast<size_t>(line)];
    const Layout& lay = s.outcome(d).layout;

    // INCLUDE: anywhere on the line, the macro file.
    if (is_include(l.command.text) && !l.operands.empty()) {
        std::string file = l.operands[0].text + ".usm";
        std::string host;
        char form = l.command.text.size() > 7 ? l.command.text[7] : ' ';
        if (form == '0') host = find_in(lay.fileDir, file);
        else if (form == '2') host = find_path(lay.sourceBase, {"MEXUSM", file});
        else host = find_path(lay.sourceBase, {"TYPMEX", file});
        if (host.empty()) return nullptr;
        long ml = l.operands.size() > 1 && !l.operands[1].text.empty() ? macro_line(s, host, l.operands[1].text[0]) : 0;
        return file_location(s, host, ml);
    }
    // EQVIP: the prototype.
    if (l.command.text == "EQVIP" && !l.operands.empty()) {
        std::string host = find_path(lay.sourceBase, {"TYPMEX", l.operands[0].text + ".usm"});
        return host.empty() ? json(nullptr) : file_location(s, host, 0);
    }
    // "*+n", "*-n": the statement so many away.
    for (const Word& w : l.operands)
        if (at >= w.from && at <= w.to && !w.text.empty() && w.text[0] == '*') {
            long k = 0;
            try {
                k = w.text.size() > 1 ? std::stol(w.text.substr(1)) : 0;
            } catch (const std::exception&) {
                return nullptr;
            }
            long target = k == 0 ? line : relative(lines, static_cast<size_t>(line), k);
            if (target < 0) return nullptr;
            return location(d.uri, target, 0, utf16_length(raw[static_cast<size_t>(target)]));
        }
    Word w = word_at(text, at);
    if (w.text.empty()) return nullptr;
    if (const Line* def = defined(lines, w.text)) {
        std::string_view dl = raw[static_cast<size_t>(def->number)];
        return location(d.uri, def->number, column_of_byte(dl, def->label.from), column_of_byte(dl, def->label.to));
    }
    // A program: NAME.USM in a source directory under the source base.
    if (!lay.sourceBase.empty() && at >= (l.command.to) && !l.command.text.empty()) {
        DIR* dir = ::opendir(lay.sourceBase.c_str());
        if (!dir) return nullptr;
        std::string found;
        while (dirent* e = ::readdir(dir)) {
            std::string n = e->d_name;
            if (n.size() <= 3 || !ieq(n.substr(n.size() - 3), "usm")) continue;
            std::string f = find_in(lay.sourceBase + "/" + n, w.text + ".usm");
            if (!f.empty()) {
                found = f;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty()) return file_location(s, found, 0);
    }
    return nullptr;
}

}  // namespace usml
