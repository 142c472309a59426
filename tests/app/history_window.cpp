// Records checks of a description file through the Lanterix window into a history file,
// one after another, with the History window open (it reads the history again after each
// check): the window's side of the test of two programs writing one history at once
// (history_writers.py). Checks run through scripted interpreters, without a
// network: every host answers in one check and not in the next.
// Usage: history_window HISTORY FILE.nwd CHECKS
// Prints "recorded N checks" and exits 0; exits 1 after printing any message box shown.
#include "app/historyopener.h"
#include "app/mainwindow.h"
#include "engine/fakeinterpreter.h"
#include "engine/toollocator.h"
#include "testsupport.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_window HISTORY FILE.nwd CHECKS\n");
    return 2;
  }
  const int checks = std::atoi(argv[3]);
  bool answering = true;
  FakeInterpreters fake;
  fake.cwd = InterpreterText(WorkingDirectory());
  fake.readableAtOnce = true;
  fake.respond = [&answering](const std::string& line) {
    if (line.find("ping.exe") == std::string::npos) return std::string("\r\n");
    const std::string address = line.substr(line.rfind(' ') + 1);
    const std::string answer = answering ? "Reply from " + address + ": bytes=32 TTL=64\r\n"
                                         : std::string("Request timed out.\r\n");
    std::string out = "\r\nPinging " + address + " with 32 bytes of data:\r\n";
    for (int echo = 0; echo < 4; ++echo) out += answer;  // the four echo requests
    return out;
  };
  RecordingBoxes boxes;
  TfLanterix window(boxes);
  window.Engine().SetProcessFactory([&fake] { return fake.NewProcess(); });
  window.SetHistoryFile(argv[1]);
  window.FormActivate();
  if (!window.LoadFile(argv[2])) return 1;
  window.HistoryWindowOpener().Open();
  for (int check = 0; check < checks && boxes.boxes.empty(); ++check) {
    window.btRunClick();
    window.Engine().WaitForEnd(std::chrono::minutes(1));
    answering = !answering;
    fake.Forget();
  }
  for (const auto& box : boxes.boxes)
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  if (!boxes.boxes.empty()) return 1;
  std::printf("recorded %d checks\n", checks);
  return 0;
}
