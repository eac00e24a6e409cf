// usm(7) and the tables of the compiler: every mnemonic of the command table
// has its entry in COMMANDS, and every error number its entry in ERRORS with
// the message, the cause and the example that usmc --explain prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/lang/cmdtable.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/explain.h"
#include "platform/dos.h"

namespace {

std::string ReadPage() {
    std::ifstream in(std::string(USMC_MAN_DIR) + "/usm.7", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
}

std::string Squeeze(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == ' ' || ch == '\t' || ch == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += ch;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The words of the page as a reader sees them: macro names and the quotes
// of macro arguments dropped, the escapes of the page turned back into
// their characters, every run of white space one blank.
std::string Words(const std::string& page) {
    std::istringstream in(page);
    std::string all, l;
    while (std::getline(in, l)) {
        if (l.rfind(".\\\"", 0) == 0) continue;
        if (!l.empty() && l[0] == '.') {
            size_t sp = l.find(' ');
            l = sp == std::string::npos ? "" : l.substr(sp + 1);
            std::string t;
            for (char ch : l)
                if (ch != '"') t += ch;
            l = t;
        }
        all += l + "\n";
    }
    ReplaceAll(all, "\\(dq", "\"");
    ReplaceAll(all, "\\(lq", "\"");
    ReplaceAll(all, "\\(rq", "\"");
    ReplaceAll(all, "\\(+-", "\xc2\xb1");
    ReplaceAll(all, "\\-", "-");
    ReplaceAll(all, "\\&", "");
    ReplaceAll(all, "\\e", "\\");
    return Squeeze(all);
}

TEST(ManPage, EveryCommandHasItsEntry) {
    std::string page = ReadPage();
    ASSERT_FALSE(page.empty());
    size_t commands = page.find("\n.SH COMMANDS\n");
    size_t next = page.find("\n.SH ", commands + 1);
    ASSERT_NE(commands, std::string::npos);
    std::string section = page.substr(commands, next - commands);
    for (int i = 1; i <= NTC; ++i) {
        std::string m(tc[i].idtf.view());
        size_t tag = section.find("\n.TP\n.B " + m + "\n");
        if (tag == std::string::npos) tag = section.find("\n.TP\n.BI \"" + m + " \"");
        ASSERT_NE(tag, std::string::npos) << m << " has no entry in COMMANDS";
        // The line after the tag begins with the command's code.
        char code[32];
        std::snprintf(code, sizeof code, "Code 0x%02x (%d).", tc[i].code, tc[i].code);
        size_t body = section.find('\n', tag + 5) + 1;
        EXPECT_EQ(section.compare(body, std::strlen(code), code), 0) << m << " without " << code;
    }
}

TEST(ManPage, EveryErrorHasItsMessageCauseAndExample) {
    std::string page = ReadPage();
    std::string words = Words(page);
    size_t errors = words.find("ERRORS Each error is recorded");
    ASSERT_NE(errors, std::string::npos);
    size_t end = words.find(" SEE ALSO ", errors);
    ASSERT_NE(end, std::string::npos);
    std::string section = words.substr(errors, end - errors) + " ";
    int never = 0;
    for (int n = 1; n <= NERRTEXT; ++n) {
        ErrExplain e = ERREXPLAIN(n);
        ASSERT_FALSE(e.cause.empty()) << n;
        std::string entry = std::to_string(n) + " \"" + to_host(ERRTEXT(n)) + "\" " + std::string(e.cause);
        if (!e.example.empty()) entry += " Example: " + std::string(e.example);
        if (e.cause == NEVER_RECORDED) ++never;
        entry = " " + Squeeze(entry) + " ";
        EXPECT_NE(section.find(entry), std::string::npos) << "no entry" << entry;
    }
    // The numbers that no stage records.
    EXPECT_EQ(never, 18);
    EXPECT_TRUE(ERREXPLAIN(0).cause.empty());
    EXPECT_TRUE(ERREXPLAIN(61).cause.empty());
}

}  // namespace
