#include "Window_place.h"

#include <algorithm>
#include <cstdint>

namespace {

bool SizeIsAbsurd(int64_t w, int64_t h) { return w <= 0 || h <= 0 || w > kMaxWindowExtent || h > kMaxWindowExtent; }

bool PlaceIsAbsurd(int64_t left, int64_t top) {
    return left < -kMaxWindowExtent || left > kMaxWindowExtent || top < -kMaxWindowExtent || top > kMaxWindowExtent;
}

bool Usable(const TWindowRect& a) { return a.Width > 0 && a.Height > 0; }

// The overlap of two rectangles in square pixels (0 when apart).
int64_t Overlap(const TWindowRect& a, const TWindowRect& b) {
    const int64_t w = std::min<int64_t>(int64_t{a.Left} + a.Width, int64_t{b.Left} + b.Width) -
                      std::max<int64_t>(a.Left, b.Left);
    const int64_t h = std::min<int64_t>(int64_t{a.Top} + a.Height, int64_t{b.Top} + b.Height) -
                      std::max<int64_t>(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Holds(const TWindowRect& a, int64_t x, int64_t y) {
    return x >= a.Left && x < int64_t{a.Left} + a.Width && y >= a.Top && y < int64_t{a.Top} + a.Height;
}

// value held between low and high (low wins when they cross).
int Clamp(int64_t value, int64_t low, int64_t high) { return static_cast<int>(std::clamp(value, low, std::max(low, high))); }

}  // namespace

TWindowRect FitWindowRect(TWindowRect r, const std::vector<TWindowRect>& areas, const TWindowRect& defaults,
                          int minWidth, int minHeight) {
    if (SizeIsAbsurd(r.Width, r.Height)) {
        r.Width = defaults.Width;
        r.Height = defaults.Height;
    }
    if (PlaceIsAbsurd(r.Left, r.Top)) {
        r.Left = defaults.Left;
        r.Top = defaults.Top;
    }
    const TWindowRect* area = nullptr;
    const int64_t cx = int64_t{r.Left} + r.Width / 2, cy = int64_t{r.Top} + r.Height / 2;
    for (const TWindowRect& a : areas)
        if (Usable(a) && Holds(a, cx, cy)) {
            area = &a;
            break;
        }
    if (!area) {
        int64_t best = 0;
        for (const TWindowRect& a : areas)
            if (Usable(a) && Overlap(a, r) > best) {
                best = Overlap(a, r);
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
    r.Width = Clamp(r.Width, std::min(std::max(minWidth, 1), area->Width), area->Width);
    r.Height = Clamp(r.Height, std::min(std::max(minHeight, 1), area->Height), area->Height);
    r.Left = Clamp(r.Left, area->Left, int64_t{area->Left} + area->Width - r.Width);
    r.Top = Clamp(r.Top, area->Top, int64_t{area->Top} + area->Height - r.Height);
    return r;
}
