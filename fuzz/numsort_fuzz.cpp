// Fuzz target: numsort's input, the program's own main run in-process on
// IN.TRM of its directory on disk (drive C:), with an output and a groups
// file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

#define main numsort_main
#include "tools/numsort.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::disk::init();
    confine::disk::reset();
    confine::disk::put("IN.TRM", std::string_view(reinterpret_cast<const char*>(data), size));
    char prog[] = "numsort", in[] = "IN.TRM", out[] = "OUT.TRM", groups[] = "GROUPS.TRM";
    char* argv[] = {prog, in, out, groups, nullptr};
    numsort_main(4, argv);
    return 0;
}
