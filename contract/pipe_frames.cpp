// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipe_frames.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "guard_contract.h"

namespace vespra::pipe {

QByteArray frame(const QJsonObject& message) {
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray framed(4, '\0');
    const auto size = static_cast<quint32>(body.size());
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((size >> (8 * i)) & 0xff);
    return framed + body;
}

FrameReader::Status FrameReader::next(QJsonObject& message) {
    if (broken_) return Status::Broken;
    if (pending_.size() < 4) return Status::Incomplete;
    quint32 size = 0;
    for (int i = 0; i < 4; ++i) size |= quint32(static_cast<unsigned char>(pending_[i])) << (8 * i);
    if (size > longest_) {
        broken_ = true;
        return Status::Broken;
    }
    if (pending_.size() < qsizetype(4 + size)) return Status::Incomplete;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(pending_.mid(4, size), &error);
    pending_.remove(0, 4 + size);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        broken_ = true;
        return Status::Broken;
    }
    message = document.object();
    return Status::Message;
}

bool isContractCall(const QJsonObject& message) {
    if (!message.value(QLatin1String("id")).isDouble() || !message.value(QLatin1String("call")).isString())
        return false;
    const QString name = message.value(QLatin1String("call")).toString();
    const QJsonArray args = message.value(QLatin1String("args")).toArray();
    if (name == QLatin1String(PropertiesCall)) return args.isEmpty();
    const contract::Member* method = contract::method(name.toStdString());
    if (!method || args.size() != qsizetype(method->in.size())) return false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const char type = method->in[std::size_t(i)];
        const double number = args[i].toDouble(-1);
        const bool whole = args[i].isDouble() && number == double(qint64(number));
        if ((type == 's' && !args[i].isString()) || (type == 'b' && !args[i].isBool()) ||
            (type == 'u' && !(whole && number >= 0 && number <= 4294967295.0)) ||
            (type == 'i' && !(whole && number >= -2147483648.0 && number <= 2147483647.0)) ||
            (type != 's' && type != 'b' && type != 'u' && type != 'i'))
            return false;
    }
    return true;
}

QVariantList argumentsOf(const QJsonObject& call) {
    const contract::Member* method = contract::method(call.value(QLatin1String("call")).toString().toStdString());
    const QJsonArray args = call.value(QLatin1String("args")).toArray();
    QVariantList arguments;
    for (qsizetype i = 0; method && i < args.size() && std::size_t(i) < method->in.size(); ++i) {
        const char type = method->in[std::size_t(i)];
        if (type == 's')
            arguments << args[i].toString();
        else if (type == 'u')
            arguments << uint(qint64(args[i].toDouble()));
        else if (type == 'i')
            arguments << int(qint64(args[i].toDouble()));
        else
            arguments << args[i].toBool();
    }
    return arguments;
}

}  // namespace vespra::pipe
