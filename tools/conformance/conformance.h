#pragma once

// Each returns 0 when every test passed, 1 when any failed, 2 when the input cannot be read.
int conformance_m68000(const char* dir);
int conformance_z80(const char* com_file);
