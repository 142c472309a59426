#pragma once

#include <cstddef>
#include <string>

class QLabel;
class QString;

/// Tells how many hosts have no row in the grid, for instance "5 more hosts are checked
/// but not shown; lanterix-check lists all"; empty when every host has a row.
std::string HiddenHostsNotice(std::size_t hostCount);

/// Places label in the free space between heading's text and rightEdge, keeping its top
/// and height.
void PlaceBeside(const QLabel& heading, QLabel& label, int rightEdge);

/// Shows text in label, cut with an ellipsis when the label is too narrow for it; the
/// label's tooltip then holds the whole text.
void ShowElided(QLabel& label, const QString& text);
