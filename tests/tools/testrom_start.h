// Starts an assembled test cartridge through the runner, failing the test when it cannot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/testdata.h"
#include "tools/common/runner.h"

inline bool start_testrom(const std::string& name, const RunnerConfig& config = RunnerConfig()) {
    std::string path = testrom_path(name);
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << path << " is missing: build the testroms target";
        return false;
    }
    std::string error;
    if (runner_start(path.c_str(), config, &error) != 0) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

// The assembled cartridges (not the Z80 programs built beside them), in name order.
inline std::vector<std::string> testrom_names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testrom_path("")))
        if (e.path().extension() == ".bin" && e.path().stem().extension().empty())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body(name, fast) for every assembled cartridge in the accurate and then the fast frame
// loop, each run traced by its cartridge and loop.
template <class Body>
void for_each_testrom_and_loop(Body body) {
    const std::vector<std::string> names = testrom_names();
    ASSERT_GE(names.size(), 12u) << "the test cartridges are missing: build the testroms target";
    for (const std::string& name : names)
        for (bool fast : {false, true}) {
            SCOPED_TRACE(name + (fast ? ", fast loop" : ", accurate loop"));
            body(name, fast);
        }
}
