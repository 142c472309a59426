#include "app/windowplace.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The frame's size; before its first showing a window knows no frame, and gets one like
// that of framedLike.
QSize FrameSize(const QWidget& window, const QWidget& framedLike) {
  const QSize frame = window.frameGeometry().size();
  if (frame != window.size()) return frame;
  return window.size() + framedLike.frameGeometry().size() - framedLike.size();
}

// Where a span of size that starts at start begins when moved the least way into the
// span from first to last; at first when it is longer.
int Within(int start, int size, int first, int last) {
  return std::max(std::min(start, last + 1 - size), first);
}

}  // namespace

QPoint PlaceBeside(const QRect& window, const QRect& mainWindow, const QRect& screen) {
  const QRect right(QPoint(mainWindow.right() + 1, mainWindow.top()), window.size());
  const QRect below(QPoint(mainWindow.left(), mainWindow.bottom() + 1), window.size());
  const QRect left(QPoint(mainWindow.left() - window.width(), mainWindow.top()), window.size());
  for (const QRect& place : {window, right, below, left}) {
    if (screen.contains(place) && !place.intersects(mainWindow)) return place.topLeft();
  }
  // Nowhere beside it whole: below it, moved up onto the screen. There it covers the
  // grid's lower rows on the left, which a short host list leaves empty, and not the State
  // column and Run on the right nor the heading on top. Its Close button, at its bottom,
  // stays on the screen even where the screen is shorter than the window.
  return {Within(mainWindow.left(), window.width(), screen.left(), screen.right()),
          std::min(below.top(), screen.bottom() + 1 - window.height())};
}

void MoveBeside(QWidget& window, const QWidget& mainWindow) {
  const QScreen* screen = mainWindow.screen();
  if (!screen || window.isVisible()) return;
  const QRect frame(window.pos(), FrameSize(window, mainWindow));
  window.move(PlaceBeside(frame, mainWindow.frameGeometry(), screen->availableGeometry()));
}

void ShowBeside(QWidget& window, const QWidget& mainWindow) {
  MoveBeside(window, mainWindow);
  window.show();
  window.raise();
  window.activateWindow();
}
