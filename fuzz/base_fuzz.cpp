// Fuzz target: the parameter base as the hostile input. The fixed source
// looks names up in it (by halving, as the configuration says the base is
// sorted, whatever order the input has).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::reset();
    confine::put("D:\\BASE\\BASA.TRM", std::string_view(reinterpret_cast<const char*>(data), size));
    confine::run_usmc();
    return 0;
}
