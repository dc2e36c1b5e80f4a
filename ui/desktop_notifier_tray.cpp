// SPDX-License-Identifier: GPL-3.0-or-later
// Notices as the tray icon's balloon (Windows shows one at a time: the next
// replaces it); none while the icon is not in a tray.
#include <QSystemTrayIcon>

#include "desktop_notifier.h"
#include "translations.h"

namespace vespra {
namespace {

class TrayNotifier final : public DesktopNotifier {
public:
    explicit TrayNotifier(QSystemTrayIcon* tray) : tray_(tray) {
        if (tray_)
            QObject::connect(tray_, &QSystemTrayIcon::messageClicked, tray_, [this] {
                if (clicked_) clicked_();
            });
    }
    void notify(const QString& text, bool urgent, std::function<void()> clicked) override {
        clicked_ = std::move(clicked);
        if (!tray_ || !tray_->isVisible() || !QSystemTrayIcon::supportsMessages()) return;
        tray_->showMessage(translate("Window", "钟卫"), text,
                           urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, urgent ? 30000 : 10000);
    }

private:
    QSystemTrayIcon* tray_;
    std::function<void()> clicked_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon* tray) {
    return std::make_unique<TrayNotifier>(tray);
}

}  // namespace vespra
