#pragma once

// Each takes its own argument vector (argv[0] is the subcommand name) and prints its figures.
int bench_cpu(int argc, char** argv);
int bench_z80(int argc, char** argv);
int bench_render(int argc, char** argv);
int bench_fast(int argc, char** argv);
int bench_sound(int argc, char** argv);
int bench_blit(int argc, char** argv);
int bench_corpus(int argc, char** argv);
int bench_rewind(int argc, char** argv);
