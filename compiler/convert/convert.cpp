// The conversion driver: the monitor program, line by line through the
// converter of each command code, into the 9-byte image; the references
// between commands; the counts line on the screen; the .cmm and .cmn files.
#include "compiler/convert/convert.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/cp866.h"
#include "compiler/convert/cmdfile.h"
#include "compiler/convert/converters.h"
#include "compiler/convert/narrow.h"
#include "compiler/lang/format.h"

namespace {

// Screen columns of the counts line: the .cmm count and size, and inside
// the parentheses the .cmn count and size.
constexpr int COL_CMM_COUNT = 15;
constexpr int COL_CMN_COUNT = 25;
constexpr int COL_CMM_SIZE = 47;
constexpr int COL_CMN_SIZE = 55;

void CONVERTER(Converter (&table)[256], Converter f, std::initializer_list<int> codes) {
    for (int code : codes) table[code] = f;
}

// output directory + "\" + base name + ext.
Text COMMAND_FILE(ConvCtx& c, std::string_view ext) { return cat(c.job.outputDir, "\\", c.job.currentBaseName, ext); }

// The write strings and their counter as the monitor generation left them.
void TAKE_WRITE_STRINGS(ConvCtx& c) {
    PGMN& p = c.cnv.pgmn;
    for (int k = 1; k <= MAXWRITE; ++k) p.WSTR[k] = c.mon.WSTR[k];
    p.T.NWSTR = c.mon.NWSTR;
}

// The counters hold the next free index during the line pass and the count
// after it. A counter that the monitor generation did not start stays 0.
void COUNTS_FROM_NEXT_FREE(ASQ& t) {
    for (uint8_t* n : {&t.NSVAR, &t.NCOM, &t.NWSTR, &t.NSTRF})
        if (*n > 0) --*n;
}

// Code 71 takes OP1 of the command it names, code 75 its OP3 (the write
// string of a WRITE or DS); DS and DR become the data code 114, which the
// monitor passes over. The converters have refused a line operand outside
// the program, so the command named is always one of the program's.
void REFERENCE_PASS(PGMN& p) {
    for (int k = 1; k <= p.T.NCOM; ++k) {
        COMN& m = p.PGMS[k];
        uint8_t code = static_cast<uint8_t>(m.C);
        // clang-format off
        if ((code == 71 || code == 75) && m.OP2 >= 1 && m.OP2 <= p.T.NCOM)
            m.OP2 = code == 71 ? p.PGMS[m.OP2].OP1 : p.PGMS[m.OP2].OP3;
        else if (code == 237 || code == 248)
            m.C = 114;
        // clang-format on
    }
}

// The .cmm half of the counts line, the file, and the not-found list.
void OUTPUT_CMM(ConvCtx& c) {
    Dos& d = c.dos;
    uint8_t ncom = c.cnv.pgmn.T.NCOM;
    d.gotoX(COL_CMM_COUNT);
    d.write(DECW(ncom, 4));
    if (ncom > 0) {
        long size = WRITE_CMM(c, COMMAND_FILE(c, ".cmm"));
        d.gotoX(COL_CMM_SIZE);
        d.write(DECW(size, 5));
    }
    if (c.set.outputForm == 1) d.writeln();
    DROPMISSING(c, COMMAND_FILE(c, ".cm"));
}

// The .cmn half: only when narrowing succeeded.
void OUTPUT_CMN(ConvCtx& c) {
    Dos& d = c.dos;
    c.job.ferr = false;
    NARROW(c);
    if (!c.job.ferr) {
        uint8_t ncom = c.cnv.pgm.T.NCOM;
        d.gotoX(COL_CMN_COUNT);
        d.write(DECW(ncom, 4));
        if (ncom > 0) {
            long size = WRITE_CMN(c, COMMAND_FILE(c, ".cmn"));
            d.gotoX(COL_CMN_SIZE);
            d.write(DECW(size, 5));
        }
    }
    d.writeln();
    if (c.set.outputForm == 2) DROPMISSING(c, COMMAND_FILE(c, ".cm"));
}

}  // namespace

