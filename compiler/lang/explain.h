// What causes each error number 1..60, and a line that gives it: the texts
// of usmc --explain and of the ERRORS section of usm(7).
#pragma once

#include <string_view>

struct ErrExplain {
    std::string_view cause;    // what makes a stage record the number
    std::string_view example;  // a source line (or lines) that gives it; empty when no stage records it
};

// The explanation of error n (1..NERRTEXT); both texts empty for any other
// number.
ErrExplain ERREXPLAIN(int n);

// The cause of a number that no stage records.
constexpr std::string_view NEVER_RECORDED = "No stage of usmc records this number; its message stays in the table.";
