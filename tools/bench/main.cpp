// vexo-bench: speed figures of the parts of the emulator. Prints figures; never passes or fails.
#include <cstdio>
#include <cstring>

#include "tools/bench/bench.h"

int main(int argc, char** argv) {
    struct Entry { const char* name; int (*run)(int, char**); };
    static const Entry entries[] = {
        {"cpu", bench_cpu}, {"z80", bench_z80}, {"render", bench_render}, {"fast", bench_fast}, {"sound", bench_sound},
        {"blit", bench_blit}, {"corpus", bench_corpus}, {"rewind", bench_rewind},
    };
    if (argc >= 2) {
        for (const Entry& e : entries)
            if (std::strcmp(argv[1], e.name) == 0) return e.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "usage: vexo-bench cpu|z80|render|fast|sound|blit|corpus|rewind\n");
    return 2;
}
