// The two command files, each built in one buffer and written in one piece.
#pragma once

#include <string_view>

#include "compiler/convert/convert_state.h"

// Creates the file and writes the 9-byte image (WRITE_CMM) or the 7-byte
// image (WRITE_CMN) into it; returns the size written. A file that cannot be
// created or written is the fatal input/output error, and a partial file is
// removed first.
long WRITE_CMM(ConvCtx& c, std::string_view path);
long WRITE_CMN(ConvCtx& c, std::string_view path);
