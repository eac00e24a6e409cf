// Document symbols: labels and data names.
#include "lsp/scan.h"
#include "lsp/server.h"
#include "lsp/text.h"

namespace usml {

// Relies on scan_text numbering its lines in the order of split_lines, so l.number finds in raw
// the text that the columns are converted against.
json document_symbols(const Document& d) {
    json out = json::array();
    std::vector<std::string_view> raw = split_lines(d.text);
    for (const Line& l : scan_text(d.text)) {
        if (l.label.text.empty()) continue;
        std::string_view t = raw[static_cast<size_t>(l.number)];
        int kind = 20;  // Key: a label
        std::string detail = "label";
        if (l.definition) {
            kind = 14;  // Constant
            detail = "# definition";
        } else if (l.command.text == "EQU") {
            // Tested before is_data, which accepts EQU as well and would turn the constant into a
            // variable.
            kind = 14;
            detail = "EQU";
        } else if (is_data(l.command.text)) {
            kind = 13;  // Variable
            detail = l.command.text;
        }
        // Label columns are bytes but the protocol counts UTF-16 units: a label of two Cyrillic
        // letters ends at byte 4, column 2.
        long from = column_of_byte(t, l.label.from), to = column_of_byte(t, l.label.to);
        out.push_back({{"name", l.label.text},
                       {"detail", detail},
                       {"kind", kind},
                       {"range", range_of(l.number, 0, utf16_length(t))},
                       {"selectionRange", range_of(l.number, from, to)}});
    }
    return out;
}

}  // namespace usml
