// SPDX-License-Identifier: GPL-3.0-or-later
#include "digit_filter.h"

#include <QKeyEvent>

namespace vespra {

bool isDigitsOnly(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

DigitFilter::DigitFilter(QLineEdit* edit, std::function<void()> onEnter)
    : QObject(edit), edit_(edit), onEnter_(std::move(onEnter)) {
    edit->installEventFilter(this);
    // textEdited comes only from the user: paste, drop, middle click, undo.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { dropNonDigits(text); });
}

bool DigitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (onEnter_) onEnter_();
        return true;
    }
    if (key->matches(QKeySequence::Paste)) return false;  // filtered in dropNonDigits
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace) return false;               // not a character: let it act
    if (text.size() == 1 && text[0].category() == QChar::Other_Control) return false;  // e.g. Ctrl+A
    return !isDigitsOnly(text);
}

void DigitFilter::dropNonDigits(const QString& text) {
    if (isDigitsOnly(text)) return;
    int cursor = edit_->cursorPosition();
    QString kept;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            kept += text[i];
        else if (i < cursor)
            --cursor;
    }
    edit_->setText(kept);
    edit_->setCursorPosition(cursor);
}

}  // namespace vespra
