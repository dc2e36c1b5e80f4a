// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QIcon;
class QLineEdit;
class QWidget;

// What the two windows share of their look.
namespace vespra {

inline const QColor WindowColour(169, 203, 241);  // 15846313 as red, green, blue
inline constexpr double WindowOpacity = 225.0 / 255.0;

// A font asked for by name at a pixel size; fontconfig falls back where the
// name is missing (Tahoma on Linux, WenQuanYi Micro Hei for the Chinese).
QFont fontOf(const QString& family, int pixels);
inline QFont tahoma(int pixels) { return fontOf(QStringLiteral("Tahoma"), pixels); }

// The program's icon in every size a tray or a window manager asks for,
// drawn ahead of time, so that no image plugin is needed to show it.
QIcon appIcon();

// An edit drawn flat, as controls without 3-D look are: a single dark line
// around a white field, and "*" for each character of a password.
void makeFlat(QLineEdit* edit);

// A "raised bottom line": one light line across the window.
void makeBevel(QWidget* parent, QRect geometry);

}  // namespace vespra
