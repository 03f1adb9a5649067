// Where the reference data and the assembled test cartridges are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// The reference data folder (VEXO_TESTDATA, else ../shared/testdata beside the project), or an
// empty string when it is absent, as on a user's machine.
inline std::string testdata_dir(const std::string& sub = "") {
    const char* env = std::getenv("VEXO_TESTDATA");
    std::filesystem::path dir = env && *env ? env : VEXO_DEFAULT_TESTDATA;
    if (!sub.empty()) dir /= sub;
    return std::filesystem::is_directory(dir) ? dir.string() : std::string();
}

inline std::string testrom_path(const std::string& name) {
    return std::string(VEXO_TESTROMS_DIR) + "/" + name;
}
