// The base protocol's framing: header lines ("Content-Length: N", others
// passed over) ending with an empty line, then N bytes of body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace usml {

class MessageReader {
public:
    // Largest body taken; a larger one is read past and reported TooLarge.
    static constexpr size_t MAX_BODY = size_t{32} << 20;
    // Longest header block; past it the header is BadHeader.
    static constexpr size_t MAX_HEADER = 8192;

    explicit MessageReader(int fd) : fd_(fd) {}
    // A reader of the given bytes only (tests, fuzzing).
    explicit MessageReader(std::string_view bytes) : buf_(bytes) {}

    enum class Got {
        Message,    // body holds one message
        End,        // the input ended (a message cut short is dropped)
        BadHeader,  // a header block without a valid Content-Length: it is dropped
        TooLarge,   // a body above MAX_BODY: its bytes were read past
    };
    Got next(std::string& body);

private:
    // More bytes into buf_; false at the end of the input.
    bool fill();
    int fd_ = -1;
    std::string buf_;
    size_t at_ = 0;  // start of the unread bytes in buf_
};

// One message with its header, as written to the client.
std::string frame(std::string_view body);
// Writes all bytes to fd; false when it could not.
bool write_all(int fd, std::string_view bytes);

}  // namespace usml
