// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include "ports.h"

namespace vespra {

inline constexpr const wchar_t* RunKey = L"SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* RunValue = L"Vespra";

// The machine-wide Run value: "Vespra", the executable's full path, REG_SZ
// written with its terminating null, under the Run key of the root
// (HKEY_LOCAL_MACHINE; another root for tests).
class RegistryAutostart final : public Autostart {
public:
    explicit RegistryAutostart(HKEY root = HKEY_LOCAL_MACHINE) : root_(root) {}
    void writeEntry(const std::filesystem::path& executable) override;

private:
    HKEY root_;
};

}  // namespace vespra
