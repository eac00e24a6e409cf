// Fuzz target: namesort's input. The program's own main runs in-process on
// IN.TRM of its directory on disk (drive C:), with an output and a groups
// file, so that both passes and the duplicate report see the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

#define main namesort_main
#include "tools/namesort.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::disk::init();
    confine::disk::reset();
    confine::disk::put("IN.TRM", std::string_view(reinterpret_cast<const char*>(data), size));
    char prog[] = "namesort", in[] = "IN.TRM", out[] = "OUT.TRM", groups[] = "GROUPS.TRM";
    char* argv[] = {prog, in, out, groups, nullptr};
    namesort_main(4, argv);
    return 0;
}
