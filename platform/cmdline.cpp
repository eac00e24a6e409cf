// The command-line rules shared by every program.
#include "platform/cmdline.h"

#include "platform/dos.h"

namespace {

// The argument as it may be shown: control characters as "?".
std::string shown(std::string_view arg) {
    std::string s(arg);
    // The cast keeps bytes from 0x80 up as they are: where char is signed they would be negative,
    // pass the test below 0x20 and turn into "?".
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return s;
}

// "--" passes this test too, so the option loop must look for it before it searches the known
// options.
bool is_option(std::string_view arg) { return arg.size() >= 2 && arg[0] == '-'; }

}  // namespace

std::string usage_line(const char* program, std::string_view what) {
    std::string line(program);
    line += ": ";
    line += what;
    line += " (";
    line += program;
    line += " --help lists the options)";
    return line;
}

int usage_error(std::string_view line) {
    write_error_line(std::string(line));
    return EXIT_USAGE;
}

CmdLine read_cmdline(const char* program, int argc, char** argv, std::initializer_list<CmdOption> known) {
    CmdLine r;
    r.given.assign(known.size(), 0);
    r.value.assign(known.size(), Text());
    auto fail = [&](std::string_view what) {
        r.what = CmdLine::Usage;
        r.error = usage_line(program, what);
        return r;
    };

    // First the options, over the whole line: which argument is what.
    // kinds[i]: 0 operand, 1 + k the value of known option k.
    std::vector<int> kinds(static_cast<size_t>(argc > 0 ? argc : 0), 0);
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a(argv[i]);
        // An argument skipped here keeps kind 0; after "--" that includes "-x", "--help" and a
        // second "--".
        if (optionsEnd || !is_option(a)) continue;
        if (a == "--") {
            optionsEnd = true;
            // -1 marks an argument already dealt with, which the second pass skips.
            kinds[i] = -1;
            continue;
        }
        if (a == "--help" || a == "-h" || a == "--version") {
            // argc counts the program name, so 2 means that this is the sole argument.
            if (argc != 2) return fail(std::string(a) + " stands alone");
            r.what = a == "--version" ? CmdLine::Version : CmdLine::Help;
            return r;
        }
        // k ends as the option's index in known, or as known.size() when none matches.
        size_t k = 0;
        for (const CmdOption& o : known) {
            if (o.name == a) break;
            ++k;
        }
        if (k == known.size()) return fail("unknown option '" + shown(a) + "'");
        const CmdOption& o = known.begin()[k];
        ++r.given[k];
        kinds[i] = -1;
        if (!o.value.empty()) {
            // given[k] is already raised, so a second use fails here; a flag may be repeated.
            if (i + 1 >= argc || r.given[k] > 1)
                return fail(std::string(o.name) + " takes one " + std::string(o.value));
            // Stepping i past the value keeps it from being read as an option. With "-E" as known
            // option 0, "-E -a b" gives kinds[1..3] = -1, 1, 0: value[0] is "-a" and "b" an
            // operand.
            kinds[++i] = 1 + static_cast<int>(k);
        }
    }

    // Then the length of every operand and value, in code page 866.
    for (int i = 1; i < argc; ++i) {
        if (kinds[i] < 0) continue;
        std::string_view a(argv[i]);
        std::string c;
        if (!from_host_fits(a, c)) {
            r.what = CmdLine::Usage;
            r.error = std::string(program) + ": argument " + std::to_string(i) +
                      " is longer than the 255 characters a name or parameter can hold";
            return r;
        }
        if (kinds[i] == 0) r.operands.push_back(Text(c));
        else r.value[static_cast<size_t>(kinds[i] - 1)] = Text(c);
    }
    return r;
}
