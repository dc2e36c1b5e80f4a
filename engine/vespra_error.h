// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace vespra {

// The one exception type of the program. Its text is meant for the parent who
// set the program up: it names the file or setting and the cause, in Chinese.
class VespraError : public std::runtime_error {
public:
    explicit VespraError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vespra
