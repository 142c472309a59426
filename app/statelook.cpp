#include "app/statelook.h"

#include <QPalette>
#include <QString>

#include <cmath>

namespace {

// How much of the signal colour goes into the base colour: enough to see at a glance,
// little enough that the palette's text colour keeps its contrast.
constexpr double kTint = 0.28;

double Luminance(const QColor& colour) {
  auto linear = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

}  // namespace

QColor Blend(const QColor& base, const QColor& signal, double share) {
  auto channel = [&](int b, int s) {
    return static_cast<int>(std::lround(b * (1.0 - share) + s * share));
  };
  return QColor(channel(base.red(), signal.red()), channel(base.green(), signal.green()),
                channel(base.blue(), signal.blue()));
}

QColor StateBackground(const QString& state, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  if (state == QLatin1String("alive")) return Blend(base, QColor(0, 170, 60), kTint);
  if (state == QLatin1String("dead")) return Blend(base, QColor(220, 30, 30), kTint);
  return {};
}

QColor PresentWithoutPingBackground(const QPalette& palette) {
  return Blend(palette.color(QPalette::Active, QPalette::Base), QColor(40, 110, 230), kTint);
}

QColor UnsteadyBackground(const QPalette& palette) {
  return Blend(palette.color(QPalette::Active, QPalette::Base), QColor(235, 150, 0), kTint);
}

QColor DimmedText(const QPalette& palette) {
  return palette.color(QPalette::Disabled, QPalette::Text);
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TintedBase(const QPalette& palette, const QColor& signal) {
  return Blend(palette.color(QPalette::Active, QPalette::Base), signal, kTint);
}
