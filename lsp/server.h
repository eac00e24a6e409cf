// The language server: the documents the client holds open, the dispatch
// of JSON-RPC messages (jsonrpc.cpp) and the features (one file each).
#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"
#include "lsp/project.h"

namespace usml {

using json = nlohmann::json;

struct Document {
    std::string uri;
    std::string path;  // host path
    std::string text;  // UTF-8
    long version = 0;
};

// JSON-RPC error codes.
enum ErrorCode : int {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    ServerNotInitialized = -32002,
    RequestFailed = -32803,
};

class Server {
public:
    explicit Server(int outFd) : out_(outFd) {}

    // One message body as the reader gave it.
    void handle(const std::string& body);
    // A frame the reader could not take.
    void badFrame(MessageReader::Got got);

    bool exited() const { return exited_; }
    // The status of exit: 0 after shutdown, 1 otherwise.
    int exitCode() const { return shutdown_ ? 0 : 1; }

    // --- for the features ---
    Bridge bridge;
    std::map<std::string, Document> docs;     // by URI
    std::map<std::string, Outcome> outcomes;  // the last compile of each open document
    const Document* doc(const json& params);
    // The outcome of a document, compiled or inspected when it has none.
    const Outcome& outcome(const Document& d);
    // The text of a host file: its open buffer, else the disk (code page
    // 866 read as UTF-8); false when there is neither.
    bool textOf(const std::string& host, std::string& utf8);
    // The URI under which the client knows a host path.
    std::string uriOf(const std::string& host);

    void send(const json& message);
    void notify(const std::string& method, json params);

    // Diagnostics (diagnostics.cpp): compiles the document and publishes
    // what it found, for its own file and every file it named; clears what
    // an earlier compile of it published and this one did not.
    void publish(const Document& d);
    void clear(const Document& d);

private:
    void request(const json& id, const std::string& method, const json& params);
    void notification(const std::string& method, const json& params);
    void reply(const json& id, json result);
    void fail(const json& id, int code, const std::string& message);

    int out_;
    bool initialized_ = false, shutdown_ = false, exited_ = false;
    std::map<std::string, std::set<std::string>> published_;  // document URI -> URIs it published to
};

// The features, each in its own file.
json definition(Server& s, const Document& d, long line, long column);
json hover(Server& s, const Document& d, long line, long column);
json completion(Server& s, const Document& d, long line, long column);
json document_symbols(const Document& d);

// A protocol range of a whole line of a text (UTF-16 columns).
json line_range(std::string_view text, long line);
json range_of(long line, long from, long to);

}  // namespace usml
