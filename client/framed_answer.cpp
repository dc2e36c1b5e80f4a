// SPDX-License-Identifier: GPL-3.0-or-later
#include "framed_answer.h"

#include "guard_contract.h"

namespace vespra {

ChannelAnswer framedAnswer(const QString& method, const QJsonValue& value) {
    ChannelAnswer answer;
    const QVariant plain = value.toVariant();
    if (contract::answersSeveral(method.toStdString()))
        answer.values = plain.toList();
    else
        answer.values << plain;
    return answer;
}

}  // namespace vespra
