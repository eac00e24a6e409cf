// Fuzz target: cmmdump's input. The program's own main runs in-process on
// the same bytes as a .cmm, a .cmn and a file of neither extension, so that
// both forms and the guess from the size see them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

#define main cmmdump_main
#include "tools/cmmdump.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::disk::init();
    confine::disk::reset();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"F.CMM", "F.CMN", "F.BIN"}) confine::disk::put(name, bytes);
    char prog[] = "cmmdump", a[] = "F.CMM", b[] = "F.CMN", c[] = "F.BIN";
    char* argv[] = {prog, a, b, c, nullptr};
    cmmdump_main(4, argv);
    return 0;
}
