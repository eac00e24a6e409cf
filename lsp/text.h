// Texts between the protocol and the disk: UTF-8 on the protocol side, code
// page 866 on the disk side; positions in UTF-16 code units as the protocol
// counts them; file URIs and host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace usml {

// UTF-8 to code page 866: a character without a code page 866 spelling, and
// every byte that is not valid UTF-8, becomes '?'.
std::string utf8_to_cp866(std::string_view utf8);
// Code page 866 to UTF-8 (every byte has a spelling).
std::string cp866_to_utf8(std::string_view cp866);
// Whether the text is valid UTF-8.
bool valid_utf8(std::string_view s);

// The lines of a text (LF or CR LF ends a line; the CR is not part of it).
std::vector<std::string_view> split_lines(std::string_view text);

// The byte offset in a UTF-8 line of a UTF-16 column (clamped to the line),
// and the UTF-16 column of a byte offset.
size_t byte_of_column(std::string_view line, long column);
long column_of_byte(std::string_view line, size_t byte);
long utf16_length(std::string_view line);

// The byte offset in text of a (line, UTF-16 column) position, clamped.
size_t offset_of(std::string_view text, long line, long column);

// file:///a/b%20c -> /a/b c; empty when the URI is not a file URI.
std::string uri_to_path(std::string_view uri);
std::string path_to_uri(std::string_view path);

// Upper-cased Latin letters.
std::string upper(std::string_view s);
bool ieq(std::string_view a, std::string_view b);

}  // namespace usml
