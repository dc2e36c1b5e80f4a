// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "guard_channel.h"
#include "pipe_link.h"

namespace vespra {

// The guard's pipe on Windows, connected again at a call when it was lost.
// The link stays the window's for the guard's signals.
class PipeChannel final : public GuardChannel {
public:
    explicit PipeChannel(std::unique_ptr<PipeLink> link = std::make_unique<PipeLink>()) : link_(std::move(link)) {}

    ChannelAnswer call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) override;
    ChannelAnswer properties(int timeoutMs) override;
    // The guard takes an elevated administrator's own connection (vespractl
    // run from an administrator's prompt) as the parent's word, not a system account.
    bool isSystemAccount() const override { return false; }

    PipeLink& link() { return *link_; }

private:
    std::unique_ptr<PipeLink> link_;
};

}  // namespace vespra
