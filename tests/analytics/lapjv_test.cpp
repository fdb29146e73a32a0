// The assignment solver against a brute-force optimum: square matrices through the bare
// solver, rectangular ones with a cost limit through the padded entry point.
#include "analytics/byte_track/byte_tracker.h"
#include "analytics/byte_track/lapjv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using byte_track::BYTETracker;

// Exact optimum by dynamic programming over the set of used columns (rows in order).
double bruteForceSquare(const std::vector<std::vector<double>>& cost)
{
    const size_t n = cost.size();
    // Entry m holds the lowest cost of giving the first rows, as many as m has bits set, the
    // columns those bits name; 1e300 marks a set not reached yet. Twelve rows need 4096 entries.
    std::vector<double> best(size_t {1} << n, 1e300);
    best[0] = 0;
    // Taking one more column sets a bit and makes the number larger, so plain ascending order
    // settles each set before it is extended.
    for (size_t used = 0; used < best.size(); ++used) {
        // The bit count is the next row to place: used = 0b101 means rows 0 and 1 hold columns 0
        // and 2, and row 2 comes next. The full set gives row n, which has no costs to read, and
        // is skipped.
        const auto row = static_cast<size_t>(__builtin_popcountll(used));
        if (row >= n || best[used] >= 1e300)
            continue;
        for (size_t j = 0; j < n; ++j)
            if (!(used & (size_t {1} << j)))
                best[used | (size_t {1} << j)] = std::min(best[used | (size_t {1} << j)], best[used] + cost[row][j]);
    }
    return best.back();
}

// Best partial matching where each pair saves (limit - cost): the objective the padded
// problem minimises, since an unpaired row or column costs limit / 2.
void bestPartial(const std::vector<std::vector<float>>& cost, float limit, size_t row, std::vector<char>& usedCols,
                 double sum, double& best)
{
    if (row == cost.size()) {
        best = std::min(best, sum);
        return;
    }
    // Leaving the row unpaired adds nothing to the sum, which is the best choice when all its free
    // columns cost more than the limit.
    bestPartial(cost, limit, row + 1, usedCols, sum, best);
    for (size_t j = 0; j < cost[row].size(); ++j) {
        if (usedCols[j])
            continue;
        // The mark is taken back after the call so that the next column is tried against the same
        // free set. With a limit of 0.5, a cost of 0.3 adds -0.2 and is worth pairing, while 0.6
        // adds 0.1 and is not.
        usedCols[j] = 1;
        bestPartial(cost, limit, row + 1, usedCols, sum + cost[row][j] - static_cast<double>(limit), best);
        usedCols[j] = 0;
    }
}

// The parameter seeds the generator, so a failing case can be repeated by running its seed alone.
class LapjvRandom : public ::testing::TestWithParam<int> {};

TEST_P(LapjvRandom, SquareMatchesBruteForce)
{
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    // Continuous costs, and small integers that make many ties.
    for (int integers = 0; integers < 2; ++integers) {
        for (size_t n = 1; n <= 12; ++n) {
            for (int round = 0; round < 12; ++round) {
                std::uniform_real_distribution<double> real(0.0, 1.0);
                std::uniform_int_distribution<int> small(0, 3);
                std::vector<std::vector<double>> cost(n, std::vector<double>(n));
                for (auto& row : cost)
                    for (double& c : row)
                        c = integers ? small(rng) : real(rng);
                // The solver takes a table of row pointers into cost, so cost must not be resized
                // while the table is in use.
                std::vector<const double*> rows(n);
                for (size_t i = 0; i < n; ++i)
                    rows[i] = cost[i].data();
                // -7 is no valid column or row, so an entry the solver leaves unwritten shows up
                // in the checks below.
                std::vector<int> x(n, -7);
                std::vector<int> y(n, -7);
                ASSERT_EQ(byte_track::lapjv_internal(n, rows.data(), x.data(), y.data()), 0);
                double sum = 0;
                for (size_t i = 0; i < n; ++i) {
                    // Both bounds are asserted before x[i] is used as an index into y and the cost
                    // row. With y[x[i]] equal to i for each row, no two rows can share a column.
                    ASSERT_GE(x[i], 0);
                    ASSERT_LT(x[i], static_cast<int>(n));
                    EXPECT_EQ(y[x[i]], static_cast<int>(i)) << "row and column solutions disagree";
                    sum += cost[i][x[i]];
                }
                // Only the totals are compared, because tied costs allow several optimal
                // assignments. The tolerance covers doubles added in a different order.
                EXPECT_NEAR(sum, bruteForceSquare(cost), 1e-9) << "n " << n << " integers " << integers;
            }
        }
    }
}

