#include <cstdio>
#include "tools/bench/bench.h"
// Placeholder until this benchmark lands.
int bench_cpu(int, char**) { std::fprintf(stderr, "cpu benchmark: not built yet\n"); return 2; }
