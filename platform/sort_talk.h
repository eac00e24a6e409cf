// The sort routine's talk (common/unalg44.h) on the plain stream of a Dos:
// its progress and its messages are written there, its wait reads a line.
#pragma once

#include "common/unalg44.h"
#include "platform/dos.h"

inline SortTalk sort_talk(Dos& dos) {
    SortTalk t;
    t.ctx = &dos;
    t.out = [](void* d, std::string_view text) { static_cast<Dos*>(d)->out(text); };
    t.readLine = [](void* d) { static_cast<Dos*>(d)->readLine(); };
    return t;
}
