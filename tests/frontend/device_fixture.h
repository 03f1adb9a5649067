// A fresh headless handheld per test: its file system and registry in a folder of their own,
// with helpers to put files on the device and read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/device.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_window.h"
#include "platform/files.h"
#include "platform/registry.h"

class HeadlessDevice : public ::testing::Test {
protected:
    std::filesystem::path folder;
    DeviceModel model = device_model_for(DeviceKind::PocketPc240);

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("vexo-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "device");
        registry_set_file((folder / "registry.txt").string());
        start_device();
    }
    void TearDown() override {
        registry_set_file((folder / "registry.txt").string());  // forgets the test's keys
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Starts the device again with `model` (changed by a test before the call).
    void start_device() {
        model.root = (folder / "device").string();
        device_start(model, headless_backend());
    }

    std::string host(const std::wstring& device_path) {
        std::string h;
        EXPECT_TRUE(device_path_to_host(device_path.c_str(), &h));
        return h;
    }
    void put_file(const std::wstring& device_path, const std::string& bytes) {
        std::filesystem::path h = host(device_path);
        std::filesystem::create_directories(h.parent_path());
        std::ofstream(h, std::ios::binary) << bytes;
    }
    bool exists(const std::wstring& device_path) { return std::filesystem::exists(host(device_path)); }
    std::string file(const std::wstring& device_path) {
        std::ifstream in(host(device_path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string registry_text() {
        registry_flush();
        std::ifstream in(registry_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
