// SPDX-License-Identifier: GPL-3.0-or-later
#include "kept_zone.h"

#include "message_text.h"

namespace vespra {

std::optional<QTimeZone> zoneNamed(const std::string& name) {
    const QByteArray id = QByteArray::fromStdString(name);
    if (id.isEmpty()) return std::nullopt;
    if (QTimeZone::isTimeZoneIdAvailable(id)) return QTimeZone(id);
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
    if (iana.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(iana)) return std::nullopt;
    return QTimeZone(iana);
}

QString zoneDifference(const QTimeZone& kept, const QTimeZone& system) {
    if (kept.id() == system.id()) return {};
    // Two names of one Windows zone are the same zone.
    const QByteArray keptKey = QTimeZone::ianaIdToWindowsId(kept.id());
    if (!keptKey.isEmpty() && keptKey == QTimeZone::ianaIdToWindowsId(system.id())) return {};
    const QString keptName = QString::fromUtf8(keptKey.isEmpty() ? kept.id() : keptKey);
    const QByteArray systemKey = QTimeZone::ianaIdToWindowsId(system.id());
    const QString systemName = QString::fromUtf8(systemKey.isEmpty() ? system.id() : systemKey);
    return QString::fromUtf8(
               VESPRA_TEXT("系统的时区（%1）不是计时所用的时区（%2）：每天的时间和允许的时段仍按 %2 计算。"
                           "要改，请管理员再运行一次安装程序，在“时区”一页选定。"))
        .arg(systemName, keptName);
}

}  // namespace vespra
