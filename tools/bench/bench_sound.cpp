#include <cstdio>
#include "tools/bench/bench.h"
// Placeholder until this benchmark lands.
int bench_sound(int, char**) { std::fprintf(stderr, "sound benchmark: not built yet\n"); return 2; }
