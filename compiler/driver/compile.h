// The compile sequence of one source file and the instantiation of its EQVIP
// statements, with the small operations that announce a file and remove its
// old command files.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Parses, generates, converts and lists the file in the source text buffer,
// then makes every EQVIP instance it asked for. False when a listing found
// the disk full.
bool COMPILE_FILE(Ctx& c);

// Screen line of the file being compiled; counts it and sets the current
// base name.
void ANNOUNCE_FILE(Ctx& c, std::string_view d, std::string_view f);
void ANNOUNCE_EQVIP(Ctx& c, std::string_view d, std::string_view f);

// Removes the old command files of what is about to be compiled. For a
// source file (instance mode off) the name is c.loop.entryName; in instance
// mode it is c.loop.protoName, and the command files removed are those of
// EQVIP entry c.job.instance (the statement reader sets it to the entry it
// is filling); an entry without an instance name loses nothing. In instance
// mode the result tells whether the prototype source exists (CHECK_FOUND);
// otherwise it is true.
bool PREPARE_OUTPUTS(Ctx& c);

// True when Esc was pressed (any other waiting key is read and dropped) or
// the stop flag is set. Esc also sets the stop flag, so a stop read after an
// EQVIP instance still ends the run after the file.
bool STOP_REQUESTED(Ctx& c);

// Deletes a regular file found under the name; a failed delete is fatal.
void DELETE_IF_EXISTS(Ctx& c, std::string_view path);
