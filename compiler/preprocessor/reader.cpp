// Placeholder until the source reader lands: reads nothing and reports
// success, so the job loop around it can run.
#include "compiler/preprocessor/preprocessor.h"

void OPENUSM(Ctx& c, std::string_view, const SearchRec&) { c.text.N = 0; }
void OPENPROTO(Ctx& c, std::string_view, std::string_view) { c.text.N = 0; }
int PREPROCESS_ONLY(Ctx&, std::string_view) { return 0; }
