#pragma once
// A screen rectangle: x to x + w across, y to y + h down. Text and HUD layout
// use it in normalised screen units (0 to 1 across and down).

template <class T>
struct basic_rect {
    T x, y, w, h;

    static const basic_rect m_Unit;

    basic_rect& assign(T x_, T y_, T w_, T h_) {
        x = x_, y = y_, w = w_, h = h_;
        return *this;
    }
    basic_rect& set_bounds(T left, T top, T right, T bottom) { return assign(left, top, right - left, bottom - top); }
    void get_bounds(T& left, T& top, T& right, T& bottom) const {
        left = x, top = y, right = x + w, bottom = y + h;
    }
    basic_rect& move(T dx, T dy) {
        x += dx, y += dy;
        return *this;
    }
    basic_rect& scale(T s) { return scale(s, s, s, s); }
    basic_rect& scale(T sx, T sy) { return scale(sx, sy, sx, sy); }
    basic_rect& scale(T sx, T sy, T sw, T sh) {
        x *= sx, y *= sy, w *= sw, h *= sh;
        return *this;
    }
    bool empty() const { return w <= T(0) || h <= T(0); }
    basic_rect& set_size(T w_, T h_) {
        w = w_, h = h_;
        return *this;
    }
    basic_rect& set_size(T s) { return set_size(s, s); }
    // Places the rectangle's middle at (cx, cy), keeping its size.
    basic_rect& center(T cx, T cy) {
        x = cx - w / T(2), y = cy - h / T(2);
        return *this;
    }

    basic_rect& operator|=(const basic_rect& o) {
        T l, t, r, b, ol, ot, orr, ob;
        get_bounds(l, t, r, b);
        o.get_bounds(ol, ot, orr, ob);
        return set_bounds(l < ol ? l : ol, t < ot ? t : ot, r > orr ? r : orr, b > ob ? b : ob);
    }

    // Trims dst to this rectangle edge by edge and src, the texture rectangle
    // drawn into dst, by the same share of its size on the same edge, so what
    // stays visible keeps its texture mapping.
    void clip(basic_rect& dst, basic_rect& src) const {
        if (dst.x < x && dst.w > T(0)) {
            const T cut = x - dst.x, f = cut / dst.w;
            src.x += f * src.w, src.w -= f * src.w;
            dst.x = x, dst.w -= cut;
        }
        if (dst.y < y && dst.h > T(0)) {
            const T cut = y - dst.y, f = cut / dst.h;
            src.y += f * src.h, src.h -= f * src.h;
            dst.y = y, dst.h -= cut;
        }
        if (dst.x + dst.w > x + w && dst.w > T(0)) {
            const T cut = dst.x + dst.w - (x + w), f = cut / dst.w;
            src.w -= f * src.w;
            dst.w -= cut;
        }
        if (dst.y + dst.h > y + h && dst.h > T(0)) {
            const T cut = dst.y + dst.h - (y + h), f = cut / dst.h;
            src.h -= f * src.h;
            dst.h -= cut;
        }
    }

    // Moves the corner out by the left and top margins and grows the size by both margins of each axis.
    basic_rect& expand(T left, T top, T right, T bottom) {
        x -= left;
        y -= top;
        w += left + right;
        h += top + bottom;
        return *this;
    }
    basic_rect& contract(T left, T top, T right, T bottom) { return expand(-left, -top, -right, -bottom); }
};

template <class T>
const basic_rect<T> basic_rect<T>::m_Unit = {T(0), T(0), T(1), T(1)};
