// Fuzz target: the job file as the hostile input, read by a whole run of
// usmc without parameters; every item it names is compiled.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::reset();
    confine::put("D:\\USM\\JOB.TRM", std::string_view(reinterpret_cast<const char*>(data), size));
    confine::run_usmc();
    return 0;
}
