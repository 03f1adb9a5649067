#include <cstdio>
#include "tools/bench/bench.h"
// Placeholder until this benchmark lands.
int bench_z80(int, char**) { std::fprintf(stderr, "z80 benchmark: not built yet\n"); return 2; }
