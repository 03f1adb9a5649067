// A log of the service calls that matter to tests (Game API, power, wave output opening and
// closing, libraries), kept on the headless backend only so long windowed runs never grow it.
#pragma once

#include <string>
#include <vector>

// calllog.cpp
void call_log(std::string line);  // one call, e.g. "GXOpenDisplay(1) = 1"
// Whether lines are kept: callers on a per-frame path skip building the line when not.
bool call_log_kept();
std::vector<std::string> call_log_lines();
void call_log_clear();
