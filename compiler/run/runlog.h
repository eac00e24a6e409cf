// The run log trmp.itg. Every line of it goes through these helpers, which
// do nothing while the log is not open: usmc -E runs without a log.
#pragma once

#include <string_view>

#include "compiler/run/context.h"

inline void log_write(RunCtx& c, std::string_view text) {
    if (c.log.isOpen()) c.log.write(text);
}
inline void log_writeln(RunCtx& c, std::string_view text = {}) {
    if (c.log.isOpen()) c.log.writeln(text);
}

// "Date d.m.yyyy    Time h:m" for the moment of the call, numbers without
// leading zeros: the first line of the log and the date of the summary.
Text DATE_LINE(RunCtx& c);
