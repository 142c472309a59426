#pragma once

#include "evaluation/grid.h"

class QTableWidget;

/// The host grid seen as rows 0 (header) to 15 of six columns; writes outside it are
/// ignored. A host cell whose text is cut shows the whole text as its tooltip.
class GridAdapter final : public IGrid {
public:
  explicit GridAdapter(QTableWidget& table) : table_(table) {}
  std::string Cell(int column, int row) const override;
  void SetCell(int column, int row, const std::string& text) override;

private:
  QTableWidget& table_;
};
