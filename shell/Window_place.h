#pragma once
// Where the main window goes on the screen: the place and size kept in the
// settings file are fitted to the screen area the window may take, at start
// and when a scale is applied, so that a hand-edited or damaged settings
// file can neither make the window larger than any screen nor put it where
// nobody sees it. Plain code; no Qt.

#include <vector>

// The largest coordinate or size a window may have: the window system's
// coordinates are 16-bit.
constexpr int kMaxWindowExtent = 32767;

struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TWindowRect&) const = default;
};

// The rectangle the window takes. A size that is not positive or above
// kMaxWindowExtent takes the default size, a position beyond
// ±kMaxWindowExtent the default position. Then, on the area (of areas, the
// available part of each screen, the first the primary one) that holds the
// window's centre, or else the one it overlaps most, or else the first: the
// size is held between the minimum (as far as the area allows) and the
// area's size, and the window is moved into the area. Without any area only
// the absurd values are replaced.
TWindowRect FitWindowRect(TWindowRect stored, const std::vector<TWindowRect>& areas, const TWindowRect& defaults,
                          int minWidth, int minHeight);
