// A fresh headless device over a temporary folder that holds its file system and registry.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_window.h"
#include "platform/registry.h"

// Gives a test a headless device whose file root and registry file both lie in a temporary folder
// of its own. SetUp makes the folder first, because both paths are built from temp. A test may
// call start again for a fresh device on the same folder. TearDown restarts the device and points
// the registry elsewhere before the folder is deleted.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/vexo-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temp = pattern;
        start(device_model_for(DeviceKind::PocketPc240));
        registry_set_file(temp + "/config/registry.txt");
    }
    void TearDown() override {
        device_start(device_model_for(DeviceKind::PocketPc240), headless_backend());
        registry_set_file(temp + "/unused");
        std::filesystem::remove_all(temp);
    }
    void start(DeviceModel model) {
        model.root = temp + "/root";
        device_start(model, headless_backend());
    }
    std::string root() const { return temp + "/root"; }
    static void write_file(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string temp;
};
