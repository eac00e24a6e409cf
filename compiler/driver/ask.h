// The questions of a run ("ПОДТВЕРДИТЕ ЛИСТИНГ", the EQVIP question): shown
// on the screen and answered with one key, or, when the run asks nothing,
// given the answer Enter gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/driver/context.h"

constexpr uint8_t KEY_ENTER = 13;

// Shows question and returns the key that answers it. With --batch
// (Asking::Batch) no key is read: the answer is Enter and the next screen
// line says so, with enterMeans telling what Enter chose. With
// Asking::Never nothing is shown and the answer is Enter.
uint8_t ASK(Ctx& c, std::string_view question, std::string_view enterMeans);
