// The handler of a code that no command uses. (Out of line: the handler
// tables hold its address.)
#include "compiler/monitor/lines.h"

void NOACTION(MonCtx&) {}
