// Placeholders for the stages that have not been written yet. Each does
// nothing and reports success, so that the job loop, the screen and the run
// log around them are already exact. A stage's placeholder goes when the
// stage lands in its own folder (parser, monitor, convert, listing).
#include "compiler/convert/convert.h"
#include "compiler/listing/listing.h"
#include "compiler/monitor/monitor.h"
#include "compiler/parser/parser.h"

bool READSTMTS(Ctx&) { return true; }
void SETCONVERTERS(Ctx&) {}
bool CONVERT(Ctx&) { return true; }
bool LIST_MONITOR(Ctx&) { return true; }
bool LIST_ERRORS(Ctx&) { return true; }
void LIST_PREPROCESS(Ctx&, std::string_view) {}
