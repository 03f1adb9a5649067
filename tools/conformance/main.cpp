// vexo-conformance: runs recorded reference tests through our processor cores.
#include <cstdio>
#include <cstring>

#include "tools/conformance/conformance.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "m68000") == 0) return conformance_m68000(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "z80") == 0) return conformance_z80(argv[2]);
    std::fprintf(stderr, "usage: vexo-conformance m68000 DIR | z80 FILE.com\n");
    return 2;
}
