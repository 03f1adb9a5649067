#include <cstdio>
#include "tools/conformance/conformance.h"
// Placeholder until the instruction set lands.
int conformance_m68000(const char*) { std::fprintf(stderr, "m68000 conformance: not built yet\n"); return 2; }