TEST_P(LapjvRandom, RectangularWithLimitMatchesBruteForce)
{
    std::mt19937 rng(static_cast<unsigned>(GetParam()) + 1000);
    std::uniform_real_distribution<float> real(0.0F, 1.0F);
    for (size_t rows = 1; rows <= 5; ++rows) {
        for (size_t cols = 1; cols <= 6; ++cols) {
            for (const float limit : {0.3F, 0.5F, 0.8F}) {
                std::vector<std::vector<float>> cost(rows, std::vector<float>(cols));
                for (auto& row : cost)
                    for (float& c : row)
                        c = real(rng);
                std::vector<int> rowSol;
                std::vector<int> colSol;
                // The returned value is left aside; the objective is rebuilt from the pairs, so
                // the solution vectors themselves are what gets tested.
                BYTETracker::execLapjv(cost, rowSol, colSol, true, limit, true);
                ASSERT_EQ(rowSol.size(), rows);
                ASSERT_EQ(colSol.size(), cols);
                double objective = 0;
                for (size_t i = 0; i < rows; ++i) {
                    if (rowSol[i] < 0)
                        continue;
                    EXPECT_EQ(colSol[rowSol[i]], static_cast<int>(i));
                    EXPECT_LT(cost[i][rowSol[i]], limit) << "a pair at or above the limit was made";
                    objective += cost[i][rowSol[i]] - static_cast<double>(limit);
                }
                // The loop over rows cannot notice a column that claims a row which was left
                // unpaired, so the agreement is checked from the columns as well.
                for (size_t j = 0; j < cols; ++j) {
                    if (colSol[j] >= 0) {
                        EXPECT_EQ(rowSol[colSol[j]], static_cast<int>(j));
                    }
                }
                std::vector<char> used(cols, 0);
                // Zero is the score of pairing nothing, so the search can only improve on it.
                double best = 0;
                bestPartial(cost, limit, 0, used, 0.0, best);
                EXPECT_NEAR(objective, best, 1e-5) << rows << "x" << cols << " limit " << limit;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LapjvRandom, ::testing::Values(1, 2, 3, 4));

TEST(Lapjv, ReturnsTheTotalCostOfTheSquareAssignment)
{
    const std::vector<std::vector<float>> cost {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}};
    std::vector<int> rowSol;
    std::vector<int> colSol;
    // Rows 0, 1 and 2 take columns 1, 0 and 2 for 1 + 2 + 2 = 5. Grabbing the single cheapest
    // cell, the 0 in the middle, leaves 6 at best, so a greedy choice would fail here.
    EXPECT_DOUBLE_EQ(BYTETracker::execLapjv(cost, rowSol, colSol), 5.0);
    EXPECT_EQ(rowSol, (std::vector<int> {1, 0, 2}));
    EXPECT_EQ(colSol, (std::vector<int> {1, 0, 2}));
}

TEST(Lapjv, RefusesWhatItCannotSolve)
{
    struct Case {
        const char* name;
        size_t rows;
        size_t cols;
        bool extend;
        bool lengthError; // else runtime_error
        const char* message;
    };
    const Case cases[] = {
        {"rows plus columns above capacity", 600, 425, true, true, "ByteTrack assignment capacity exceeded."},
        {"rows plus columns at capacity", 600, 424, true, false, nullptr},
        {"no columns", 3, 0, true, true, "ByteTrack assignment capacity exceeded."},
        {"not square without extension", 2, 3, false, false, "The `extend_cost` variable should set True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> cost(c.rows, std::vector<float>(c.cols, 0.5F));
        std::vector<int> rowSol;
        std::vector<int> colSol;
        // Without extension the largest float stands for no limit, leaving the shape of the matrix
        // as the only reason to refuse.
        const float limit = c.extend ? 0.8F : std::numeric_limits<float>::max();
        if (c.message == nullptr) {
            EXPECT_NO_THROW(BYTETracker::execLapjv(cost, rowSol, colSol, c.extend, limit, false));
            // Each pair costs 0.5, below the limit of 0.8, so pairing always pays and the shorter
            // side is used up: 424 of the 600 rows get a column.
            EXPECT_EQ(std::count_if(rowSol.begin(), rowSol.end(), [](int j) { return j >= 0; }),
                      static_cast<long>(std::min(c.rows, c.cols)));
            continue;
        }
        // Neither exception type derives from the other, so the handler that runs tells which one
        // was thrown, and the flag confirms it was the expected one.
        try {
            BYTETracker::execLapjv(cost, rowSol, colSol, c.extend, limit, false);
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_TRUE(c.lengthError);
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.lengthError);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The bound is on the two sizes added together: 1000 + 25 = 1025 is refused, while 1000 + 24 =
// 1024 passes and gives one row for each rectangle of the first list.
TEST(Lapjv, IouCapacityGuardsTheMatrixToo)
{
    const std::vector<byte_track::Rect<float>> a(1000, byte_track::Rect<float>(0, 0, 10, 10));
    const std::vector<byte_track::Rect<float>> b(25, byte_track::Rect<float>(0, 0, 10, 10));
    EXPECT_THROW(BYTETracker::calcIous(a, b), std::length_error);
    const std::vector<byte_track::Rect<float>> c(24, byte_track::Rect<float>(0, 0, 10, 10));
    EXPECT_EQ(BYTETracker::calcIous(a, c).size(), 1000U);
}

} // namespace
