// Runs whole checks of a description file headless, through the interpreter and tools
// the locator finds, asking the local link as the program does, and prints the grid after
// each: one line per host row, the six cells separated by tabs, and the State cell's
// tooltip (without its replies) after one more tab where it has more. Used by the
// end-to-end test in the network lab.
// Usage: check_grid FILE [RUNS]
#include "app/mainwindow.h"
#include "windowparts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTableWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: check_grid FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
  PrintedBoxes boxes;
  boxes.fileName = argv[1];
  TfLanterix window(boxes);
  window.Engine().SetLinkEvidence(std::make_unique<SystemLinkEvidence>());
  window.FormActivate();
  window.mNetworkNewClick();
  for (int run = 0; run < runs; ++run) {
    window.btRunClick();
    window.Engine().WaitForEnd(std::chrono::minutes(5));
    std::printf("run %d\n", run + 1);
    for (int row = 1; row <= kGridHostRows && row <= static_cast<int>(window.Hosts().size());
         ++row) {
      for (int column = 0; column < kGridColumns; ++column)
        std::printf("%s%s", column ? "\t" : "", Grid(window).Cell(column, row).c_str());
      // The State's tooltip without the line of its replies, whose times vary.
      static const QRegularExpression replies(R"(^\d+ of \d+ repl(y|ies)\b)");
      QStringList lines = Child<QTableWidget>(window, "sgNetwork")
                              ->item(row - 1, ColState)
                              ->toolTip()
                              .split(QLatin1Char('\n'));
      lines.removeIf([](const QString& line) { return replies.match(line).hasMatch(); });
      const QString tip = lines.join(QLatin1Char('\n'));
      if (!tip.isEmpty()) std::printf("\t%s", tip.toUtf8().constData());
      std::printf("\n");
    }
  }
  std::fflush(stdout);
  return 0;
}
