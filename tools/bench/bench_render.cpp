#include <cstdio>
#include "tools/bench/bench.h"
// Placeholder until this benchmark lands.
int bench_render(int, char**) { std::fprintf(stderr, "render benchmark: not built yet\n"); return 2; }
