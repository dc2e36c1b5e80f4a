// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace vespra {

// The drag surface of a borderless window: a press on any free spot of it
// lets the window manager move the window; without a window manager the
// window follows the mouse itself until the button is released.
class FormShape final : public QWidget {
public:
    explicit FormShape(QWidget* parent) : QWidget(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> plainMoveOffset_;
};

}  // namespace vespra
