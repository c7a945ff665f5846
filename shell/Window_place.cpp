/*
 * Fitting a stored main-window rectangle to the screen, and carrying its wanted size and place
 * across scale changes. SaneWindowRect replaces absurd values, and FitWindowRect starts from it.
 * FitWindowRect picks a screen area, clamps the framed rectangle into that area and strips the
 * frame again. NextWindowWish decides which wanted values survive a rescale, and WishedWindowRect
 * turns a wish into a rectangle for FitWindowRect to fit.
 */
#include "Window_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

bool SizeIsAbsurd(int64_t w, int64_t h) { return w <= 0 || h <= 0 || w > kMaxWindowExtent || h > kMaxWindowExtent; }

bool PlaceIsAbsurd(int64_t left, int64_t top) {
    return left < -kMaxWindowExtent || left > kMaxWindowExtent || top < -kMaxWindowExtent || top > kMaxWindowExtent;
}

bool Usable(const TWindowRect& a) { return a.Width > 0 && a.Height > 0; }

// The overlap of two rectangles in square pixels (0 when apart).
int64_t Overlap(const TWindowRect& a, const TWindowRect& b) {
    // Edges are summed in 64 bits so Left+Width cannot overflow int. Example: a at 0,0 sized
    // 1920x1080 and b at 1800,1000 sized 400x400 give w=1920-1800=120, h=1080-1000=80, so the
    // overlap is 9600.
    const int64_t w = std::min<int64_t>(int64_t{a.Left} + a.Width, int64_t{b.Left} + b.Width) -
                      std::max<int64_t>(a.Left, b.Left);
    const int64_t h = std::min<int64_t>(int64_t{a.Top} + a.Height, int64_t{b.Top} + b.Height) -
                      std::max<int64_t>(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Holds(const TWindowRect& a, int64_t x, int64_t y) {
    // Right and bottom edges are exclusive, so a point on a shared edge belongs to one area only.
    return x >= a.Left && x < int64_t{a.Left} + a.Width && y >= a.Top && y < int64_t{a.Top} + a.Height;
}

// value held between low and high (low wins when they cross).
int Clamp(int64_t value, int64_t low, int64_t high) { return static_cast<int>(std::clamp(value, low, std::max(low, high))); }

// A frame of sides between 0 and 1000 pixels.
TWindowFrame SaneFrame(const TWindowFrame& f) {
    // Clamping keeps frame sides from inflating or inverting the outer rectangle built from them.
    auto side = [](int v) { return std::clamp(v, 0, 1000); };
    return {side(f.Left), side(f.Top), side(f.Right), side(f.Bottom)};
}

}  // namespace

TWindowRect SaneWindowRect(TWindowRect r, const TWindowRect& defaults) {
    if (SizeIsAbsurd(r.Width, r.Height)) {
        r.Width = defaults.Width;
        r.Height = defaults.Height;
    }
    if (PlaceIsAbsurd(r.Left, r.Top)) {
        r.Left = defaults.Left;
        r.Top = defaults.Top;
    }
    return r;
}

TWindowRect FitWindowRect(TWindowRect r, const std::vector<TWindowRect>& areas, const TWindowRect& defaults,
                          int minWidth, int minHeight, const TWindowFrame& frame) {
    r = SaneWindowRect(r, defaults);
    const TWindowFrame f = SaneFrame(frame);
    const int fl = f.Left, ft = f.Top, fr = f.Right, fb = f.Bottom;
    // The window with its frame.
    TWindowRect o{r.Left - fl, r.Top - ft, r.Width + fl + fr, r.Height + ft + fb};
    const TWindowRect* area = nullptr;
    // The centre of the framed rectangle: 100,50 sized 800x600 gives 500,350.
    const int64_t cx = int64_t{o.Left} + o.Width / 2, cy = int64_t{o.Top} + o.Height / 2;
    for (const TWindowRect& a : areas)
        if (Usable(a) && Holds(a, cx, cy)) {
            area = &a;
            break;
        }
    if (!area) {
        // A strict > keeps the earlier area on ties, and an area with zero overlap is never chosen
        // here.
        int64_t best = 0;
        for (const TWindowRect& a : areas)
            if (Usable(a) && Overlap(a, o) > best) {
                best = Overlap(a, o);
                area = &a;
            }
    }
    if (!area)
        for (const TWindowRect& a : areas)
            if (Usable(a)) {
                area = &a;
                break;
            }
    if (!area) return r;
    // A minimum of at least one pixel of client area, plus the frame.
    const int64_t minOuterWidth = int64_t{std::max(minWidth, 1)} + fl + fr;
    const int64_t minOuterHeight = int64_t{std::max(minHeight, 1)} + ft + fb;
    // The lower bound is capped at the area's size. With an area 800 wide and a minimum outer
    // width of 1000, the window gets exactly 800.
    o.Width = Clamp(o.Width, std::min<int64_t>(minOuterWidth, area->Width), area->Width);
    o.Height = Clamp(o.Height, std::min<int64_t>(minOuterHeight, area->Height), area->Height);
    // Width is already at most the area's width, so high is never below low here.
    o.Left = Clamp(o.Left, area->Left, int64_t{area->Left} + area->Width - o.Width);
    o.Top = Clamp(o.Top, area->Top, int64_t{area->Top} + area->Height - o.Height);
    // Back inside the frame; a frame wider than the area leaves the window
    // one pixel.
    return {o.Left + fl, o.Top + ft, std::max(1, o.Width - fl - fr), std::max(1, o.Height - ft - fb)};
}

TWindowWish NextWindowWish(const TWindowWish& wish, const TWindowRect& current, int currentScale,
                           const TWindowFrame& frame) {
    // By default the current rectangle at currentScale becomes the wish, and Placed is carried
    // over unchanged.
    TWindowWish next{current, currentScale, wish.Placed};
    // Scale 0 means nothing was wanted yet, so the current rectangle is taken as it is.
    if (wish.Scale <= 0) return next;
    if (current.Width == wish.Placed.Width && current.Height == wish.Placed.Height) {
        next.Wanted.Width = wish.Wanted.Width;
        next.Wanted.Height = wish.Wanted.Height;
        next.Scale = wish.Scale;
    }
    const TWindowFrame f = SaneFrame(frame);
    // The allowed drift is the frame's width on each axis. A frame of 8,31,8,8 tolerates 16 pixels
    // horizontally and 39 vertically.
    if (std::abs(int64_t{current.Left} - wish.Placed.Left) <= int64_t{f.Left} + f.Right &&
        std::abs(int64_t{current.Top} - wish.Placed.Top) <= int64_t{f.Top} + f.Bottom) {
        next.Wanted.Left = wish.Wanted.Left;
        next.Wanted.Top = wish.Wanted.Top;
    }
    return next;
}

TWindowRect WishedWindowRect(const TWindowWish& wish, int scale) {
    TWindowRect r = wish.Wanted;
    if (wish.Scale <= 0 || scale <= 0) return r;
    auto scaled = [&](int size) {
        // Wanted width 1000 at wish scale 100, asked at scale 125, gives 1000*100/125 = 800.
        return static_cast<int>(std::clamp<int64_t>(int64_t{size} * wish.Scale / scale, 1, kMaxWindowExtent));
    };
    r.Width = scaled(r.Width);
    r.Height = scaled(r.Height);
    return r;
}
