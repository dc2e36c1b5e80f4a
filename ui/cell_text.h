// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QColor>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>

namespace vespra {

// A line of text centred on a plain background that changes a few characters
// at a time (a countdown, a clock): a new text repaints only the characters
// that changed, each drawn from a glyph run laid out once, and a hidden one
// lays nothing out. Text in a script whose letters join or combine is laid
// out and repainted whole.
class CellText : public QWidget {
public:
    CellText(QWidget* parent, const QColor& background, bool framed);

    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where each character is drawn: its advance, widened by the ink a glyph
    // may put beyond it. Empty for text laid out whole.
    QList<QRectF> cells(const QString& text);
    qreal advance(QChar c);
    qreal ink();
    QRect inside() const;
    const QStaticText& glyph(QChar c);

    QColor background_;
    bool framed_;
    QString text_;
    // The text's cells, while they hold (the font and the size unchanged).
    std::optional<QList<QRectF>> cells_;
    // Per character, in the current font.
    QHash<QChar, QStaticText> glyphs_;
    QHash<QChar, qreal> advances_;
    qreal ink_ = -1;
};

}  // namespace vespra
