// Completion: command mnemonics at the start of a statement; parameter base
// names after '&', inside '{}' and in IFDEF/IFNDEF.
#include "compiler/lang/cmdtable.h"
#include "lsp/scan.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

json completion(Server& s, const Document& d, long line, long column) {
    json items = json::array();
    std::vector<std::string_view> raw = split_lines(d.text);
    if (static_cast<size_t>(line) >= raw.size()) return items;
    std::string_view text = raw[static_cast<size_t>(line)];
    size_t at = byte_of_column(text, column);
    std::string_view before = text.substr(0, at);
    // Steps back over the name characters left of the cursor, so that b is where the word being
    // typed begins. '<' and '>' end the word even where name_char accepts them.
    size_t b = at;
    while (b > 0 && name_char(text[b - 1]) && text[b - 1] != '<' && text[b - 1] != '>') --b;
    std::string prefix = upper(before.substr(b));
    if (before.find(';') != std::string_view::npos) return items;  // in a comment

    size_t open = before.rfind('{'), close = before.rfind('}');
    // True when the last '{' before the cursor has no '}' after it: in "{A} {B" the '{' at 4 lies
    // behind the '}' at 2, so the cursor is inside braces.
    bool inBraces = open != std::string_view::npos && (close == std::string_view::npos || close < open);
    bool amp = b > 0 && text[b - 1] == '&';
    // Only the text before the typed word is scanned, so a half-typed word is not taken for the
    // command itself. With "IFDEF MO" the scan sees "IFDEF " and base names are offered.
    Line l = scan_line(before.substr(0, b), static_cast<int>(line));
    bool cond = l.command.text == "IFDEF" || l.command.text == "IFNDEF";
    if (inBraces || amp || cond) {
        const Outcome& o = s.outcome(d);
        std::set<std::string> seen;
        for (const BaseEntry& e : o.base) {
            std::string name = cp866_to_utf8(e.name);
            // A name held by several base entries is offered once, with the value of the first.
            if (name.empty() || !seen.insert(name).second) continue;
            if (upper(name).compare(0, prefix.size(), prefix) != 0) continue;
            items.push_back({{"label", name},
                             {"kind", 21},
                             {"detail", cp866_to_utf8(e.value) + " (" + cp866_to_utf8(e.key.substr(6, 6)) + ")"}});
        }
        return items;
    }
    // The start of a statement: blanks, or a label and blanks, then the word.
    bool start = false;
    std::string_view head = before.substr(0, b);
    if (head.empty()) start = b == at && !text.empty() && false;  // column 1 is the label's
    else if (head.find_first_not_of(" \t") == std::string_view::npos) start = true;
    else if (head.back() == ' ' || head.back() == '\t') {
        size_t w = head.find_first_of(" \t");
        // A label must begin in column 1 and only blanks may follow it: "LOOP: " passes, while
        // "LOOP: JMP " fails because the operands have begun.
        start = head[0] != ' ' && head[0] != '\t' && head.find_first_not_of(" \t", w) == std::string_view::npos;
    }
    if (!start) return items;
    // The table is counted from 1, and entry NTC is included.
    for (int k = 1; k <= NTC; ++k) {
        std::string m(tc[k].idtf.view());
        if (m.compare(0, prefix.size(), prefix) != 0) continue;
        items.push_back({{"label", m}, {"kind", 14}, {"detail", std::to_string(tc[k].opcnt) + " operand(s)"}});
    }
    for (const char* m : {"INCLUDE", "INCLUDE0", "INCLUDE2", "EQVIP", "IFDEF", "IFNDEF", "ELSEIF", "ENDIF"}) {
        std::string v = m;
        bool known = false;
        // A word the command table has already supplied is not listed twice.
        for (const json& it : items) known = known || it["label"] == v;
        if (!known && v.compare(0, prefix.size(), prefix) == 0) items.push_back({{"label", v}, {"kind", 14}});
    }
    return items;
}

}  // namespace usml
