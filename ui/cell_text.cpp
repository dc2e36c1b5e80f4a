// SPDX-License-Identifier: GPL-3.0-or-later
#include "cell_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace vespra {
namespace {

// Characters drawn one by one look as the whole text does: no joining,
// combining or reordering between them.
bool drawnAlone(const QString& text) {
    for (const QChar c : text) {
        if (c.isSurrogate() || c.isMark() || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return false;
        switch (c.script()) {
            case QChar::Script_Common:
            case QChar::Script_Latin:
            case QChar::Script_Han:
            case QChar::Script_Hiragana:
            case QChar::Script_Katakana:
            case QChar::Script_Hangul:
            case QChar::Script_Greek:
            case QChar::Script_Cyrillic: break;
            default: return false;
        }
    }
    return true;
}

}  // namespace

CellText::CellText(QWidget* parent, const QColor& background, bool framed)
    : QWidget(parent), background_(background), framed_(framed) {
    // Each paint covers what it repaints: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CellText::setText(const QString& text) {
    if (text == text_) return;
    const QString before = std::exchange(text_, text);
    const std::optional<QList<QRectF>> was = std::exchange(cells_, std::nullopt);
    if (!isVisible()) return;  // painted whole when shown
    const QList<QRectF>& now = *(cells_ = cells(text_));
    if (!was || now.isEmpty() || was->size() != now.size() || was->back().right() != now.back().right())
        return update();
    QRectF changed;
    for (qsizetype i = 0; i < now.size(); ++i)
        if (before[i] != text_[i] || (*was)[i] != now[i]) changed |= (*was)[i] | now[i];
    update(changed.toAlignedRect() & inside());
}

QSize CellText::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(text_) + metrics.height() / 4 + 2), qCeil(metrics.height()) + 2);
}

void CellText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        glyphs_.clear();
        advances_.clear();
        ink_ = -1;
        cells_.reset();
    }
    QWidget::changeEvent(event);
}

void CellText::resizeEvent(QResizeEvent* event) {
    cells_.reset();
    QWidget::resizeEvent(event);
}

qreal CellText::advance(QChar c) {
    auto found = advances_.find(c);
    if (found == advances_.end()) found = advances_.insert(c, QFontMetricsF(font()).horizontalAdvance(c));
    return *found;
}

qreal CellText::ink() {
    // An eighth of the line's height, and a pixel for antialiasing: the font
    // may be sized in points, so its size is read from its metrics.
    if (ink_ < 0) ink_ = QFontMetricsF(font()).height() / 8 + 1;
    return ink_;
}

QRect CellText::inside() const { return framed_ ? rect().adjusted(1, 1, -1, -1) : rect(); }

QList<QRectF> CellText::cells(const QString& text) {
    QList<QRectF> result;
    if (!drawnAlone(text)) return result;
    qreal width = 0;
    for (const QChar c : text) width += advance(c);
    const qreal ink = this->ink();
    // Whole pixels: a glyph drawn at the same place looks the same in a part
    // repainted as in the whole.
    qreal x = qRound((this->width() - width) / 2);
    for (const QChar c : text) {
        result.append(QRectF(x - ink, 0, advance(c) + 2 * ink, height()));
        x += advance(c);
    }
    return result;
}

const QStaticText& CellText::glyph(QChar c) {
    auto found = glyphs_.find(c);
    if (found == glyphs_.end()) {
        QStaticText text{QString(c)};
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), font());
        found = glyphs_.insert(c, text);
    }
    return *found;
}

void CellText::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), background_);
    if (framed_) {
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setClipRect(inside());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    if (!cells_) cells_ = cells(text_);
    const QList<QRectF>& at = *cells_;
    if (at.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, text_);
        return;
    }
    const QFontMetricsF metrics(font());
    const qreal top = qRound((height() - metrics.height()) / 2);
    const qreal ink = this->ink();
    for (qsizetype i = 0; i < at.size(); ++i)
        if (at[i].intersects(event->rect())) painter.drawStaticText(QPointF(at[i].left() + ink, top), glyph(text_[i]));
}

}  // namespace vespra
