/*
 * Cuts a byte stream into messages framed by a Content-Length header, and frames and writes
 * outgoing ones. next() works on buf_ from the offset at_ and calls fill() when it needs more
 * bytes. Before it returns, at_ is moved past what was used, also for a refused frame, so the
 * caller can simply call next() again until it gets End.
 */
#include "lsp/framing.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace usml {

namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool ieq_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Lines are split at LF, so the CR of a CR LF ending is still there and is removed here.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Appends one chunk from the descriptor. False means there is no descriptor, the input has ended
// or the read failed.
bool MessageReader::fill() {
    if (fd_ < 0) return false;
    // Used bytes are dropped only once they make up half the buffer, which keeps the moving of the
    // rest cheap. This changes at_ and invalidates views into buf_, so callers must work both out
    // again after fill().
    if (at_ > 0 && at_ >= buf_.size() / 2) {
        buf_.erase(0, at_);
        at_ = 0;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buf_.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

MessageReader::Got MessageReader::next(std::string& body) {
    body.clear();
    // The header block: up to an empty line (CR LF CR LF, or LF LF).
    size_t end = std::string::npos, skip = 0;
    for (;;) {
        std::string_view rest = std::string_view(buf_).substr(at_);
        size_t crlf = rest.find("\r\n\r\n"), lflf = rest.find("\n\n");
        // Whichever blank line comes first ends the header.
        if (crlf != std::string_view::npos && (lflf == std::string_view::npos || crlf <= lflf)) {
            end = crlf;
            skip = 4;
        } else if (lflf != std::string_view::npos) {
            end = lflf;
            skip = 2;
        }
        if (end != std::string::npos) break;
        if (rest.size() > MAX_HEADER) {
            // No header ends in reach: drop what came, up to its last line end.
            size_t nl = rest.rfind('\n');
            // The unfinished last line stays, since it may be the start of the next header.
            at_ += nl == std::string_view::npos ? rest.size() : nl + 1;
            return Got::BadHeader;
        }
        if (!fill()) {
            at_ = buf_.size();
            return Got::End;
        }
    }
    std::string_view header = std::string_view(buf_).substr(at_, end);
    at_ += end + skip;
    // at_ is already past this header, so refusing it does not stall the reader.
    if (header.size() > MAX_HEADER) return Got::BadHeader;
    long long length = -1;
    bool bad = false;
    while (!header.empty()) {
        size_t nl = header.find('\n');
        std::string_view line = header.substr(0, nl);
        header.remove_prefix(nl == std::string_view::npos ? header.size() : nl + 1);
        line = trim(line);
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            bad = true;
            continue;
        }
        std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (!ieq_ascii(name, "Content-Length")) continue;
        long long v = -1;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // Refuses an empty value, trailing characters as in "12x", a negative or overflowing
        // number and a second Content-Length.
        if (ec != std::errc() || p != value.data() + value.size() || v < 0 || length >= 0) bad = true;
        else length = v;
    }
    // Without a valid length the body cannot be skipped, so the next call looks for a header in
    // the bytes that follow.
    if (bad || length < 0) return Got::BadHeader;
    size_t want = static_cast<size_t>(length);
    if (want > MAX_BODY) {
        // Read past the body without keeping it.
        for (;;) {
            size_t have = buf_.size() - at_;
            if (have >= want) {
                at_ += want;
                return Got::TooLarge;
            }
            // With 100 bytes to skip and 30 at hand, 70 remain. Marking the buffer as used lets
            // fill() empty it, so an oversized body does not pile up in memory.
            want -= have;
            at_ = buf_.size();
            if (!fill()) return Got::End;
        }
    }
    // The input may end inside a body; the partial message is then dropped and not delivered.
    while (buf_.size() - at_ < want)
        if (!fill()) {
            at_ = buf_.size();
            return Got::End;
        }
    body.assign(buf_, at_, want);
    at_ += want;
    if (at_ == buf_.size()) {
        buf_.clear();
        at_ = 0;
    }
    return Got::Message;
}

// The length counts bytes, not characters, as next() expects.
std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

// write() may take only part of the bytes, so the loop goes on with the rest. On false, some of
// them may already have gone out.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace usml
