#pragma once

// The main window's parts as a test finds them: by their object names, as a screen
// reader or the user would, not through the window's own fields.
#include "app/gridadapter.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPushButton>
#include <QTableWidget>

#include <stdexcept>
#include <string>

/// The child of window called name; throws when there is none.
template <class Part>
Part* Child(const QObject& window, const char* name) {
  Part* part = window.findChild<Part*>(QString::fromLatin1(name));
  if (!part) throw std::logic_error(std::string("the window has no ") + name);
  return part;
}

/// The host grid as rows and columns of text.
inline GridAdapter Grid(const QObject& window) {
  return GridAdapter(*Child<QTableWidget>(window, "sgNetwork"));
}
