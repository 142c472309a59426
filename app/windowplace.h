#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

/// Where a window of the main window's (the console, the history) opens: top left of its
/// frame, all rectangles frames in screen coordinates. Where it is, at first its design
/// position, unless it would cover the main window or leave the screen; else right of the
/// main window, else below it, else left of it. Where none has room: below it at its left
/// edge, moved up onto the screen (over the grid's lower rows, clear of the State column,
/// Run and the heading), its bottom with the Close button on the screen.
QPoint PlaceBeside(const QRect& window, const QRect& mainWindow, const QRect& screen);

/// Moves window by PlaceBeside on mainWindow's screen, unless it is shown already.
void MoveBeside(QWidget& window, const QWidget& mainWindow);

/// Moves window beside mainWindow (MoveBeside), shows it, raises it and activates it.
void ShowBeside(QWidget& window, const QWidget& mainWindow);
