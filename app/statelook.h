#pragma once

#include <QColor>

class QPalette;
class QString;

/// How a State cell looks: its text stays, and alive and dead get a green and a red tint
/// of the grid's own base colour, so the text stays readable in light and dark palettes.
/// Unknown (and anything else) gets no colour of its own: an invalid QColor.
QColor StateBackground(const QString& state, const QPalette& palette);

/// The tint of a State cell whose host answered on the local link but not to ping: blue,
/// neither the alive green nor the dead red, from the same base colour.
QColor PresentWithoutPingBackground(const QPalette& palette);

/// The tint of a State cell whose host is alive but loses many of its requests
/// ("alive, unsteady"): amber, between the alive green and the dead red, from the same
/// base colour.
QColor UnsteadyBackground(const QPalette& palette);

/// The text colour for results that belong to the previous check while a new one runs.
QColor DimmedText(const QPalette& palette);

/// The WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

/// The base colour tinted toward signal as the State cells are, for the states the grid
/// gives no colour of its own.
QColor TintedBase(const QPalette& palette, const QColor& signal);

/// base with share (0 to 1) of signal mixed in, channel by channel.
QColor Blend(const QColor& base, const QColor& signal, double share);
