#include "app/messageboxes.h"

#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
  case MessageKind::Error: return QMessageBox::Critical;
  case MessageKind::Warning: return QMessageBox::Warning;
  case MessageKind::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void MessageBoxes::Show(MessageKind kind, const std::string& caption, const std::string& text) {
  QMessageBox box(IconOf(kind), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, parent);
  box.exec();
}

bool MessageBoxes::ShowErrorReport(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Abort, parent);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Abort;
}

std::optional<std::string> MessageBoxes::OpenFileName(QWidget* dialogParent,
                                                      const std::string& title,
                                                      const std::string& folder,
                                                      const std::string& filter) {
  const QString name = QFileDialog::getOpenFileName(dialogParent, QString::fromStdString(title),
                                                    QString::fromStdString(folder),
                                                    QString::fromStdString(filter));
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

void PrintedBoxes::Show(MessageKind, const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool PrintedBoxes::ShowErrorReport(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return false;
}

std::optional<std::string> PrintedBoxes::OpenFileName(QWidget*, const std::string&,
                                                      const std::string&, const std::string&) {
  return fileName;
}
