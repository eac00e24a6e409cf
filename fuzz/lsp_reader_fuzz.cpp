// The message reader of the language server (lsp/framing.h): any bytes on
// its standard input are taken apart into messages, each body read as JSON,
// and every message (and every refused frame) leaves the reader able to go
// on. Nothing is compiled and nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    usml::MessageReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string body;
    for (int n = 0; n < 100000; ++n) {
        usml::MessageReader::Got got = reader.next(body);
        if (got == usml::MessageReader::Got::End) break;
        if (got == usml::MessageReader::Got::Message) {
            nlohmann::json m = nlohmann::json::parse(body, nullptr, false);
            if (!m.is_discarded()) (void)m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    }
    return 0;
}
