// Axis-aligned box (left, top, width, height) in tracker pixels.
#pragma once

#include <Eigen/Core>

#include <algorithm>

namespace byte_track {

// All three aliases are the same row-vector type, so the compiler accepts corners where a centre
// form is expected; the alias name alone tells which layout a value holds.
template <typename T>
using Tlwh = Eigen::Matrix<T, 1, 4, Eigen::RowMajor>;
template <typename T>
using Tlbr = Eigen::Matrix<T, 1, 4, Eigen::RowMajor>;
template <typename T>
using Xyah = Eigen::Matrix<T, 1, 4, Eigen::RowMajor>;

template <typename T>
class Rect {
public:
    Tlwh<T> tlwh;

    Rect(T x = 0, T y = 0, T width = 0, T height = 0) : tlwh(x, y, width, height) {}

    T& x() { return tlwh[0]; }
    T& y() { return tlwh[1]; }
    T& width() { return tlwh[2]; }
    T& height() { return tlwh[3]; }
    const T& x() const { return tlwh[0]; }
    const T& y() const { return tlwh[1]; }
    const T& width() const { return tlwh[2]; }
    const T& height() const { return tlwh[3]; }

    T tl_x() const { return tlwh[0]; }
    T tl_y() const { return tlwh[1]; }
    T br_x() const { return tlwh[0] + tlwh[2]; }
    T br_y() const { return tlwh[1] + tlwh[3]; }

    Tlbr<T> getTlbr() const { return Tlbr<T>(tl_x(), tl_y(), br_x(), br_y()); }
    // A box at (10, 20) sized 30 x 60 gives (25, 50, 0.5, 60). A zero height divides by zero,
    // which with a floating T yields infinity or NaN in the third value.
    Xyah<T> getXyah() const
    {
        return Xyah<T>(tlwh[0] + tlwh[2] / 2, tlwh[1] + tlwh[3] / 2, tlwh[2] / tlwh[3], tlwh[3]);
    }

    // Inclusive-pixel IoU (edges count as pixels, hence the +1 on every extent).
    float calcIoU(const Rect<T>& other) const
    {
        // Boxes 10 wide at x = 0 and x = 10 give 10 - 10 + 1 = 1, so edges that merely touch still
        // overlap.
        const float overlapW = static_cast<float>(std::min(br_x(), other.br_x()) - std::max(tl_x(), other.tl_x()) + 1);
        if (overlapW <= 0)
            return 0.0F;
        const float overlapH = static_cast<float>(std::min(br_y(), other.br_y()) - std::max(tl_y(), other.tl_y()) + 1);
        if (overlapH <= 0)
            return 0.0F;
        const float overlap = overlapW * overlapH;
        const float areaA = static_cast<float>((width() + 1) * (height() + 1));
        const float areaB = static_cast<float>((other.width() + 1) * (other.height() + 1));
        // Two 9 x 9 boxes shifted 5 sideways share 5 * 10 = 50 of 100 each, so the result is 50 /
        // 150 = 0.33.
        return overlap / (areaA + areaB - overlap);
    }
};

} // namespace byte_track
