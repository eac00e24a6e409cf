// Diagnostics: every error the compile records, at the line where it was
// written, the macro line of an error from a macro as related information.
#include <fstream>
#include <sstream>

#include "compiler/lang/explain.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

// Lines and characters count from 0, as the protocol wants. The values go in unchecked, so callers
// convert byte offsets to UTF-16 columns first.
json range_of(long line, long from, long to) {
    return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// Marks a line from its first non-blank to its end: "  NOP" gives 2 to 5. A blank line is marked
// from column 0, and a line past the end of the text gets an empty range.
json line_range(std::string_view text, long line) {
    std::vector<std::string_view> lines = split_lines(text);
    if (line < 0) line = 0;
    if (static_cast<size_t>(line) >= lines.size()) return range_of(line, 0, 0);
    std::string_view l = lines[static_cast<size_t>(line)];
    size_t b = 0;
    while (b < l.size() && (l[b] == ' ' || l[b] == '\t')) ++b;
    if (b == l.size()) b = 0;
    return range_of(line, column_of_byte(l, b), utf16_length(l));
}

// An open document wins over the file on disk, so that positions fit what the editor shows,
// unsaved edits included. A file from disk is cut at Ctrl-Z before its conversion to UTF-8. On
// failure utf8 is left as it was.
bool Server::textOf(const std::string& host, std::string& utf8) {
    std::string real = canonical(host);
    for (const auto& [uri, d] : docs)
        if (canonical(d.path) == real) {
            utf8 = d.text;
            return true;
        }
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    size_t z = bytes.find('\x1a');  // Ctrl-Z ends a file
    if (z != std::string::npos) bytes.resize(z);
    utf8 = cp866_to_utf8(bytes);
    return true;
}

// Prefers the URI under which the client opened the file, even when host spells the path
// differently, so that diagnostics reach the open document.
std::string Server::uriOf(const std::string& host) {
    std::string real = canonical(host);
    for (const auto& [uri, d] : docs)
        if (d.path == host || canonical(d.path) == real) return uri;
    return path_to_uri(host);
}

// Inspects the document only if no outcome is stored for its URI. The reference points into the
// map, and a later publish() of the same document replaces what it refers to.
const Outcome& Server::outcome(const Document& d) {
    auto it = outcomes.find(d.uri);
    if (it != outcomes.end()) return it->second;
    return outcomes[d.uri] = bridge.inspect(d.path);
}

// Compiles the document, groups the problems by the file they lie in and sends one notification
// for each such file.
void Server::publish(const Document& d) {
    Outcome o = bridge.compile(d.path);
    std::map<std::string, json> byUri;
    // A macro file or prototype is not compiled itself: what the sources
    // that use it found there stays.
    if (o.compiled || !o.problems.empty()) byUri[d.uri] = json::array();
    std::map<std::string, std::string> texts;
    // Reads each file's text once per call, however many problems it has. A file that cannot be
    // read is kept as empty text.
    auto textFor = [&](const std::string& uri, const std::string& host) -> const std::string& {
        auto it = texts.find(uri);
        if (it != texts.end()) return it->second;
        std::string t;
        textOf(host, t);
        return texts[uri] = t;
    };
    for (const Problem& p : o.problems) {
        std::string uri = uriOf(p.path);
        // Problem lines count from 1 and protocol lines from 0, so 5 becomes 4. A problem without
        // a line goes to the first one.
        long line = p.line > 0 ? p.line - 1 : 0;
        // An error's message, then what causes it (as usmc --explain says).
        std::string message = p.message;
        if (!p.warning && p.code != 0) {
            std::string_view cause = ERREXPLAIN(p.code).cause;
            if (!cause.empty()) message.append("\n").append(cause);
        }
        json diag = {
            {"range", line_range(textFor(uri, p.path), line)},
            {"severity", p.warning ? 2 : 1},
            {"source", "usmc"},
            {"message", message},
        };
        if (p.code != 0) diag["code"] = p.code;
        if (!p.related.empty()) {
            json rel = json::array();
            for (const Related& r : p.related) {
                std::string ruri = uriOf(r.path);
                long rl = r.line > 0 ? r.line - 1 : 0;
                rel.push_back({{"location", {{"uri", ruri}, {"range", line_range(textFor(ruri, r.path), rl)}}},
                               {"message", r.message}});
            }
            diag["relatedInformation"] = rel;
        }
        byUri[uri].push_back(diag);
    }
    // The URIs that got a non-empty list from this document's last run. Those without problems now
    // are sent an empty list, because a client keeps the old diagnostics until a new list replaces
    // them.
    std::set<std::string>& before = published_[d.uri];
    for (const std::string& uri : before)
        if (!byUri.count(uri)) byUri[uri] = json::array();
    before.clear();
    for (auto& [uri, list] : byUri) {
        if (!list.empty()) before.insert(uri);
        json params = {{"uri", uri}, {"diagnostics", list}};
        // The version belongs to this document only, so lists for other files go out without one.
        if (uri == d.uri) params["version"] = d.version;
        notify("textDocument/publishDiagnostics", params);
    }
    // Kept for outcome(), so that later requests use this result without another inspection.
    outcomes[d.uri] = std::move(o);
}

// Sends empty lists for the document and for the files its last run reported on, then forgets
// them. The set is copied because d.uri is added to it.
void Server::clear(const Document& d) {
    std::set<std::string> uris = published_[d.uri];
    uris.insert(d.uri);
    for (const std::string& uri : uris)
        notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
    published_.erase(d.uri);
}

}  // namespace usml
