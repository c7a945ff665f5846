#pragma once
// Where the main window goes on the screen: the place and size kept in the
// settings file are fitted to the screen area the window may take, at start
// and when a scale is applied, so that a hand-edited or damaged settings
// file can neither make the window larger than any screen nor put it where
// nobody sees it. The window system's frame counts: the window stays on the
// work area with it. Across scales the window keeps what it wanted, so that
// a scale that returns brings back the size and place the screen cut.
// Plain code; no Qt.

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

// The frame the window system draws around the window (title bar, borders),
// in pixels on each side; none before the window is shown.
struct TWindowFrame {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The rectangle with absurd values replaced: a size that is not positive or
// above kMaxWindowExtent takes the default size, a position beyond
// ±kMaxWindowExtent the default position.
TWindowRect SaneWindowRect(TWindowRect stored, const TWindowRect& defaults);

// The rectangle the window takes (its own, inside its frame). Absurd values
// are replaced first (SaneWindowRect). Then, on the area (of areas, the
// available part of each screen, the first the primary one) that holds the
// window's centre, or else the one it overlaps most, or else the first: the
// window with its frame is held between the minimum size (as far as the
// area allows) and the area's size, and moved into the area as little as
// it takes. Without any area only the absurd values are replaced.
TWindowRect FitWindowRect(TWindowRect stored, const std::vector<TWindowRect>& areas, const TWindowRect& defaults,
                          int minWidth, int minHeight, const TWindowFrame& frame = {});

// What the window wants across changes of the scale: a place, and a size at
// a scale (0: nothing wanted yet); and the rectangle it got on the screen
// from that.
struct TWindowWish {
    TWindowRect Wanted;
    int Scale = 0;
    TWindowRect Placed;
};

// The wish to go on with when the scale changes, the window's rectangle
// being current at currentScale: the wanted size (at its scale) where the
// window still has the size it was placed at, else its size now at
// currentScale; the wanted place where the window is still where it was
// placed (give or take its frame, by which the window system may shift
// it), else its place now. So a window that the screen cut or moved at one
// scale gets its size and place back when the scale returns, and one the
// user moved or resized keeps what the user gave it.
TWindowWish NextWindowWish(const TWindowWish& wish, const TWindowRect& current, int currentScale,
                           const TWindowFrame& frame = {});

// The rectangle a wish gives at scale, before it is fitted to the screen:
// the wanted place, and the wanted size grown or shrunk by the ratio of
// the wish's scale to this one (held between 1 and kMaxWindowExtent).
TWindowRect WishedWindowRect(const TWindowWish& wish, int scale);
