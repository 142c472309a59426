#pragma once

#include <QObject>

#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class QProcess;

/// Runs --on-change's command once for each announced change, beside the checks: a few at
/// a time, in the order the changes came, each with its data in its environment, without
/// a shell. Standard input is empty; what the command prints goes to standard error, so
/// the results on standard output stay as they are. A command that cannot be started,
/// fails, or still runs after the time limit (it is then killed) is reported on standard
/// error; nothing else depends on it. Each command runs in a process group of its own,
/// which is killed whole at the time limit and by StopAll (as the program ends), so
/// nothing the command started outlives it there.
class ChangeCommands final : public QObject {
  Q_OBJECT

public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  /// command: the program and its arguments.
  explicit ChangeCommands(std::vector<std::string> command,
                          std::chrono::milliseconds timeLimit = std::chrono::seconds(10),
                          QObject* parent = nullptr);
  ~ChangeCommands() override;

  /// Runs the command with environment added to this program's; about names the change
  /// in reports ("router (192.168.1.1) went").
  void Run(Environment environment, std::string about);
  /// Commands running or waiting to run.
  int Pending() const;
  /// Kills the commands that run and drops those that wait.
  void StopAll();

private:
  struct Waiting {
    Environment environment;
    std::string about;
  };
  void StartWaiting();
  void Start(Waiting change);
  void Finished(QProcess* process, const std::string& about, const std::string& failure);

  std::vector<std::string> command_;
  std::chrono::milliseconds timeLimit_;
  std::deque<Waiting> waiting_;
  int running_ = 0;
};
