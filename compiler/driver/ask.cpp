/*
 * Answers a question with one key code, so callers test the result alike whether a key was read or
 * Enter assumed.
 */
#include "compiler/driver/ask.h"

#include "common/str.h"

uint8_t ASK(Ctx& c, std::string_view question, std::string_view enterMeans) {
    switch (c.loop.asking) {
    case Asking::Never: return KEY_ENTER;
    case Asking::Batch:
        c.dos.writeln(question);
        c.dos.writeln(cat("--batch: Enter: ", enterMeans));
        return KEY_ENTER;
    // The other modes have returned by now, so only this one reaches the key read.
    case Asking::Wait: break;
    }
    c.dos.writeln(question);
    return c.dos.readKey();
}
