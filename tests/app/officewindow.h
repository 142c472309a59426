#pragma once

// A main window over the office's file (router 10.0.0.1, printer 10.0.0.2) in a folder of
// the test's own, with its history and settings there; its checks run through scripted
// interpreters: a host answers ping while the test lists it in `present`, and arp knows
// the printer's card.
#include "app/checkstatusarea.h"
#include "app/mainwindow.h"
#include "app/windowstrangers.h"
#include "engine/fakeinterpreter.h"
#include "engine/toollocator.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>

#include <functional>
#include <memory>
#include <set>
#include <string>

class OfficeWindowTest : public testing::Test {
protected:
  OfficeWindowTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return ToolOutput(line); };
    file = folder.Write("office.nwd", "Office\nDNS=10.0.0.1\n"
                                      "router          10.0.0.1\n"
                                      "printer         10.0.0.2\n");
    window = NewWindow();
  }

  /// A window as the program makes one at start; beforeSettings, when set, prepares it
  /// before it reads the settings.
  std::unique_ptr<TfLanterix> NewWindow() {
    auto made = std::make_unique<TfLanterix>(boxes);
    made->Engine().SetProcessFactory([this] { return fake.NewProcess(); });
    if (beforeSettings) beforeSettings(*made);
    made->SetSettings(&settings);
    made->SetHistoryFile(historyFile);
    made->FormActivate();
    made->LoadFile(file);
    QObject::connect(&made->Engine(), &CheckEngine::finished, [this] { ++checks; });
    return made;
  }

  // Ping answers for the hosts in `present`; arp knows the printer's card; lookups find
  // nothing.
  std::string ToolOutput(const std::string& line) const {
    if (line.find("arp.exe") != std::string::npos)
      return "\r\nInterface: 10.0.0.9 --- 0xb\r\n"
             "  Internet Address      Physical Address      Type\r\n"
             "  10.0.0.2              02-00-00-00-00-02     dynamic   \r\n";
    return PingOrNothing(line, present);
  }

  /// Runs one check and waits for its end, and for the names of strangers it asks.
  void Check() {
    const int before = checks;
    window->btRunClick();
    ASSERT_TRUE(WaitUntil([&] { return checks > before; }));
    ASSERT_TRUE(WaitUntil([&] { return !window->Strangers().IsNaming(); }));
  }
  QString StatusLine() const {
    return window->findChild<CheckStatusArea*>("checkStatus")->StatusLine().text();
  }

  TempFolder folder;
  const std::string historyFile = (folder.path() / "history.sqlite").string();
  QSettings settings{(folder.path() / "settings.ini").string().c_str(), QSettings::IniFormat};
  std::string file;
  RecordingBoxes boxes;
  FakeInterpreters fake;
  std::set<std::string> present = {"10.0.0.1", "10.0.0.2"};
  std::function<void(TfLanterix&)> beforeSettings;
  int checks = 0;
  std::unique_ptr<TfLanterix> window;
};
