#pragma once

#include <string>

/// The host grid as the evaluator sees it: 6 columns, row 0 the header, rows 1 to
/// kGridHostRows the hosts.
class IGrid {
public:
  virtual ~IGrid() = default;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
};

inline constexpr int kGridColumns = 6;
inline constexpr int kGridHostRows = 15;

enum GridColumn : int {
  ColName = 0,
  ColDescription = 1,
  ColMACAddress = 2,
  ColIPAddress = 3,
  ColDNSName = 4,
  ColState = 5,
};
