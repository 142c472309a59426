// The History window's chart of round-trip times over a history made here: the chosen
// host's times over the chosen span, blank time without checks, the loss colours (asked
// of the widget and read from its picture), the tooltip, its time axis under the
// timeline's bars, and what a screen reader finds.
#include "app/replieschart.h"
#include "app/statelook.h"
#include "historyfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>

#include <set>

namespace {

using namespace std::chrono;

class RepliesChartTest : public HistoryTimelineTest {
protected:
  RepliesChart& chart() { return window.Chart(); }

  void Choose(const std::string& name) {
    QTest::mouseClick(timeline().viewport(), Qt::LeftButton, {}, At(name, May2(5, 0)));
  }

  void ChooseSpan(const char* span) { combo("span").setCurrentIndex(combo("span").findText(span)); }

  const ReplyColumn& ColumnAt(HistoryTime time) {
    const ReplyColumn* column = chart().ColumnAt(chart().PointAt(time).x());
    if (!column) throw std::logic_error("no column there");
    return *column;
  }

  std::string ToolTipAt(HistoryTime time) {
    return chart().ToolTipAt(chart().PointAt(time)).toStdString();
  }
};

TEST_F(RepliesChartTest, ShowsTheChosenHostsTimesOverTheChosenSpan) {
  EXPECT_EQ(chart().Note(), "Click a host to see its round-trip times.");
  EXPECT_EQ(chart().ColumnAt(chart().PlotRect().center().x()), nullptr);

  Choose("router");
  EXPECT_EQ(chart().Caption(), "Round-trip times of router (192.168.1.1) in the last 24 hours");
  const ReplyColumn& router = ColumnAt(May2(1, 0));
  EXPECT_EQ(router.medianUs, 2000);
  EXPECT_EQ(router.minimumUs, 1000);
  EXPECT_EQ(router.maximumUs, 3000);
  EXPECT_EQ(router.Loss(), LossStep::None);
  // The two checks with a reply of 4 ms go over the top rather than squeezing the rest.
  EXPECT_EQ(chart().Scale().topUs, 3000);

  Choose("nas");
  EXPECT_EQ(chart().Caption(), "Round-trip times of nas (192.168.1.2) in the last 24 hours");
  EXPECT_EQ(ColumnAt(May2(1, 0)).medianUs, 20000);
  EXPECT_EQ(chart().Scale(), (ReplyScale{30000, 10000}));
  // The median's line is drawn where the axis says 20 ms.
  const QImage image = chart().grab().toImage();
  const QPoint median(chart().PointAt(May2(1, 0)).x(), chart().YOf(20000));
  EXPECT_EQ(image.pixelColor(median), LossColour(LossStep::None, chart().palette()));

  // Another span: the same host, its figures over it.
  ChooseSpan("1 hour");
  EXPECT_EQ(chart().Caption(), "Round-trip times of nas (192.168.1.2) in the last 1 hour");
  EXPECT_EQ(ToolTipAt(May2(11, 32)), "11:32: median 20 ms (18-25 ms), 4 of 4 replies");
  ChooseSpan("7 days");
  EXPECT_EQ(ColumnAt(May2(1, 0)).medianUs, 20000);
  EXPECT_FALSE(ColumnAt(kNow - days{4}).checked) << "before the first check";
}

TEST_F(RepliesChartTest, TimeWithoutChecksStaysBlankWithNoLineAcrossIt) {
  Choose("router");
  const QImage image = chart().grab().toImage();
  const QPalette& palette = chart().palette();
  // Blank: nothing of the figures drawn there, only the axis' lines.
  std::set<QRgb> figures = {SpreadColour(palette).rgb(), StateBackground("dead", palette).rgb()};
  for (const LossStep step : {LossStep::None, LossStep::Some, LossStep::Much, LossStep::All})
    figures.insert(LossColour(step, palette).rgb());
  const QRect plot = chart().PlotRect();
  const auto blank = [&](HistoryTime time) {
    const int x = chart().PointAt(time).x();
    for (int y = plot.top(); y <= chart().LossBandRect().bottom(); ++y) {
      if (figures.count(image.pixel(x, y))) return false;
    }
    return true;
  };
  EXPECT_FALSE(ColumnAt(May2(8, 30)).checked);
  EXPECT_TRUE(blank(May2(8, 30))) << "the checks stopped from 08:00 to 09:00";
  EXPECT_TRUE(QRegularExpression(R"(^08:\d\d to 08:\d\d: not checked$)")
                  .match(QString::fromStdString(ToolTipAt(May2(8, 30))))
                  .hasMatch())
      << ToolTipAt(May2(8, 30));
  EXPECT_FALSE(blank(May2(7, 30)));
  EXPECT_FALSE(blank(May2(9, 30)));

  // A host the file did not list yet.
  Choose("laptop");
  EXPECT_FALSE(ColumnAt(May2(9, 30)).checked);
  EXPECT_EQ(ColumnAt(May2(10, 30)).medianUs, 6000);

  // From the last check's end to now.
  ChooseSpan("1 hour");
  EXPECT_EQ(ToolTipAt(May2(11, 58)), "11:58: not checked");
}

TEST_F(RepliesChartTest, LossShowsInTheColourOfItsStepInLightAndDarkPalettes) {
  Choose("router");
  const struct {
    HistoryTime time;
    LossStep step;
    const char* tip;  // after the time
  } cases[] = {
      {May2(1, 0), LossStep::None, "median 2 ms (1-3 ms)"},
      {May2(3, 30), LossStep::Some, "median 2 ms (1-3 ms)"},
      {May2(4, 5), LossStep::Much, "median 2 ms (2-4 ms)"},
      {May2(2, 30), LossStep::All, "0 of"},
  };
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  for (const QPalette& palette : {QApplication::palette(), dark}) {
    window.setPalette(palette);
    const QImage image = chart().grab().toImage();
    std::set<QRgb> colours;
    for (const auto& c : cases) {
      const ReplyColumn& column = ColumnAt(c.time);
      const int x = chart().PointAt(c.time).x();
      const QColor colour = LossColour(c.step, palette);
      EXPECT_EQ(column.Loss(), c.step) << ToolTipAt(c.time);
      EXPECT_NE(ToolTipAt(c.time).find(c.tip), std::string::npos) << ToolTipAt(c.time);
      EXPECT_EQ(image.pixelColor(x, chart().LossBandRect().center().y()), colour)
          << ToolTipAt(c.time);
      if (c.step == LossStep::All) {
        EXPECT_FALSE(column.medianUs);
        EXPECT_EQ(image.pixelColor(x, chart().PlotRect().center().y()),
                  StateBackground("dead", palette))
            << "shaded from top to bottom";
      } else {
        EXPECT_EQ(image.pixelColor(x, chart().YOf(*column.medianUs)), colour) << "its median";
      }
      colours.insert(colour.rgb());
    }
    EXPECT_EQ(colours.size(), 4u) << "four steps, four colours";
    EXPECT_GT(ContrastRatio(LossColour(LossStep::None, palette), palette.color(QPalette::Base)), 2.0);
  }
}

TEST_F(RepliesChartTest, TheTooltipTellsTheFiguresUnderThePointer) {
  Choose("router");
  ChooseSpan("1 hour");
  const QPoint point = chart().PointAt(May2(11, 12));
  QHelpEvent hover(QEvent::ToolTip, point, chart().mapToGlobal(point));
  QApplication::sendEvent(&chart(), &hover);
  EXPECT_EQ(QToolTip::text(), "11:12: median 2 ms (1-3 ms), 4 of 4 replies");
  // Over a longer span, a column covers minutes: from its start to its end, with dates.
  ChooseSpan("7 days");
  EXPECT_TRUE(QRegularExpression(R"(^2 May 0[34]:\d\d to 0[34]:\d\d: median 2 ms \(1-3 ms\), )"
                                 R"(\d+ of \d+ replies$)")
                  .match(QString::fromStdString(ToolTipAt(May2(3, 30))))
                  .hasMatch())
      << ToolTipAt(May2(3, 30));
  EXPECT_EQ(chart().ToolTipAt(QPoint(2, 2)), "") << "the caption has no figures";
}

// The chart runs on the timeline's time axis: a moment is at the same x in both.
TEST_F(RepliesChartTest, ItsTimeAxisLinesUpWithTheBarsAbove) {
  Choose("router");
  for (const int width : {1000, 1400, 760}) {
    window.resize(width, 700);
    QApplication::processEvents();
    for (const HistoryTime time : {May2(0, 0), May2(6, 0), May2(11, 0)}) {
      const int above =
          timeline().viewport()->mapToGlobal(timeline().PointAt(0, time)).x();
      const int below = chart().mapToGlobal(chart().PointAt(time)).x();
      EXPECT_NEAR(below, above, 1) << width;
    }
  }
}

TEST_F(RepliesChartTest, AScreenReaderFindsAChartWithItsFigures) {
  QAccessibleInterface* chartAccess = QAccessible::queryAccessibleInterface(&chart());
  ASSERT_NE(chartAccess, nullptr);
  EXPECT_EQ(chartAccess->role(), QAccessible::Chart);
  EXPECT_EQ(chartAccess->text(QAccessible::Name), "Round-trip times");
  EXPECT_EQ(chartAccess->text(QAccessible::Description), "Click a host to see its round-trip times.");
  Choose("router");
  // 276 checks in the day, 9 of them without a reply, 12 that lost one and 2 that lost two.
  EXPECT_EQ(chartAccess->text(QAccessible::Description),
            "Round-trip times of router (192.168.1.1) in the last 24 hours: median 2 ms (1-4 ms), "
            "1052 of 1104 replies");
}

}  // namespace
