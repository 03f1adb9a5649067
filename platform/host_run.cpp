/*
 * Holds the run settings, at their defaults until host_run_configure replaces them.
 */
#include "platform/host.h"

namespace {
HostRun current_run;
}

void host_run_configure(const HostRun& run) { current_run = run; }
const HostRun& host_run() { return current_run; }
