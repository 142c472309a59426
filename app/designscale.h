#pragma once

/// Layout values are designed at 120 dpi; the windows are laid out in Qt's logical pixels
/// (96 dpi), which Qt scales to the screen.
constexpr int Scaled(int designPixels) { return (designPixels * 96 + 60) / 120; }
