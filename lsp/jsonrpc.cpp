// JSON-RPC dispatch: requests, notifications, the life cycle and the error
// responses of malformed input.
#include <unistd.h>

#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

void Server::send(const json& message) {
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw and the message would be lost.
    write_all(out_, frame(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

void Server::notify(const std::string& method, json params) {
    send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// A null result is still written as a member, since a successful response must carry "result";
// shutdown and a hover without a match rely on this.
void Server::reply(const json& id, json result) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// id is null when the id of the request could not be read.
void Server::fail(const json& id, int code, const std::string& message) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// No body was parsed, so no id is known and the error goes out with a null one. Message and End
// pass through without an answer.
void Server::badFrame(MessageReader::Got got) {
    // clang-format off
    if (got == MessageReader::Got::TooLarge)
        fail(nullptr, InvalidRequest, "message too large (at most " + std::to_string(MessageReader::MAX_BODY) + " bytes)");
    else if (got == MessageReader::Got::BadHeader)
        fail(nullptr, ParseError, "bad header: no valid Content-Length");
    // clang-format on
}

// Null stands both for malformed params and for a document that is not open. The pointer goes into
// docs itself, so it must not be kept past a didClose, which erases the entry.
const Document* Server::doc(const json& params) {
    if (!params.is_object() || !params.contains("textDocument")) return nullptr;
    const json& td = params["textDocument"];
    if (!td.is_object() || !td.contains("uri") || !td["uri"].is_string()) return nullptr;
    auto it = docs.find(td["uri"].get<std::string>());
    return it == docs.end() ? nullptr : &it->second;
}

namespace {

// line and column may be used only after true. Negative values are refused because hover casts the
// line to an unsigned index.
bool position_of(const json& params, long& line, long& column) {
    if (!params.contains("position") || !params["position"].is_object()) return false;
    const json& p = params["position"];
    if (!p.contains("line") || !p.contains("character") || !p["line"].is_number_integer() ||
        !p["character"].is_number_integer())
        return false;
    line = p["line"].get<long>();
    column = p["character"].get<long>();
    return line >= 0 && column >= 0;
}

// Applies one change of didChange: a range replaced, or the whole text.
bool apply_change(std::string& text, const json& ch) {
    // A false return leaves text as it was: everything is checked or converted before the
    // replacement.
    if (!ch.is_object() || !ch.contains("text") || !ch["text"].is_string()) return false;
    const std::string& t = ch["text"].get_ref<const std::string&>();
    if (!ch.contains("range")) {
        text = t;
        return true;
    }
    const json& r = ch["range"];
    try {
        // at() and get() throw on a missing member or a wrong type, and the catch below turns that
        // into false.
        long sl = r.at("start").at("line").get<long>(), sc = r.at("start").at("character").get<long>();
        long el = r.at("end").at("line").get<long>(), ec = r.at("end").at("character").get<long>();
        if (sl < 0 || sc < 0 || el < 0 || ec < 0) return false;
        // Both offsets refer to the text before the change, so they are taken before the
        // replacement. In "ab\ncd" the range 0:1 to 1:1 gives 1 and 4, and putting in "X" leaves
        // "aXd".
        size_t a = offset_of(text, sl, sc), b = offset_of(text, el, ec);
        // A reversed range is put in order; otherwise b - a would wrap around and the replacement
        // would swallow the rest of the text.
        if (b < a) std::swap(a, b);
        text.replace(a, b - a, t);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

// Sorts a body by its shape: an object with a method is a request when it has an id, else a
// notification. Anything else gets an error, except a response, which is dropped.
void Server::handle(const std::string& body) {
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception.
    json m = json::parse(body, nullptr, false);
    if (m.is_discarded()) {
        fail(nullptr, ParseError, "parse error: the body is not JSON");
        return;
    }
    if (m.is_array()) {  // batches are not part of the Language Server Protocol
        fail(nullptr, InvalidRequest, "batches are not supported");
        return;
    }
    if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
        if (m.is_object() && m.contains("id") && (m.contains("result") || m.contains("error"))) return;  // a response
        // The error carries the sender's id where it is usable, so the client can match it: an id
        // of 7 is returned, an id of [1] becomes null.
        json id = m.is_object() && m.contains("id") ? m["id"] : json(nullptr);
        fail(id.is_string() || id.is_number_integer() ? id : json(nullptr), InvalidRequest, "invalid request");
        return;
    }
    std::string method = m["method"].get<std::string>();
    // Absent params become an empty object, so the lookups further on find a missing member rather
    // than a value of the wrong type.
    json params = m.contains("params") ? m["params"] : json::object();
    if (m.contains("id")) {
        const json& id = m["id"];
        if (!id.is_string() && !id.is_number_integer()) {
            fail(nullptr, InvalidRequest, "invalid request id");
            return;
        }
        // Results are computed before reply sends anything, so an exception in a handler such as
        // hover still leads to one answer, this error, and the server goes on.
        try {
            request(id, method, params);
        } catch (const std::exception& e) {
            fail(id, InternalError, std::string("internal error: ") + e.what());
        }
    } else {
        // notification() reads params with at(), which throws on a missing member; such a message
        // is dropped here without ending the server.
        try {
            notification(method, params);
        } catch (const std::exception&) {
            // a notification has no answer
        }
    }
}

// The order of the checks is the life cycle: after shutdown even initialize is refused, and before
// initialize nothing else is served.
void Server::request(const json& id, const std::string& method, const json& params) {
    if (shutdown_) {
        fail(id, InvalidRequest, "the server is shut down");
        return;
    }
    if (method == "initialize") {
        if (initialized_) {
            fail(id, InvalidRequest, "initialize was already received");
            return;
        }
        initialized_ = true;
        // A change value of 2 announces incremental edits, which apply_change carries out. UTF-16
        // is the unit of the columns that clients send and receive.
        json caps = {
            {"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"definitionProvider", true},
            {"hoverProvider", true},
            {"completionProvider", {{"triggerCharacters", {"&", "{"}}}},
            {"documentSymbolProvider", true},
        };
        reply(id, {{"capabilities", caps}, {"serverInfo", {{"name", "usml"}, {"version", USMC_VERSION}}}});
        return;
    }
    if (!initialized_) {
        fail(id, ServerNotInitialized, "the server is not initialized");
        return;
    }
    if (method == "shutdown") {
        // Only the flag is set; the process goes on reading until the exit notification.
        shutdown_ = true;
        reply(id, nullptr);
        return;
    }
    bool positional = method == "textDocument/definition" || method == "textDocument/hover" ||
                      method == "textDocument/completion";
    if (positional || method == "textDocument/documentSymbol") {
        // documentSymbol needs the document alone, so a position is required and read only for the
        // three positional methods.
        const Document* d = doc(params);
        long line = 0, column = 0;
        if (!d || (positional && !position_of(params, line, column))) {
            fail(id, InvalidParams,
                 "invalid params: an open textDocument" + std::string(positional ? " and a position" : ""));
            return;
        }
        if (method == "textDocument/definition") reply(id, definition(*this, *d, line, column));
        else if (method == "textDocument/hover") reply(id, hover(*this, *d, line, column));
        else if (method == "textDocument/completion") reply(id, completion(*this, *d, line, column));
        else reply(id, document_symbols(*d));
        return;
    }
    fail(id, MethodNotFound, "method not found: " + method);
}

// exit is taken in any state, before the check that drops everything else outside the time between
// initialize and shutdown.
void Server::notification(const std::string& method, const json& params) {
    if (method == "exit") {
        exited_ = true;
        return;
    }
    if (!initialized_ || shutdown_) return;  // dropped, as the protocol asks
    if (method == "textDocument/didOpen") {
        const json& td = params.at("textDocument");
        Document d;
        d.uri = td.at("uri").get<std::string>();
        d.text = td.at("text").get<std::string>();
        d.version = td.contains("version") && td["version"].is_number_integer() ? td["version"].get<long>() : 0;
        d.path = uri_to_path(d.uri);
        // Nothing has been stored yet, so later changes to this URI are ignored and requests on it
        // get InvalidParams.
        if (d.path.empty()) return;  // not a file: nothing to compile
        // The text is held before publish, so that a compile made there reads the buffer and not
        // the disk.
        bridge.hold(d.path, d.text);
        // The move takes place in the assignment, after d.uri has served as the key. From here on,
        // the stored document is used, not d.
        Document& at = docs[d.uri] = std::move(d);
        publish(at);
    } else if (method == "textDocument/didChange") {
        auto it = docs.find(params.at("textDocument").at("uri").get<std::string>());
        if (it == docs.end()) return;
        Document& d = it->second;
        for (const json& ch : params.at("contentChanges"))
            if (!apply_change(d.text, ch)) return;
        // The changes were applied in order, each range counting in the text the previous one
        // left. The version is kept when the client sends none.
        const json& td = params["textDocument"];
        if (td.contains("version") && td["version"].is_number_integer()) d.version = td["version"].get<long>();
        bridge.hold(d.path, d.text);
        publish(d);
        // Other open sources may include the file that changed.
        for (auto& [uri, other] : docs)
            if (uri != d.uri) publish(other);
    } else if (method == "textDocument/didSave") {
        if (const Document* d = doc(params)) publish(*d);
    } else if (method == "textDocument/didClose") {
        auto it = docs.find(params.at("textDocument").at("uri").get<std::string>());
        if (it == docs.end()) return;
        // The entry in docs goes last, since the steps before it still read it through the
        // iterator. The other documents are published again because they may include this file,
        // which is now read from disk.
        bridge.release(it->second.path);
        clear(it->second);
        outcomes.erase(it->first);
        docs.erase(it);
        for (auto& [uri, other] : docs) publish(other);
    }
    // Every other notification ($/cancelRequest, initialized, ...) asks nothing.
}

}  // namespace usml
