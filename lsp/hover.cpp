// Hover: a command shows its operands, a parameter name its base entry, a
// label its line.
#include "compiler/lang/cmdtable.h"
#include "lsp/scan.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

namespace {

// What operand i of a command with pattern pat may be: the kinds its
// operand check accepts. 'i' (CTRL) is checked by no rule.
std::string kind_of(std::string_view pat, size_t i) {
    // The whole pattern is passed, not just one letter, because 'p' as the first operand of "pnn"
    // takes only a cell. i must lie inside pat.
    switch (pat[i]) {
    case 'f': return "program name";
    case 'l': return "line or label";
    case 'n': return "number";
    case 'u': return "number, data line or cell";
    case 'a': return "data line or cell";
    case 'i': return "operand";
    case 'p': return pat == "pnn" && i == 0 ? "cell M[x]" : "number or cell M[x]";
    default: return std::string("kind '") + pat[i] + "'";
    }
}

// k is the table index FINDCMD gave. With two operands the heading ends in "op1,op2", and a code
// of 10 is shown as "0A".
std::string command_text(int k) {
    const ZTC& t = tc[k];
    std::string s = "**" + std::string(t.idtf.view()) + "**";
    if (t.opcnt == 0) {
        s += " (no operands)";
    } else {
        s += " ";
        for (int i = 1; i <= t.opcnt; ++i) s += (i > 1 ? ",op" : "op") + std::to_string(i);
    }
    char code[8];
    std::snprintf(code, sizeof code, "%02X", t.code);
    s += "\n\ncommand code " + std::string(code) + ", " + std::to_string(t.opcnt) + " operand" +
         (t.opcnt == 1 ? "" : "s");
    std::string_view pat = t.pat.view();
    bool any = false;
    // A blank in the pattern is skipped but keeps its place in the numbering: "n l" gives "op1
    // number; op3 line or label". The flag any picks ": " before the first entry and "; " before
    // later ones.
    for (size_t i = 0; i < pat.size(); ++i) {
        if (pat[i] == ' ') continue;
        s += any ? "; " : ": ";
        s += "op" + std::to_string(i + 1) + " " + kind_of(pat, i);
        any = true;
    }
    if (t.cls == 'f')
        s += "\n\nA file command: it names another program, compiled from its source under the source base.";
    return s;
}

// from and to are client columns, so byte offsets must go through column_of_byte first.
json markdown(const std::string& text, long line, long from, long to) {
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range_of(line, from, to)}};
}

}  // namespace

// Tries the word as a command, then as a parameter name, then as a label. The first reading that
// applies decides, even when its lookup finds nothing.
json hover(Server& s, const Document& d, long line, long column) {
    std::vector<std::string_view> raw = split_lines(d.text);
    // The client's line may lie past the end of the text. The cast relies on line not being
    // negative, which position_of has checked.
    if (static_cast<size_t>(line) >= raw.size()) return nullptr;
    std::string_view text = raw[static_cast<size_t>(line)];
    size_t at = byte_of_column(text, column);
    Line l = scan_line(text, static_cast<int>(line));
    Word w = word_at(text, at);
    if (w.text.empty()) return nullptr;
    long from = column_of_byte(text, w.from), to = column_of_byte(text, w.to);

    // The command word.
    if (at >= l.command.from && at <= l.command.to && !l.command.text.empty()) {
        int k = 0;
        if (FINDCMD(upper(l.command.text), k)) return markdown(command_text(k), line, from, to);
        if (is_include(l.command.text))
            return markdown("**" + l.command.text +
                                "** FILE,ids,args\n\nCalls the macros ids of the macro file FILE.usm (" +
                                (l.command.text == "INCLUDE0"   ? std::string("the source's own directory")
                                 : l.command.text == "INCLUDE2" ? std::string("MEXUSM under the source base")
                                                                : std::string("TYPMEX under the source base")) +
                                ").",
                            line, from, to);
        if (l.command.text == "EQVIP")
            return markdown(
                "**EQVIP** PROTO,NAME,n,\"title\"[,n2]\n\nGenerates the program NAME from the prototype TYPMEX\\PROTO.usm.",
                line, from, to);
        // An unknown command word ends the search here; it is not tried as a parameter or a label.
        return nullptr;
    }
    // A parameter name: in braces, after '&', in IFDEF/IFNDEF.
    size_t open = std::string_view(text).substr(0, w.from).rfind('{');
    // The word is inside braces when no '}' stands between it and the last '{' before it: in "{A}
    // B" the word B is outside, in "{A,B" it is inside although the brace is still open.
    size_t close = std::string_view(text).substr(0, w.from).rfind('}');
    bool inBraces = open != std::string_view::npos && (close == std::string_view::npos || close < open);
    bool amp = w.from > 0 && text[w.from - 1] == '&';
    bool cond = l.command.text == "IFDEF" || l.command.text == "IFNDEF";
    if (inBraces || amp || cond) {
        const Outcome& o = s.outcome(d);
        // The base is searched by its 12-character key in code page 866, so the word is brought
        // into that form first.
        std::string key = s.bridge.baseKey(w.text);
        for (const BaseEntry& e : o.base)
            if (e.key == key) {
                // Characters 7-12 of the key are the group code. The substr cannot throw, as
                // Bridge::run fills each key with exactly 12 characters.
                std::string v = cp866_to_utf8(e.value), g = cp866_to_utf8(e.key.substr(6, 6));
                return markdown("**" + w.text + "** = `" + v + "`\n\nbase entry `" + cp866_to_utf8(e.key) + e.digit +
                                    v + "`: value " + v + ", group code `" + g + "`" +
                                    (e.digit != ' ' ? std::string(", digit ") + e.digit : std::string()) +
                                    (e.mnemonic ? " (mnemonic base)" : ""),
                                line, from, to);
            }
        return markdown("**" + w.text + "**: not in the parameter base" +
                            (o.base.empty() ? std::string(" (no base loaded: it looks up as 0001)") : std::string()),
                        line, from, to);
    }
    // A label or data name defined in this file.
    std::vector<Line> lines = scan_text(d.text);
    for (const Line& def : lines)
        if (!def.label.text.empty() && ieq(def.label.text, w.text)) {
            std::string shown(raw[static_cast<size_t>(def.number)]);
            return markdown("**" + w.text + "**: line " + std::to_string(def.number + 1) + "\n\n```\n" + shown +
                                "\n```",
                            line, from, to);
        }
    return nullptr;
}

}  // namespace usml
