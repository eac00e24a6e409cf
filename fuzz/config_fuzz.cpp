// Fuzz target: config.trm as the hostile input, read by a whole run of usmc
// without parameters (so that its JOB line is read too).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/confine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    confine::reset();
    confine::put("C:\\config.trm", std::string_view(reinterpret_cast<const char*>(data), size));
    confine::run_usmc();
    return 0;
}
