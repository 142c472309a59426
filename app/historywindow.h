#pragma once

#include "history/hosthistory.h"
#include "model/computer.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class RepliesChart;
class TimelineWidget;

/// The history of the loaded description file's hosts: every host of the file on a line
/// of its own with its timeline over the last hour, 6 hours, 24 hours, 7 days or 30 days
/// (until the user chooses, the shortest that holds every check, at most 24 hours) and its
/// uptime of the time checked; the round-trip times of the host clicked in a chart under
/// the timelines, on their time axis (RepliesChart), and its changes below, came and went
/// among them. Close and Escape close it. Hosts sort by name, address or uptime, and a
/// filter narrows them by name or address. It reads the history when it is given a file
/// and when Refresh is called (after each check), and a host's replies the first time it
/// is chosen after that, never on its own.
class HistoryWindow final : public QWidget {
  Q_OBJECT

public:
  explicit HistoryWindow(QWidget* parent = nullptr);

  /// The current time: the system's, unless a test gives another.
  using Clock = std::function<HistoryTime()>;
  void SetClock(Clock now) { now_ = std::move(now); }

  /// Shows network (as NetworkOfFile names a description file) from the history at
  /// historyPath, with hosts, the file's hosts in file order; one line per address.
  void SetNetwork(std::string historyPath, std::string network, const QString& title,
                  const TComputers& hosts);
  /// Reads the history again.
  void Refresh();
  /// Chooses the host with this address, clearing a filter that hides it.
  void ShowHost(const std::string& address);

  TimelineWidget& Timeline() { return *timeline_; }
  RepliesChart& Chart() { return *chart_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// The lines of the chosen span, filtered and sorted, from what was read last.
  void ShowLines();
  /// The changes of the chosen line within the span.
  void ShowChanges();
  HistoryTime SpanStart() const;
  /// Chooses the shortest span that holds every check read, at most 24 hours.
  void FitSpan();
  /// The round-trip times of the chosen line within the span.
  void ShowReplies();
  /// The replies kept of the host at address over the longest span, read once per Refresh.
  const std::vector<KeptReplies>& RepliesOf(const std::string& address);
  /// Lines the chart's time axis up with the timeline's bars.
  void AlignChart();

  Clock now_;
  std::string historyPath_;
  std::string network_;
  /// The file's hosts: name and address, one per address, in file order.
  std::vector<std::pair<QString, QString>> hosts_;
  NetworkHistory history_;
  /// The network's change log over the longest span: came, went and every change.
  std::vector<LoggedChange> log_;
  HistoryTime readAt_{};
  /// The hosts' replies read since the last Refresh, by address.
  std::map<std::string, std::vector<KeptReplies>> replies_;

  QComboBox* span_;
  QComboBox* sortBy_;
  QLineEdit* filter_;
  QLabel* note_;
  TimelineWidget* timeline_;
  RepliesChart* chart_;
  QLabel* changesTitle_;
  QTableWidget* changes_;
  QPushButton* close_;
  bool spanChosen_ = false;
};
