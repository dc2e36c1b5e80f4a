// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_shape.h"

#include <QMouseEvent>
#include <QWindow>

namespace vespra {

void FormShape::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWidget* form = window();
    // With no native window yet, or when startSystemMove() answers false, the press falls through
    // to the plain move below.
    if (form->windowHandle() && form->windowHandle()->startSystemMove()) return;
    // Pressed at (510, 320) on a form at (500, 300) this keeps (10, 20), which each move subtracts
    // again.
    plainMoveOffset_ = event->globalPosition().toPoint() - form->pos();
}

void FormShape::mouseMoveEvent(QMouseEvent* event) {
    if (plainMoveOffset_) window()->move(event->globalPosition().toPoint() - *plainMoveOffset_);
}

void FormShape::mouseReleaseEvent(QMouseEvent* event) {
    plainMoveOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vespra
