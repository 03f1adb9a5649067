// Starts an assembled test cartridge through the runner, failing the test when it cannot.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
