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
  ShowWithDetails(kind, caption, text, {});
}

void MessageBoxes::ShowWithDetails(MessageKind kind, const std::string& caption,
                                   const std::string& text, const std::string& details) {
  QMessageBox box(IconOf(kind), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, parent);
  if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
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
  QFileDialog dialog(dialogParent, QString::fromStdString(title));
  SetUpOpenDialog(dialog, folder, filter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst().toStdString();
}

void SetUpOpenDialog(QFileDialog& dialog, const std::string& folder, const std::string& filter) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QString::fromStdString(folder));
  dialog.setNameFilter(QString::fromStdString(filter));
  // The list of types reads "Network description file"; the pattern still does the matching.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
}

void PrintedBoxes::Show(MessageKind, const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void PrintedBoxes::ShowWithDetails(MessageKind kind, const std::string& caption,
                                   const std::string& text, const std::string& details) {
  Show(kind, caption, text);
  if (!details.empty()) std::fprintf(stderr, "%s\n", details.c_str());
}

bool PrintedBoxes::ShowErrorReport(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return false;
}

std::optional<std::string> PrintedBoxes::OpenFileName(QWidget*, const std::string&,
                                                      const std::string&, const std::string&) {
  return fileName;
}
