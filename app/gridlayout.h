#pragma once

#include <QSize>

class QString;
class QTableWidget;

/// Sizes the host grid so that every cell can be read in the grid's font: each column is
/// its design width or as wide as its widest possible content (header, MAC address,
/// IP address, state, "-unknown-"), whichever is more, each row its design height or a
/// line of text, and the grid just holds its cells. Cells hold one line of text.
/// Returns how much the grid grew.
QSize LayOutHostGrid(QTableWidget& table);

/// Whether text shows whole in a cell of the column, in the grid's font.
bool FitsInColumn(const QTableWidget& table, int column, const QString& text);
