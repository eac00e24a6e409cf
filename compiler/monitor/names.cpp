// The name index of a table: open addressing over a hash of the name, each
// used slot holding an entry number. Only the first entry of a name is put
// in, so a lookup finds the entry that a scan from entry 1 finds.
#include "compiler/monitor/names.h"

#include <cstdint>

namespace {

constexpr uint32_t MASK = NameIndex::SLOTS - 1;
static_assert((NameIndex::SLOTS & MASK) == 0, "a power of two");
static_assert(NameIndex::SLOTS > 2 * MAXCMD && NameIndex::SLOTS > 2 * MAXDAT, "room to spare in every table");

uint32_t home(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char ch : name) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return h & MASK;
}

// Names are short: compared a byte at a time rather than through memcmp.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::string_view name_of(const VMET& t, int i) { return t.MT[i].IM.view(); }
std::string_view name_of(const VDAT& t, int i) { return t.DT[i].IM.view(); }

// The slot of name: the one that holds an entry of that name, or the empty
// slot where it would go.
template <class Table>
uint32_t slot_of(const NameIndex& x, const Table& t, std::string_view name) {
    uint32_t h = home(name);
    while (x.entry[h] != 0 && !same(name_of(t, x.entry[h]), name)) h = (h + 1) & MASK;
    return h;
}

template <class Table>
int find(NameIndex& x, const Table& t, int count, int capacity, std::string_view name) {
    if (count < 0) count = 0;
    if (count > capacity) count = capacity;
    if (x.indexed > count) CLEARNAMES(x);  // the table was started again
    while (x.indexed < count) {
        ++x.indexed;
        uint32_t h = slot_of(x, t, name_of(t, x.indexed));
        if (x.entry[h] == 0) x.entry[h] = static_cast<uint8_t>(x.indexed);  // a later equal name stays out
    }
    return x.entry[slot_of(x, t, name)];
}

}  // namespace

int FINDNAME(NameIndex& x, const VMET& t, int count, std::string_view name) { return find(x, t, count, MAXCMD, name); }

int FINDNAME(NameIndex& x, const VDAT& t, int count, std::string_view name) { return find(x, t, count, MAXDAT, name); }

void CLEARNAMES(NameIndex& x) {
    for (uint8_t& e : x.entry) e = 0;
    x.indexed = 0;
}
