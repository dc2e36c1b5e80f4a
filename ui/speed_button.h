// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

namespace vespra {

// A flat toolbar button whose caption starts a fixed number of pixels from
// its left edge (its margin), as the small buttons above the countdown ask.
// It never takes the focus, shows its hint and a hand cursor.
class SpeedButton final : public QAbstractButton {
public:
    SpeedButton(const QString& caption, int margin, QWidget* parent);
    int margin() const { return margin_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int margin_;
    bool hovered_ = false;
};

}  // namespace vespra
