#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ports.h"
#include "vespra_error.h"

namespace vespra::test {

class FakeClock final : public Clock {
public:
    std::string today = "2026/12/15";
    std::string todayText() override { return today; }
};

class FakeAutostart final : public Autostart {
public:
    bool failing = false;
    std::vector<std::filesystem::path> written;
    void writeEntry(const std::filesystem::path& executable) override {
        if (failing) throw VespraError("无法写入开机自动启动项：没有写入权限");
        written.push_back(executable);
    }
};

class FakeShutdown final : public ShutdownLauncher {
public:
    int launches = 0;
    void launch() override { ++launches; }
};

}  // namespace vespra::test
