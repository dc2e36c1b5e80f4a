// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vespra {

// The guard as a Windows service: LocalSystem, its own process, started with
// Windows, and started again after 1 s when it fails (three times, the count
// reset after a day). Each returns an error text, empty when done.
// Makes (or updates) the service and starts it.
std::string installService(const std::wstring& program);
std::string startService();
// Stops it and waits (up to half a minute) until it has stopped; no service is no error.
std::string stopService();
std::string uninstallService();

}  // namespace vespra
