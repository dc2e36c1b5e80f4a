#include "guard_view.h"

#include <cstdio>

namespace vespra {

void GuardView::setTickEnabled(bool enabled) {
    tickEnabled_ = enabled;
    if (onTickEnabled) onTickEnabled(enabled);
}

void GuardView::showNormal() {
    if (onShowWindow) onShowWindow();
}

void GuardView::reportError(const std::string& text) {
    // The journal keeps what no window may be there to show.
    std::fprintf(stderr, "vespra-guard: %s\n", text.c_str());
    if (onReport) onReport(text);
}

}  // namespace vespra
