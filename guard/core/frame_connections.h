// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "guard_logic.h"
#include "log.h"
#include "pipe_frames.h"

namespace vespra {

// What the stream transports (the Windows pipe, the Linux socket) do alike
// with each client's bytes, whatever reads and writes them.

// What arrived, taken a whole message at a time by take, which says whether
// the connection goes on; false when it ends (a message over the cap or not
// JSON, said in the log, or take's own false).
bool takeFrames(pipe::FrameReader& frames, const CallerId& id, const char* bytes, qsizetype size,
                const std::function<bool(const QJsonObject&)>& take);

// A message queued for a client that reads slowly; false, said in the log,
// when what it has left unread would pass the contract's bound.
bool queueFrame(QByteArray& outbox, const CallerId& id, const QJsonObject& message);

// The account's share of connections: when the newest of its account makes
// more than most, that account's oldest are ended (end), so that no account
// holding hundreds keeps another's window out, nor its own newest.
// accountOf says whose a connection is (empty: no one's share), numberOf
// its age (the transport counts them up).
template <class Connection>
void endBeyondShare(const std::map<CallerId, QPointer<Connection>>& connections, const Connection* newest, int most,
                    const std::function<std::optional<std::uint32_t>(const Connection&)>& accountOf,
                    const std::function<std::uint64_t(const Connection&)>& numberOf,
                    const std::function<void(Connection&)>& end) {
    const std::optional<std::uint32_t> account = accountOf(*newest);
    if (!account) return;
    std::vector<Connection*> same;
    for (const auto& [id, connection] : connections)
        if (connection && accountOf(*connection) == account) same.push_back(connection.data());
    std::sort(same.begin(), same.end(),
              [&](const Connection* a, const Connection* b) { return numberOf(*a) < numberOf(*b); });
    for (std::size_t i = 0; same.size() - i > std::size_t(most); ++i)
        if (same[i] != newest) {
            qCDebug(logBus).noquote() << same[i]->id() << "is its account's oldest of too many: it ends";
            end(*same[i]);
        }
}

}  // namespace vespra
