// Safe numbers from camera replies for the encoder and OSD dialogs.
#include "app/encoder_values.h"

#include <climits>
#include <cmath>

int cameraInt(double value)
{
    if (std::isnan(value))
        return 0;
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
    return {0, valueRead > kFallbackBitrateMax ? valueRead : kFallbackBitrateMax};
}

std::pair<int, int> mediaBitrateRange(int bitrateLimit)
{
    // A limit of 0 would give the range 0..0 and lock the spin box.
    if (bitrateLimit <= 0)
        return fallbackBitrateRange(bitrateLimit);
    const long long limit = bitrateLimit;
    auto clamp = [](long long v) { return int(v > INT_MAX ? INT_MAX : v); };
    return {clamp(limit / 10), clamp(limit * 10)};
}

std::pair<int, int> media2BitrateRange(int rangeMin, int rangeMax, int valueRead)
{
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
