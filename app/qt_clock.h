#pragma once

#include <QString>

#include "ports.h"

namespace vespra {

// Local date and time in the user's own formats.
class QtClock final : public Clock {
public:
    std::string todayText() override;
    std::optional<std::int64_t> dayNumber(const std::string& dateText) override;
};

// Milliseconds from now to the next local midnight.
qint64 msecsUntilTomorrow();

// Short date, a space, long time: the status bar's clock.
QString localDateTimeText();

}  // namespace vespra
