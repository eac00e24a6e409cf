// A light reading of source lines for the editor features: the label, the
// command word and the operands of each line, with their byte columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace usml {

struct Word {
    std::string text;         // as written
    size_t from = 0, to = 0;  // byte columns in the line
};

struct Line {
    int number = 0;      // 0-based
    Word label;          // empty when none; text without the colon
    bool colon = false;  // the label ends with ':'
    Word command;        // upper-cased in text
    std::vector<Word> operands;
    bool comment = false;     // the whole line is a comment
    bool definition = false;  // "# NAME=value"
};

Line scan_line(std::string_view line, int number);
std::vector<Line> scan_text(std::string_view text);

// Characters of a name (label, data name, parameter name, macro file name).
bool name_char(char c);
// The word of name characters around byte column at (empty when none).
Word word_at(std::string_view line, size_t at);

// Data and EQU definitions name their command second.
bool is_data(std::string_view command);
bool is_directive(std::string_view command);
bool is_include(std::string_view command);

}  // namespace usml
