// The command table: one constant entry per command of the source language,
// in the order the lookup tries them, and the operand patterns by code that
// the converter's operand check reads.
#include "compiler/lang/cmdtable.h"

#include <array>
#include <bit>
#include <cstring>

// Mnemonic, code, operand count, class, pattern. A blank in a pattern is part
// of it: "uu " and "uu" are different patterns.
// clang-format off
constexpr ZTC tc[NTC + 1] = {
    {},
    {"MAIN",     0x00, 0, ' ', ""   },  // 1
    {"SOUND",    0x5e, 0, ' ', ""   },  // 2
    {"GOCTRL",   0x7e, 1, ' ', "f"  },  // 3
    {"NOSOUND",  0x21, 0, ' ', ""   },  // 4
    {"EQU",      0xf9, 1, ' ', ""   },  // 5
    {"GETPK",    0x26, 3, ' ', "pnn"},  // 6
    {"CTRL",     0x2a, 2, ' ', "ii" },  // 7
    {"LOAD",     0x2b, 3, ' ', "uln"},  // 8
    {"START",    0x30, 2, 'f', "uf "},  // 9
    {"DFROM",    0x31, 2, ' ', "uu "},  // 10
    {"SETPAR",   0x28, 2, ' ', "uu "},  // 11
    {"GETPAR",   0x29, 2, ' ', "uu "},  // 12
    {"DTO",      0x32, 2, ' ', "uu "},  // 13
    {"SUB",      0x34, 2, ' ', "au" },  // 14
    {"PRTY",     0x35, 2, ' ', "uu" },  // 15
    {"STOP",     0x3a, 1, 'f', "f"  },  // 16
    {"CHKPSK",   0x3c, 3, ' ', "ppl"},  // 17
    {"STOPA",    0x3d, 1, 'f', "f"  },  // 18
    {"SETDAT",   0x3e, 3, ' ', "ppn"},  // 19
    {"CHKDAT",   0x40, 2, ' ', "pl" },  // 20
    {"STOPZ",    0x23, 1, 'f', "f"  },  // 21
    {"CALL",     0x43, 1, ' ', "l"  },  // 22
    {"DEFON",    0x44, 1, '0', "p"  },  // 23
    {"DEFOFF",   0x44, 1, ' ', "p"  },  // 24
    {"INC",      0x45, 1, ' ', "a"  },  // 25
    {"SCREEN",   0x2f, 1, ' ', "p"  },  // 26
    {"SETPROC",  0x46, 2, 'w', ""   },  // 27
    {"MKPROC",   0x47, 2, ' ', "pa" },  // 28
    {"MODPROC",  0x48, 3, ' ', "pln"},  // 29
    {"RET",      0x4a, 0, ' ', ""   },  // 30
    {"REPLN",    0x4b, 3, ' ', "uln"},  // 31
    {"JA",       0x4c, 1, ' ', "l"  },  // 32
    {"JNA",      0xfa, 1, ' ', "l"  },  // 33
    {"CMP",      0x4d, 2, ' ', "uu" },  // 34
    {"INTERVAL", 0x5c, 2, ' ', "uu" },  // 35
    {"JE",       0x4e, 1, ' ', "l"  },  // 36
    {"JNE",      0xfb, 1, ' ', "l"  },  // 37
    {"CALLM",    0x4f, 1, 'f', "f"  },  // 38
    {"SIL",      0x51, 3, ' ', ""   },  // 39
    {"DEC",      0x52, 1, ' ', "a"  },  // 40
    {"CNTON",    0x53, 2, 'c', "uu" },  // 41
    {"DEFECT",   0x54, 2, ' ', "pl" },  // 42
    {"CNTOFF",   0x55, 2, 'c', "uu" },  // 43
    {"LOOP",     0x56, 2, ' ', "ul" },  // 44
    {"CHKTM0",   0x58, 3, ' ', "pln"},  // 45
    {"MOV",      0x59, 2, ' ', "au" },  // 46
    {"CNTCLA",   0xfd, 0, ' ', ""   },  // 47
    {"CNTCLR",   0x5a, 2, 'c', "uu" },  // 48
    {"ADD",      0x61, 2, ' ', "au" },  // 49
    {"PAUSE",    0x62, 0, ' ', ""   },  // 50
    {"HALT",     0x63, 0, ' ', ""   },  // 51
    {"CONNECT",  0x64, 0, ' ', ""   },  // 52
    {"CHKTM1",   0x65, 3, ' ', "pln"},  // 53
    {"READNUM",  0x66, 1, 'm', "a"  },  // 54
    {"RPP",      0x67, 1, ' ', "p"  },  // 55
    {"READCHR",  0x68, 1, ' ', "l"  },  // 56
    {"RPD",      0x69, 1, ' ', "p"  },  // 57
    {"JMP",      0x6a, 1, ' ', "l"  },  // 58
    {"KP",       0x6b, 2, ' ', "uu" },  // 59
    {"JB",       0x6c, 1, ' ', "l"  },  // 60
    {"JNB",      0xfc, 1, ' ', "l"  },  // 61
    {"IBON",     0x6d, 1, 'i', "p"  },  // 62
    {"IBOFF",    0x6e, 1, 'i', "p"  },  // 63
    {"GOTOF",    0x6f, 1, 'f', "f"  },  // 64
    {"RETF",     0x70, 0, ' ', ""   },  // 65
    {"CALLF",    0x71, 1, 'f', "f"  },  // 66
    {"DW",       0x72, 1, ' ', ""   },  // 67
    {"NOP",      0x72, 1, 'n', ""   },  // 68
    {"ICON",     0x73, 1, 'i', "p"  },  // 69
    {"PUSKON",   0x74, 2, ' ', "pn" },  // 70
    {"ICOFF",    0x75, 1, 'i', "p"  },  // 71
    {"WAIT",     0x76, 1, ' ', "p"  },  // 72
    {"WRITE",    0x77, 3, 'w', "uus"},  // 73
    {"IBOFFA",   0x78, 0, ' ', ""   },  // 74
    {"PUSKOFF",  0x79, 2, ' ', "pn" },  // 75
    {"ICOFFA",   0x7a, 0, ' ', ""   },  // 76
    {"HOLD",     0x37, 0, ' ', ""   },  // 77
    {"EQVIP",    0xfe, 4, ' ', ""   },  // 78
    {"VAR",      0x01, 1, ' ', ""   },  // 79
    {"PUT",      0x5b, 3, ' ', "uuu"},  // 80
    {"DIV",      0x7b, 2, ' ', "au" },  // 81
    {"MUL",      0x5d, 2, ' ', "au" },  // 82
    {"PUTC",     0x7d, 3, ' ', "uuu"},  // 83
    {"CHKCNT",   0x3f, 3, ' ', "ppl"},  // 84
    {"LENGTH",   0xef, 3, ' ', "uln"},  // 85
    {"RP",       0xee, 2, ' ', "au" },  // 86
    {"DS",       0xed, 3, 'w', "uus"},  // 87
    {"SETMENU",  0x50, 3, ' ', "ppn"},  // 88
    {"MOVS2V",   0x11, 3, ' ', "uus"},  // 89
    {"MOVV2S",   0x12, 3, ' ', "uus"},  // 90
    {"VAL",      0x19, 1, ' ', "a"  },  // 91
    {"STR",      0x1a, 1, ' ', "a"  },  // 92
    {"CTRLDX",   0x0a, 3, ' ', "uuu"},  // 93
    {"LISTENX",  0x0b, 3, ' ', "uuu"},  // 94
    {"SENDX",    0x0c, 3, ' ', "uuu"},  // 95
    {"GETX",     0x0e, 3, ' ', "uuu"},  // 96
    {"TESTX",    0x0d, 1, 'i', "p"  },  // 97
    {"SSTRF",    0x17, 3, ' ', "uuu"},  // 98
    {"CMPSTR",   0x1b, 3, ' ', "uuu"},  // 99
    {"SSTRT",    0x18, 3, ' ', "uuu"},  // 100
    {"SETDEV",   0x14, 3, ' ', "uuu"},  // 101
    {"READS",    0x15, 3, ' ', "uuu"},  // 102
    {"WRITES",   0x16, 3, ' ', "uuu"},  // 103
    {"DR",       0xf8, 1, ' ', ""   },  // 104
};
// clang-format on

