// Fuzz target: the whole compile of one source text. The input is the
// source D:\USM\LINE1usm\FUZZ.USM of the fixed world; the run goes through
// the job loop as usmc runs it: preprocessing and every stage after it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::reset();
    confine::put("D:\\USM\\LINE1usm\\FUZZ.USM", std::string_view(reinterpret_cast<const char*>(data), size));
    confine::run_usmc();
    return 0;
}
