// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_connections.h"

#include "guard_contract.h"

namespace vespra {

bool takeFrames(pipe::FrameReader& frames, const CallerId& id, const char* bytes, qsizetype size,
                const std::function<bool(const QJsonObject&)>& take) {
    frames.feed(bytes, size);
    QJsonObject next;
    for (;;) {
        const auto status = frames.next(next);
        if (status == pipe::FrameReader::Status::Incomplete) return true;
        if (status == pipe::FrameReader::Status::Broken) {
            qCDebug(logBus).noquote() << id << "sent a message over the cap or not JSON: its connection ends";
            return false;
        }
        if (!take(next)) return false;
    }
}

bool queueFrame(QByteArray& outbox, const CallerId& id, const QJsonObject& message) {
    outbox += pipe::frame(message);
    if (qsizetype(outbox.size()) <= qsizetype(contract::MostUnread)) return true;
    qCDebug(logBus).noquote() << id << "reads nothing: its connection ends";
    return false;
}

}  // namespace vespra
