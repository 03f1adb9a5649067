#include <cstdio>
#include "tools/conformance/conformance.h"
// Placeholder until the Z80 core lands.
int conformance_z80(const char*) { std::fprintf(stderr, "z80 conformance: not built yet\n"); return 2; }
