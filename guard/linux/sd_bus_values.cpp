// SPDX-License-Identifier: GPL-3.0-or-later
#include "sd_bus_values.h"

#include "guard_contract.h"

#include <QStringList>
#include <QVariantMap>

#include <cerrno>
#include <cstring>
#include <string>

namespace vespra {

namespace {

// A variant's own type, for a{sv}.
const char* variantType(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool: return "b";
        case QMetaType::Int: return "i";
        case QMetaType::UInt: return "u";
        case QMetaType::LongLong: return "x";
        case QMetaType::ULongLong: return "t";
        case QMetaType::Double: return "d";
        case QMetaType::QStringList: return "as";
        default: return "s";
    }
}

// A number (or a yes or no, as an int) of the type's own size.
template <class Number>
int appendBasic(sd_bus_message* message, char type, Number number) {
    return sd_bus_message_append_basic(message, type, &number);
}

}  // namespace

int appendValue(sd_bus_message* message, std::string_view type, const QVariant& value) {
    if (type.empty()) return -EINVAL;
    switch (type[0]) {
        case 's': {
            const QByteArray text = value.toString().toUtf8();
            return sd_bus_message_append_basic(message, 's', text.constData());
        }
        case 'b': return appendBasic(message, 'b', int(value.toBool()));
        case 'u': return appendBasic(message, 'u', std::uint32_t(value.toUInt()));
        case 'i': return appendBasic(message, 'i', std::int32_t(value.toInt()));
        case 'x': return appendBasic(message, 'x', std::int64_t(value.toLongLong()));
        case 't': return appendBasic(message, 't', std::uint64_t(value.toULongLong()));
        case 'd': return appendBasic(message, 'd', value.toDouble());
        case 'a': {
            const std::string element(type.substr(1));
            int r = sd_bus_message_open_container(message, 'a', element.c_str());
            if (r < 0) return r;
            if (element == "{sv}") {
                const QVariantMap map = value.toMap();
                for (auto entry = map.cbegin(); r >= 0 && entry != map.cend(); ++entry) {
                    const char* own = variantType(entry.value());
                    const QByteArray key = entry.key().toUtf8();
                    r = sd_bus_message_open_container(message, 'e', "sv");
                    if (r >= 0) r = sd_bus_message_append_basic(message, 's', key.constData());
                    if (r >= 0) r = sd_bus_message_open_container(message, 'v', own);
                    if (r >= 0) r = appendValue(message, own, entry.value());
                    if (r >= 0) r = sd_bus_message_close_container(message);
                    if (r >= 0) r = sd_bus_message_close_container(message);
                }
            } else {
                const QVariantList list =
                    value.typeId() == QMetaType::QStringList ? QVariant(value.toStringList()).toList() : value.toList();
                for (const QVariant& item : list) {
                    if (r < 0) break;
                    r = appendValue(message, element, item);
                }
            }
            return r < 0 ? r : sd_bus_message_close_container(message);
        }
        default: return -EINVAL;
    }
}

int appendValues(sd_bus_message* message, std::string_view signature, const QVariantList& values) {
    int r = 0;
    for (int i = 0; r >= 0 && !signature.empty(); ++i) {
        const std::size_t length = contract::completeType(signature);
        r = appendValue(message, signature.substr(0, length), values.value(i));
        signature.remove_prefix(length);
    }
    return r;
}

int appendAnswer(sd_bus_message* message, std::string_view signature, const QVariant& value) {
    if (signature.empty()) return 0;
    if (contract::completeType(signature) == signature.size()) return appendValue(message, signature, value);
    return appendValues(message, signature, value.toList());
}

bool mayFit(const char* text, std::size_t longest) { return strnlen(text, 4 * longest + 1) <= 4 * longest; }

}  // namespace vespra