namespace {

// A mnemonic of up to 8 characters packed into a number, a byte each,
// zero-filled: two words of the same length are equal when their numbers
// are.
constexpr uint64_t pack(std::string_view w) {
    uint64_t k = 0;
    for (size_t i = 0; i < w.size() && i < 8; ++i) k |= uint64_t{static_cast<uint8_t>(w[i])} << (8 * i);
    return k;
}

// The index of the mnemonics: a hash table worked out when the program is
// compiled, so that a lookup is one or two comparisons of numbers instead of
// a comparison with every entry in turn. Empty slots have index 0.
constexpr int SLOT_BITS = 9;
constexpr size_t SLOTS = size_t{1} << SLOT_BITS;

struct Slot {
    uint64_t word = 0;  // the packed mnemonic
    uint8_t len = 0;    // its length
    uint8_t index = 0;  // its entry, 1..NTC
};

constexpr size_t home(uint64_t word) { return static_cast<size_t>((word * 0x9E3779B97F4A7C15ULL) >> (64 - SLOT_BITS)); }

constexpr std::array<Slot, SLOTS> kSlots = [] {
    std::array<Slot, SLOTS> t{};
    for (int i = 1; i <= NTC; ++i) {
        uint64_t w = pack(tc[i].idtf.view());
        size_t h = home(w);
        while (t[h].index != 0) h = (h + 1) % SLOTS;
        t[h] = {w, static_cast<uint8_t>(tc[i].idtf.length()), static_cast<uint8_t>(i)};
    }
    return t;
}();

// Every mnemonic fits in a number and no two are equal, so the entry the
// lookup finds is the only equal one, and so the first in table order.
constexpr bool keys_sound() {
    for (int i = 1; i <= NTC; ++i) {
        if (tc[i].idtf.length() > 8) return false;
        for (int j = 1; j < i; ++j)
            if (tc[i].idtf.view() == tc[j].idtf.view()) return false;
    }
    return true;
}
static_assert(keys_sound(), "a mnemonic longer than 8 characters, or two commands with the same mnemonic");

// The entry of a packed mnemonic of len characters, from the index.
bool find_packed(uint64_t word, size_t len, int& index) {
    for (size_t h = home(word); kSlots[h].index != 0; h = (h + 1) % SLOTS) {
        const Slot& s = kSlots[h];
        if (s.word == word && s.len == len) {
            index = s.index;
            return true;
        }
    }
    return false;
}

}  // namespace

// First entry whose mnemonic equals the word, whole string against whole
// string: DEFOFF does not stop at DEFON.
bool FINDCMD(std::string_view mnemonic, int& index) {
    if (mnemonic.size() > 8) return false;  // longer than every mnemonic
    return find_packed(pack(mnemonic), mnemonic.size(), index);
}

// The first eight bytes of the field taken at once and those past its
// length cleared: on a little-endian machine the number pack gives.
template <int N>
bool FINDCMD(const Str<N>& mnemonic, int& index) {
    static_assert(N >= 8, "a field of at least eight bytes");
    if constexpr (std::endian::native != std::endian::little) return FINDCMD(mnemonic.view(), index);
    if (mnemonic.len > 8) return false;  // longer than every mnemonic
    uint64_t word;
    std::memcpy(&word, mnemonic.s, 8);
    if (mnemonic.len < 8) word &= (uint64_t{1} << (8 * mnemonic.len)) - 1;
    return find_packed(word, mnemonic.len, index);
}
template bool FINDCMD(const Str<10>& mnemonic, int& index);
