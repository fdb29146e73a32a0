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

std::pair<int, int> mediaBitrateRange(int bitrateLimit)
{
    const long long limit = bitrateLimit;
    auto clamp = [](long long v) { return int(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v)); };
    return orderedRange(clamp(limit / 10), clamp(limit * 10));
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
