// numsort: orders a parameter base by the number in columns 14-17 and, with
// a third parameter, lists the group codes.
//
//   numsort input output [groups]
#include "common/unalg44.h"
#include "platform/cmdline.h"
#include "platform/sort_talk.h"
#include "tools/basesort.h"

namespace {

// Pass 1: every line that is not a comment or a vacant entry; false when the
// base is too large (the run ends).
bool READ_BASE(Dos& dos, BaseSort& b) {
    b.K_KOM = 0;
    while (!b.FLV.eof()) {
        b.FLV.readLine(b.STRW);
        // An empty line carries no entry; taking it would write a line of
        // blanks into the base.
        if (b.STRW.empty() || b.STRW.at(1) == '.') continue;
        while (b.STRW.length() < 12) b.STRW.append(' ');
        upcase_name(b);
        Str<4> value = b.STRW.copy(14, 4);
        if (value == "9999") continue;
        if (!COUNT_LINE(dos, b)) return false;
        int k = b.K_KOM;
        b.STR12[k] = b.STRW.copy(1, 12);
        b.STR1[k] = b.STRW.copy(13, 1);
        b.STR4[k] = value;
        to_number(value, b.ZN[k]);  // 0 when it does not convert
    }
    return true;
}

void WRITE_BASE(Dos& dos, BaseSort& b) {
    for (int i = 1; i <= b.K_KOM; ++i) {
        dot_each_100(dos, i);
        int old = b.NOMS[i];
        b.FLW.writeln(cat(b.STR12[old], b.STR1[old], b.STR4[old]));
    }
}

int numsort(Dos& dos, BaseSort& b, const SortArgs& args) {
    if (!START_CHECKS(dos, args)) return EXIT_USAGE;
    open_input(dos, b.FLV, args.input);
    create_output(dos, b.FLW, args.output);
    if (!READ_BASE(dos, b)) {
        b.FLV.close();
        b.FLW.close();
        return 1;
    }
    b.FLV.close();
    PUT_COUNT(dos, b);
    PSRSH(sort_talk(dos), b.ZN, b.NOMS, b.K_KOM, 1);
    WRITE_BASE(dos, b);
    b.FLW.close();
    if (args.count >= 3) GROUPS_PASS(dos, b, args);
    return b.incomplete ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return sorter_main("numsort", "Sorts a parameter base by the number in columns 14-17.", numsort, argc, argv);
}
