#include "compiler/driver/jobbase.h"

#include "common/cp866.h"
#include "compiler/driver/words.h"
#include "compiler/lang/format.h"

void READ_JOB(Ctx& c, std::string_view name) {
    TextIn f;
    if (!f.open(c.dos, name)) return;
    c.loop.jobFileRead = true;
    c.dos.write(cat("Выполняется задание   "_cp, name));

    // N is the next free entry while the table fills. Every job file starts
    // at entry 1, so a second JOB line replaces the items of the first.
    MZJ& t = c.loop.jobs;
    t.N = 1;
    Text line, word;
    while (!f.eof()) {
        f.readLine(line);
        if (line.at(1) == ';') continue;
        if (t.N > MAXJOB) {
            c.st.incomplete = true;  // a job line left out
            continue;
        }
        int p = SKIP_BLANKS(line, 1);
        READ_WORD(line, ' ', word, p);
        t.ZJ[t.N].DIR = word;
        p = SKIP_BLANKS(line, p);
        READ_WORD(line, ' ', word, p);
        t.ZJ[t.N].FL = word;
        ++t.N;
    }
    f.close();
    --t.N;
    c.dos.writeln(cat("   (", DEC(t.N), ")"));
}

static void LOAD_BLOCK(Ctx& c, LoadedBase& b, std::string_view name, std::string_view label) {
    BinFile f;
    if (!f.openRead(c.dos, name)) {
        b.loaded = false;
        return;
    }
    int64_t size = f.size();
    if (size < 0 || size > MAXBASEBYTES) {
        b.loaded = false;
        f.close();
        return;
    }
    // A block taken before is replaced by the new one.
    if (b.blockSize > 0) c.dos.release(b.blockSize);
    b.blockSize = static_cast<long>(size);
    c.dos.charge(b.blockSize);
    ++b.loads;
    size_t got = f.read(&b.block[1], static_cast<size_t>(size));
    b.count = static_cast<int>(got / BASE_RECORD);
    b.loaded = true;
    c.dos.writeln(cat(label, name, "     ОБЬЕМ "_cp, DEC(b.count), ":", DEC(static_cast<long>(got))));
    f.close();
}

void LOAD_BASE(Ctx& c, std::string_view name) { LOAD_BLOCK(c, c.base, name, "Используется база  Д/П "_cp); }
void LOAD_MNEM(Ctx& c, std::string_view name) { LOAD_BLOCK(c, c.mnem, name, "Используется база  МСХ "_cp); }
