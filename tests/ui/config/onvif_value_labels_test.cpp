// The operator words shown for ONVIF values: every known value in any case, and a
// camera's unknown word shown as written but bounded.
#include "app/onvif_value_labels.h"

#include <gtest/gtest.h>

#include <string>

// Passes C strings to onvifValueLabel and compares the QString it returns, first against a table
// of recognised values, then for words with no entry.
TEST(OnvifValueLabels, KnownValuesGetOperatorWordsInAnyCase)
{
    const struct {
        const char* value;
        const char* label;
    } cases[] = {
        {"AUTO", "Automatic"},
        {"auto", "Automatic"},
        {"MANUAL", "Manual"},
        {"ON", "On"},
        {"OFF", "Off"},
        {"none", "None"},
        {"LowNoise", "Low noise"},
        {"lownoise", "Low noise"},
        {"FrameRate", "Frame rate"},
        {"NoUpdate", "No update"},
        {"ClientUpdates", "Updated by the camera"},
        {"ServerUpdates", "Updated by the DHCP server"},
        {"Discoverable", "Discoverable"},
        {"NonDiscoverable", "Not discoverable"},
    };
    // A mismatch prints its value and the loop goes on, so one run reports every wrong label.
    for (const auto& c : cases)
        EXPECT_EQ(onvifValueLabel(c.value), QString::fromUtf8(c.label)) << c.value;
}

TEST(OnvifValueLabels, UnknownWordsAreShownAsWrittenAndBounded)
{
    EXPECT_EQ(onvifValueLabel("Extended"), QStringLiteral("Extended"));
    // QString compares a null and an empty string as equal, so either result passes here.
    EXPECT_EQ(onvifValueLabel(""), QString());
    EXPECT_EQ(onvifValueLabel(nullptr), QString());
    const std::string longWord(5000, 'x');
    // The bound is checked by length alone: 5000 characters in, 64 out.
    EXPECT_EQ(onvifValueLabel(longWord.c_str()).size(), 64);
}
