// A fresh, empty folder per test, for tests that write files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// tests' temp folder / `area` / <suite>_<test>, emptied.
inline std::string FreshTestDir(const std::string& area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
