// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vespra {

// Ends the event loop on SIGTERM and SIGHUP (log-out, the service manager),
// so that the program closes its store on the way out instead of being cut
// off by the signals' default action.
class QuitOnSignals final : public QObject {
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vespra
