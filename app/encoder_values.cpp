// Safe numbers from camera replies for the encoder and OSD dialogs.
#include "app/encoder_values.h"

#include <climits>
#include <cmath>

int cameraInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, so it has to be sorted out first.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting a double beyond int's range is undefined
    // in C++; infinities end here too.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(std::trunc(value));
}

std::pair<int, int> orderedRange(int a, int b)
{
    return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
}

std::pair<int, int> fallbackBitrateRange(int valueRead)
{
    // A value read of 8000 gives 0..100000, one of 150000 gives 0..150000.
    return {0, valueRead > kFallbackBitrateMax ? valueRead : kFallbackBitrateMax};
}

std::pair<int, int> mediaBitrateRange(int bitrateLimit)
{
    // A limit of 0 would give the range 0..0 and lock the spin box.
    if (bitrateLimit <= 0)
        return fallbackBitrateRange(bitrateLimit);
    // Widened before multiplying: a limit of 300000000 times ten is 3000000000, past int, and
    // clamps to INT_MAX. A limit of 4096 gives 409..40960.
    const long long limit = bitrateLimit;
    auto clamp = [](long long v) { return int(v > INT_MAX ? INT_MAX : v); };
    return {clamp(limit / 10), clamp(limit * 10)};
}

std::pair<int, int> media2BitrateRange(int rangeMin, int rangeMax, int valueRead)
{
    // Only the maximum is tested, before any swap: (8000, 64) becomes 64..8000, while (8000, 0)
    // takes the fallback.
    if (rangeMax <= 0)
        return fallbackBitrateRange(valueRead);
    return orderedRange(rangeMin, rangeMax);
}

QStringList optionParts(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString frameRateText(double rate)
{
    if (std::isnan(rate))
        return QStringLiteral("0");
    return QString::number(rate, 'g', 6);
}

int nearestOptionIndex(const std::vector<double>& offered, double shown)
{
    if (std::isnan(shown))
        return -1;
    int best = -1;
    for (int i = 0; i < int(offered.size()); i++) {
        const double value = offered[size_t(i)];
        if (std::isnan(value))
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const double distance = std::fabs(value - shown);
        const double bestValue = offered[size_t(best)];
        const double bestDistance = std::fabs(bestValue - shown);
        // For 12.5 shown and 10 and 15 offered, both distances are 2.5 and 10 wins. Of equal
        // values the first stays.
        if (distance < bestDistance || (distance == bestDistance && value < bestValue))
            best = i;
    }
    return best;
}

int encoderProfileRank(const QString& name)
{
    static const struct {
        const char* name;
        int rank;
    } kRanks[] = {
        {"Simple", 0}, {"SP", 0}, {"Baseline", 0}, {"AdvancedSimple", 1}, {"ASP", 1}, {"Main", 1},
        {"Extended", 2}, {"High", 3},
    };
    for (const auto& r : kRanks)
        if (name == QLatin1String(r.name))
            return r.rank;
    return -1;
}

int keptProfileIndex(const QStringList& offered, const QString& shown)
{
    // The name is tried before the rank, so an unranked profile such as Main10 is still kept when
    // offered again.
    const int same = int(offered.indexOf(shown));
    if (same >= 0 || shown.isEmpty())
        return same;
    const int rank = encoderProfileRank(shown);
    if (rank < 0)
        return -1;
    std::vector<double> ranks;
    for (const QString& name : offered) {
        const int r = encoderProfileRank(name);
        // NaN holds the place of an unranked name, so an index into ranks is also one into
        // offered. High (3) against Baseline, Main10, Main gives 0, NaN, 1 and picks index 2.
        ranks.push_back(r < 0 ? std::nan("") : double(r));
    }
    return nearestOptionIndex(ranks, rank);
}

int keptFrameRateIndex(const QStringList& offered, const QString& shown)
{
    // Comparing numbers lets "25.0" find "25"; text that is no finite number becomes NaN and is
    // passed over.
    auto rate = [](const QString& text) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && std::isfinite(value) ? value : std::nan("");
    };
    std::vector<double> rates;
    for (const QString& text : offered)
        rates.push_back(rate(text));
    return nearestOptionIndex(rates, rate(shown));
}
