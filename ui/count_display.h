// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>

#include <memory>

#include "cell_text.h"

namespace vespra {

// The countdown's display: the time left in a flat white box with a black
// line round it. It keeps its text as a line edit with the input mask
// "09:99;_" keeps it, and repaints as a CellText does.
class CountDisplay final : public CellText {
public:
    explicit CountDisplay(QWidget* parent);
    ~CountDisplay() override;

    void setText(const QString& text);
    // No count at all (not the mask's ":"): the store is not read yet.
    void clear();

private:
    // The text as the mask leaves it.
    QString masked(const QString& text);

    // Only a text not already in the mask's own form needs the mask itself.
    std::unique_ptr<QLineEdit> mask_;
};

}  // namespace vespra
