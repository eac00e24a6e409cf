/*
 * Splits source lines into label, command and operands by blanks, commas, quotes and the first
 * column alone, with no check that a command exists. scan_text cuts the text and hands each line
 * to scan_line, which moves one byte index from left to right with the help of skip_blanks and
 * take_word. word_at works apart from that, on a raw line and a position in it. Nothing is kept
 * between calls.
 */
#include "lsp/scan.h"

#include "lsp/text.h"

namespace usml {

bool name_char(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '@' || c == '<' || c == '>' || b >= 0x80;
}

// The comparison is exact, so scan_line passes the word through upper first.
bool is_data(std::string_view c) { return c == "DW" || c == "DR" || c == "DS" || c == "EQU"; }
bool is_include(std::string_view c) { return c.substr(0, 7) == "INCLUDE"; }
bool is_directive(std::string_view c) {
    return c == "IFDEF" || c == "IFNDEF" || c == "ELSEIF" || c == "ENDIF" || c == "ELSE" || is_include(c);
}

// Grows in both directions from at, so a position just past the last character still finds the
// word: in "GO ABC", 6 gives ABC with columns 3 to 6.
Word word_at(std::string_view line, size_t at) {
    Word w;
    if (at > line.size()) at = line.size();
    size_t b = at, e = at;
    while (b > 0 && name_char(line[b - 1])) --b;
    while (e < line.size() && name_char(line[e])) ++e;
    // '<' and '>' belong to a name only as its brackets.
    while (b < e && line[b] == '>') ++b;
    while (e > b && line[e - 1] == '<') --e;
    w.from = b;
    w.to = e;
    w.text = std::string(line.substr(b, e - b));
    return w;
}

namespace {

size_t skip_blanks(std::string_view l, size_t i) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    return i;
}

// Leaves i on the blank, ';' or line end that stopped it; a comma does not stop it.
Word take_word(std::string_view l, size_t& i) {
    Word w;
    w.from = i;
    while (i < l.size() && l[i] != ' ' && l[i] != '\t' && l[i] != ';') ++i;
    w.to = i;
    w.text = std::string(l.substr(w.from, w.to - w.from));
    return w;
}

}  // namespace

Line scan_line(std::string_view l, int number) {
    Line r;
    r.number = number;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    size_t i = 0;
    if (!l.empty() && (l[0] == ';' || l[0] == '.' || l[0] == '*')) {
        r.comment = l[0] == ';';
        if (r.comment) return r;
    }
    if (!l.empty() && l[0] == '#') {
        r.definition = true;
        i = skip_blanks(l, 1);
        Word w;
        w.from = i;
        while (i < l.size() && name_char(l[i])) ++i;
        w.to = i;
        w.text = std::string(l.substr(w.from, w.to - w.from));
        r.label = w;
        return r;
    }
    bool first = !l.empty() && l[0] != ' ' && l[0] != '\t';
    if (first) {
        Word w = take_word(l, i);
        if (!w.text.empty() && w.text.back() == ':') {
            r.colon = true;
            w.text.pop_back();
            // The column range shrinks with the text, so "LOOP:" gives columns 0 to 4.
            --w.to;
            r.label = w;
        } else {
            std::string up = upper(w.text);
            // Looks one word ahead through the copy k, because a data word in second place makes
            // the first one a name, even one spelled like a directive: "ELSE DW 1" defines ELSE.
            size_t j = skip_blanks(l, i);
            size_t k = j;
            Word next = take_word(l, k);
            if (is_data(upper(next.text))) {
                r.label = w;
                i = j;
            } else if (is_directive(up) || up.substr(0, 5) == "MACRO") {
                // a directive, or a macro line: its command follows MACROx
                if (up.substr(0, 5) == "MACRO") {
                    i = j;
                } else {
                    w.text = up;
                    r.command = w;
                }
            } else {
                // a label without a colon, alone on its line or before a command
                r.label = w;
            }
        }
    }
    if (r.command.text.empty()) {
        i = skip_blanks(l, i);
        if (i < l.size() && l[i] != ';') {
            r.command = take_word(l, i);
            r.command.text = upper(r.command.text);
        }
    }
    // Operands: comma-separated up to a comment; quotes kept whole.
    i = skip_blanks(l, i);
    // A comma or ';' inside quotes belongs to the operand, and an unclosed quote runs to the end
    // of the line. "A,,B" keeps an empty middle operand, while a comma at the very end adds none.
    while (i < l.size() && l[i] != ';') {
        Word w;
        w.from = i;
        bool quoted = false;
        while (i < l.size() && (quoted || (l[i] != ',' && l[i] != ';'))) {
            if (l[i] == '"') quoted = !quoted;
            ++i;
        }
        w.to = i;
        while (w.to > w.from && (l[w.to - 1] == ' ' || l[w.to - 1] == '\t')) --w.to;
        w.text = std::string(l.substr(w.from, w.to - w.from));
        r.operands.push_back(w);
        if (i < l.size() && l[i] == ',') i = skip_blanks(l, i + 1);
    }
    return r;
}

std::vector<Line> scan_text(std::string_view text) {
    std::vector<Line> out;
    int n = 0;
    for (std::string_view l : split_lines(text)) out.push_back(scan_line(l, n++));
    return out;
}

}  // namespace usml
