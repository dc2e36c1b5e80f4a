// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QObject>

#include <functional>

namespace vespra {

// Lets only digits (and backspace) into a password box, whether typed,
// pasted, dropped or put in any other way by the user. Enter either passes
// to onEnter or, when there is none, is discarded.
class DigitFilter : public QObject {
public:
    DigitFilter(QLineEdit* edit, std::function<void()> onEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropNonDigits(const QString& text);

    QLineEdit* edit_;
    std::function<void()> onEnter_;
};

bool isDigitsOnly(const QString& text);

}  // namespace vespra
