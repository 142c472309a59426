// Test main for window tests: a QApplication on the headless platform unless the caller
// chose another, and settings the windows remember kept in a folder of this run's own.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // Never the user's settings, and none from another test program running beside this one.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QApplication::setOrganizationName(QStringLiteral("Lanterix tests"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
