// Jonker-Volgenant: column reduction with reduction transfer, augmenting row reduction,
// then augmentation of each remaining free row along a shortest path (Dijkstra on
// reduced costs, scanning columns in order of their distance).
#include "analytics/byte_track/lapjv.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace byte_track {

namespace {

using Index = long;

// Column reduction with reduction transfer. Returns the number of free rows.
Index reduceColumns(Index n, const double* const* cost, std::vector<Index>& freeRows, int* x, int* y,
                    std::vector<double>& v)
{
    for (Index i = 0; i < n; ++i) {
        x[i] = -1;
        v[i] = kLapjvLarge;
        y[i] = 0;
    }
    for (Index i = 0; i < n; ++i) {
        for (Index j = 0; j < n; ++j) {
            if (cost[i][j] < v[j]) {
                v[j] = cost[i][j];
                y[j] = static_cast<int>(i);
            }
        }
    }
    std::vector<char> unique(n, 1);
    for (Index j = n - 1; j >= 0; --j) {
        const Index i = y[j];
        if (x[i] < 0) {
            x[i] = static_cast<int>(j);
        } else {
            unique[i] = 0;
            y[j] = -1;
        }
    }
    Index freeCount = 0;
    for (Index i = 0; i < n; ++i) {
        if (x[i] < 0) {
            freeRows[freeCount++] = i;
        } else if (unique[i]) {
            // Transfer: lower the column's price to the row's second best.
            const Index j = x[i];
            double best = kLapjvLarge;
            for (Index j2 = 0; j2 < n; ++j2) {
                if (j2 == j)
                    continue;
                const double c = cost[i][j2] - v[j2];
                if (c < best)
                    best = c;
            }
            v[j] -= best;
        }
    }
    return freeCount;
}

// One round of augmenting row reduction. Returns the number of rows still free.
Index reduceRows(Index n, const double* const* cost, Index freeCount, std::vector<Index>& freeRows, int* x,
                 int* y, std::vector<double>& v)
{
    Index current = 0;
    Index newFree = 0;
    Index rounds = 0;
    while (current < freeCount) {
        ++rounds;
        const Index freeRow = freeRows[current++];
        Index j1 = 0;
        double v1 = cost[freeRow][0] - v[0];
        Index j2 = -1;
        double v2 = kLapjvLarge;
        for (Index j = 1; j < n; ++j) {
            const double c = cost[freeRow][j] - v[j];
            if (c < v2) {
                if (c >= v1) {
                    v2 = c;
                    j2 = j;
                } else {
                    v2 = v1;
                    v1 = c;
                    j2 = j1;
                    j1 = j;
                }
            }
        }
        Index i0 = y[j1];
        const double v1New = v[j1] - (v2 - v1);
        const bool lowers = v1New < v[j1];
        if (rounds < current * n) {
            if (lowers) {
                v[j1] = v1New;
            } else if (i0 >= 0 && j2 >= 0) {
                j1 = j2;
                i0 = y[j2];
            }
            if (i0 >= 0) {
                if (lowers)
                    freeRows[--current] = i0;
                else
                    freeRows[newFree++] = i0;
            }
        } else if (i0 >= 0) {
            freeRows[newFree++] = i0;
        }
        x[freeRow] = static_cast<int>(j1);
        y[j1] = static_cast<int>(freeRow);
    }
    return newFree;
}

// Shortest augmenting path from one free row; returns the free column reached and
// leaves the predecessor rows in pred.
Index findPath(Index n, const double* const* cost, Index startRow, const int* y, std::vector<double>& v,
               std::vector<Index>& pred)
{
    std::vector<Index> cols(n);
    std::vector<double> d(n);
    for (Index j = 0; j < n; ++j) {
        cols[j] = j;
        pred[j] = startRow;
        d[j] = cost[startRow][j] - v[j];
    }
    // cols[0, lo) scanned, [lo, hi) at the current minimum distance, [hi, n) to do.
    Index lo = 0;
    Index hi = 0;
    Index ready = 0;
    double minDist = 0.0;
    Index end = -1;
    while (end < 0) {
        if (lo == hi) {
            ready = lo;
            minDist = d[cols[hi++]];
            for (Index k = hi; k < n; ++k) {
                const Index j = cols[k];
                const double h = d[j];
                if (h <= minDist) {
                    if (h < minDist) {
                        hi = lo;
                        minDist = h;
                    }
                    cols[k] = cols[hi];
                    cols[hi++] = j;
                }
            }
            for (Index k = lo; k < hi; ++k) {
                if (y[cols[k]] < 0) {
                    end = cols[k];
                    break;
                }
            }
            if (end >= 0)
                break;
        }
        // Scan one column at the minimum distance through the row assigned to it.
        const Index j1 = cols[lo++];
        const Index i = y[j1];
        const double h = cost[i][j1] - v[j1] - minDist;
        for (Index k = hi; k < n; ++k) {
            const Index j = cols[k];
            const double reduced = cost[i][j] - v[j] - h;
            if (reduced < d[j]) {
                d[j] = reduced;
                pred[j] = i;
                if (reduced == minDist) {
                    if (y[j] < 0) {
                        end = j;
                        break;
                    }
                    cols[k] = cols[hi];
                    cols[hi++] = j;
                }
            }
        }
    }
    // Columns whose distance became final move their price.
    for (Index k = 0; k < ready; ++k) {
        const Index j = cols[k];
        v[j] += d[j] - minDist;
    }
    return end;
}

// Augments every free row along its shortest path.
void augment(Index n, const double* const* cost, Index freeCount, const std::vector<Index>& freeRows, int* x,
             int* y, std::vector<double>& v)
{
    std::vector<Index> pred(n);
    for (Index f = 0; f < freeCount; ++f) {
        const Index freeRow = freeRows[f];
        Index j = findPath(n, cost, freeRow, y, v, pred);
        if (j < 0)
            throw std::runtime_error("Error occured in _ca_dense(): j < 0");
        if (j >= n)
            throw std::runtime_error("Error occured in _ca_dense(): j >= n");
        Index i = -1;
        Index steps = 0;
        while (i != freeRow) {
            i = pred[j];
            y[j] = static_cast<int>(i);
            const Index previous = x[i];
            x[i] = static_cast<int>(j);
            j = previous;
            if (++steps > n)
                throw std::runtime_error("Error occured in _ca_dense(): k >= n");
        }
    }
}

} // namespace

int lapjv_internal(size_t n, const double* const* cost, int* x, int* y)
{
    if (n == 0 || cost == nullptr || x == nullptr || y == nullptr)
        return -1;
    const auto size = static_cast<Index>(n);
    std::vector<Index> freeRows(size);
    std::vector<double> v(size);
    Index freeCount = reduceColumns(size, cost, freeRows, x, y, v);
    for (int round = 0; round < 2 && freeCount > 0; ++round)
        freeCount = reduceRows(size, cost, freeCount, freeRows, x, y, v);
    if (freeCount > 0)
        augment(size, cost, freeCount, freeRows, x, y, v);
    return 0;
}

} // namespace byte_track
