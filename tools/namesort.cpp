// namesort: checks a parameter base, orders it by name, reports duplicate
// names in "sortbas.ptk" and, with a third parameter, lists the group codes.
//
//   namesort input output [groups]
#include <cstdio>

#include "common/cp866.h"
#include "common/unalg44.h"
#include "platform/cmdline.h"
#include "platform/sort_talk.h"
#include "tools/basesort.h"

namespace {

constexpr char BELL = 7;

// The rejected line is echoed with every control byte shown as "?", so that
// a line holding a terminal sequence cannot act on the user's terminal.
void reject(Dos& dos, std::string_view message, BaseSort& b) {
    b.incomplete = true;
    Str<255> shown = b.STRW;
    for (int i = 1; i <= shown.length(); ++i)
        if (static_cast<unsigned char>(shown.at(i)) < 0x20 || shown.at(i) == 0x7F) shown.set(i, '?');
    dos.out(message);
    dos.out(shown);
    dos.outln(std::string_view(&BELL, 1));
}

// The duplicate report goes to sortbas.ptk of the current directory: no
// parameter may name that file, or the run would overwrite it with the
// report. False after saying so on standard error.
bool REPORT_FILE_FREE(Dos& dos, const SortArgs& args) {
    const Text* named[] = {&args.input, &args.output, &args.groups};
    for (int k = 0; k < args.count && k < 3; ++k) {
        if (!same_file(dos, *named[k], "sortbas.ptk")) continue;
        usage_error("namesort: " + to_host(*named[k]) + ": sortbas.ptk is where the duplicate report goes");
        return false;
    }
    return true;
}

// Pass 1: every accepted line into the tables; false when the base is too
// large (the run ends).
bool READ_BASE(Dos& dos, BaseSort& b) {
    b.K_KOM = 0;
    while (!b.FLV.eof()) {
        b.FLV.readLine(b.STRW);
        if (b.STRW.at(1) == '.') continue;
        if (b.STRW.length() != 17) {
            reject(dos, "Error lentgh data->", b);
            continue;
        }
        upcase_name(b);
        Str<4> value = b.STRW.copy(14, 4);
        if (value == "9999") continue;
        int16_t v;
        if (!to_number(value, v) && b.K_KOM >= 2) {
            reject(dos, "Error digital field->", b);
            continue;
        }
        if (!COUNT_LINE(dos, b)) return false;
        int k = b.K_KOM;
        b.STR12[k] = b.STRW.copy(1, 12);
        b.STR1[k] = b.STRW.copy(13, 1);
        b.STR4[k] = value;
        b.STR18[k] = b.STRW;
    }
    return true;
}

void WRITE_BASE(Dos& dos, BaseSort& b) {
    for (int i = 1; i <= b.K_KOM; ++i) {
        dot_each_100(dos, i);
        int old = b.NOMS[i];
        b.FLW.writeln(cat(b.STR12[i], b.STR1[old], b.STR4[old]));
    }
}

// One line per pair of equal neighbours: their sequence numbers among the
// accepted lines, then both lines as read.
void REPORT_DUPLICATES(Dos& dos, BaseSort& b) {
    for (int i = 1; i <= b.K_KOM - 1; ++i) {
        if (!(b.STR12[i] == b.STR12[i + 1])) continue;
        if (!b.ASSIGNFLP) {
            create_output(dos, b.FLP, "sortbas.ptk");
            b.ASSIGNFLP = true;
        }
        char nums[16];
        std::snprintf(nums, sizeof nums, "%4d=%4d ", b.NOMS[i + 1], b.NOMS[i]);
        b.FLP.writeln(cat(nums, b.STR18[b.NOMS[i]], " : ", b.STR18[b.NOMS[i + 1]]));
    }
}

int namesort(Dos& dos, BaseSort& b, const SortArgs& args) {
    if (!START_CHECKS(dos, args)) return EXIT_USAGE;
    if (!REPORT_FILE_FREE(dos, args)) return EXIT_USAGE;
    open_input(dos, b.FLV, args.input);
    create_output(dos, b.FLW, args.output);
    if (!READ_BASE(dos, b)) {
        b.FLV.close();
        b.FLW.close();
        return 1;
    }
    b.FLV.close();
    PUT_COUNT(dos, b);
    PSRSH(sort_talk(dos), b.STR12, b.NOMS, b.K_KOM, 21);
    WRITE_BASE(dos, b);
    REPORT_DUPLICATES(dos, b);
    if (b.ASSIGNFLP) b.FLP.close();
    b.FLW.close();
    if (args.count >= 3) GROUPS_PASS(dos, b, args);
    return b.incomplete || b.ASSIGNFLP ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return sorter_main("namesort",
                       "Sorts a parameter base by name; duplicate names are listed in sortbas.ptk\n"
                       "of the current directory.",
                       namesort, argc, argv);
}
