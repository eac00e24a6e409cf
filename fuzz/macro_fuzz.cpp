// Fuzz target: a macro file as the hostile input. The fixed source calls it
// with INCLUDE MAC,AB,... from the TYPMEX directory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::reset();
    confine::put("D:\\USM\\TYPMEX\\MAC.USM", std::string_view(reinterpret_cast<const char*>(data), size));
    confine::run_usmc();
    return 0;
}
