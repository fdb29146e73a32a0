// Dense Jonker-Volgenant linear assignment on a square matrix of doubles.
#pragma once

#include <cstddef>

namespace byte_track {

// Cost that stands for "no edge" inside the solver.
constexpr double kLapjvLarge = 1000000.0;

// Minimum-cost perfect assignment of an n x n cost matrix (cost[i] is row i, n doubles).
// Fills x (column of each row) and y (row of each column). Returns 0 on success, a
// negative value when the arguments are unusable. Throws std::runtime_error on an
// internal inconsistency of the augmentation.
int lapjv_internal(size_t n, const double* const* cost, int* x, int* y);

} // namespace byte_track
