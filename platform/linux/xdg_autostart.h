// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "ports.h"

namespace vespra {

// Writes the XDG autostart entry atomically (a temporary file renamed over
// the old one), and only when it is missing or differs.
class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(std::filesystem::path entryFile) : entryFile_(std::move(entryFile)) {}
    void writeEntry(const std::filesystem::path& executable) override;

private:
    std::filesystem::path entryFile_;
};

}  // namespace vespra
