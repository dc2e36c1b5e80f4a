// SPDX-License-Identifier: GPL-3.0-or-later
#include "count_display.h"

#include "translations.h"

namespace vespra {
namespace {

const QString InputMask = QStringLiteral("09:99;_");

// Two digits, a colon, two digits: what the mask keeps exactly as it is given.
bool inMaskForm(const QString& text) {
    if (text.size() != 5 || text[2] != QLatin1Char(':')) return false;
    for (int i : {0, 1, 3, 4})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
    return true;
}

// What the guard shows a listed account beyond the mask's form: more than 99
// minutes ("120:00").
bool guardsOwnForm(const QString& text) {
    if (text.size() < 6 || text.size() > 7 || text[text.size() - 3] != QLatin1Char(':')) return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != text.size() - 3 && (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))) return false;
    return true;
}

}  // namespace

CountDisplay::CountDisplay(QWidget* parent) : CellText(parent, Qt::white, true) {}

CountDisplay::~CountDisplay() = default;

QString CountDisplay::masked(const QString& text) {
    if (inMaskForm(text) || guardsOwnForm(text)) return text;
    // A parent's "不限时", in the user's language.
    const QString unlimited = translatedMessage(QStringLiteral("不限时"));
    if (text == QStringLiteral("不限时") || text == unlimited) return unlimited;
    if (!mask_) {
        mask_ = std::make_unique<QLineEdit>();
        mask_->setInputMask(InputMask);
        mask_->setMaxLength(5);
    }
    mask_->setText(text);
    return mask_->text();
}

void CountDisplay::setText(const QString& text) { CellText::setText(masked(text)); }

void CountDisplay::clear() { CellText::setText(QString()); }

}  // namespace vespra