void FILL_CNVTAB(Converter (&t)[256]) {
    for (Converter& f : t) f = CNVSTOP;
    CONVERTER(t, CNVNUM, {0,   10,  11,  12,  13,  14,  20,  21,  22,  23,  24,  25,  26,  27,  33,  38,  40,
                          41,  42,  43,  47,  49,  50,  52,  53,  55,  60,  62,  63,  64,  67,  68,  69,  71,
                          72,  74,  75,  76,  77,  78,  80,  81,  82,  83,  84,  85,  86,  88,  89,  90,  91,
                          92,  93,  94,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                          112, 114, 115, 116, 117, 118, 120, 121, 122, 123, 125, 238, 248, 250, 251, 252, 253});
    CONVERTER(t, CNVSTR, {17, 18, 119, 237});
    CONVERTER(t, CNVLEN, {239});
    CONVERTER(t, CNVVAR, {70});
    CONVERTER(t, CNVFILE, {35, 58, 61, 79, 111, 113, 126});
    CONVERTER(t, CNVSTART, {48});
}

void SETCONVERTERS(ConvCtx& c) { FILL_CNVTAB(c.cnv.CNVTAB); }

namespace {

// Commands 1..MAXCMD as the image starts them: a HALT (99) without operands.
// Laid down in one copy.
constexpr std::array<COMN, MAXCMD> HALTS = [] {
    std::array<COMN, MAXCMD> t{};
    for (COMN& m : t) m = COMN{99, 0, 0, 0, 0};
    return t;
}();

}  // namespace

void INITIMAGE(ConvCtx& c) {
    PGMN& p = c.cnv.pgmn;
    std::copy(HALTS.begin(), HALTS.end(), p.PGMS + 1);
    for (int k = 1; k <= MAXFILECOM; ++k) p.STRFILE[k] = "        ";
    for (int k = 1; k <= STRVAR_CAP; ++k) p.STRVAR[k] = "        ";
    p.T.NSVAR = 1;
    p.T.NCOM = 1;
    p.T.NSTRF = 1;
}

bool CONVERT(ConvCtx& c) {
    uint32_t start = c.dos.ticks();
    c.dos.writeln(" =cn= ");
    INITIMAGE(c);
    TAKE_WRITE_STRINGS(c);
    c.job.ferr = false;

    // Line pass: monitor line k becomes command k; every line is converted,
    // also after an error. A line count past the table is cut to it.
    PGMN& p = c.cnv.pgmn;
    int lines = std::min<int>(c.mnt.N, MAXCMD);
    while (p.T.NCOM <= lines) {
        uint8_t code = static_cast<uint8_t>(c.mnt.TR[p.T.NCOM].CMD);
        p.PGMS[p.T.NCOM].C = static_cast<char>(code);
        c.cnv.CNVTAB[code](c);
        ++p.T.NCOM;
    }
    if (c.job.ferr) return false;

    COUNTS_FROM_NEXT_FREE(p.T);
    REFERENCE_PASS(p);

    // The counts line, then the files of the output form.
    c.dos.write("Число команд           (    )  Размер файла -        (      )"_cp);
    c.st.commandsGenerated += p.T.NCOM;
    if (c.set.outputForm != 2) OUTPUT_CMM(c);
    if (c.set.outputForm != 1) OUTPUT_CMN(c);

    c.st.acc[phCnv] += static_cast<int32_t>(c.dos.ticks() - start);
    return !c.job.ferr;
}

void DROPMISSING(ConvCtx& c, std::string_view path) {
    MFL& l = c.st.notFound;
    Text key = upcased(path);
    int n = std::min<int>(l.N, MXWFL);
    for (int k = 1; k <= n; ++k) {
        if (l.FL[k].view().find(key.view()) == std::string_view::npos) continue;
        for (int m = k; m < n; ++m) l.FL[m] = l.FL[m + 1];
        l.N = static_cast<int16_t>(n - 1);
        return;
    }
}
