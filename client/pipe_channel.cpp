// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_channel.h"

#include "framed_answer.h"
#include "message_text.h"
#include "pipe_frames.h"

namespace vespra {

ChannelAnswer PipeChannel::call(const QString& method, const QList<QVariant>& arguments, int timeoutMs) {
    if (!link_->connectToGuard())
        return {{}, QStringLiteral("NoGuard"), QString::fromUtf8(VESPRA_TEXT("找不到计时服务 vespra-guard。"))};
    const PipeAnswer answer = link_->call(method, QJsonArray::fromVariantList(arguments), timeoutMs);
    if (!answer.answered) return {{}, QStringLiteral("NoAnswer"), QString::fromUtf8(VESPRA_TEXT("没有回应。"))};
    if (!answer.error.isEmpty()) return {{}, answer.error, answer.text};
    return framedAnswer(method, answer.value);
}

ChannelAnswer PipeChannel::properties(int timeoutMs) {
    return call(QString::fromLatin1(pipe::PropertiesCall), {}, timeoutMs);
}

std::unique_ptr<GuardChannel> commandChannel(const std::string&, const std::string&, bool) {
    return std::make_unique<PipeChannel>();
}

}  // namespace vespra
