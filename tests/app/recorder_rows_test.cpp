// The recorder tables' row texts: retention without wrapping hours, statuses and
// track types as the kit spells them, empty cells for what the device did not
// give, and tokens kept as the bytes read.
#include "app/recorder_rows.h"

#include "onvif/model/onvif_enums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class RecorderRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = getenv("TZ");
        savedTz_ = old != nullptr ? old : "";
        hadTz_ = old != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(RecorderRows, RetentionHoursAreNotWrapped)
{
    const struct {
        bool present;
        int32_t seconds;
        const char* shown;
    } cases[] = {
        {true, 90000, "25:00:00"},
        {true, 59, "00:00:59"},
        {false, 90000, "00:00:00"},
        {true, 30 * 86400, "720:00:00"},
        {true, 5400, "01:30:00"},
        {true, -3, "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        onvif_Recording recording;
        memset(&recording, 0, sizeof(recording));
        recording.Configuration.MaximumRetentionTimeFlag = c.present ? 1 : 0;
        recording.Configuration.MaximumRetentionTime = c.seconds;
        const QStringList row = recordingRowTexts(recording, nullptr);
        ASSERT_EQ(row.size(), kRecordingColumns);
        EXPECT_EQ(row[10].toStdString(), c.shown);
        // What the table shows is read back by the editor as the same seconds.
        if (c.present && c.seconds >= 0) {
            EXPECT_EQ(parseRetentionText(row[10]).value_or(-1), c.seconds);
        }
    }
    EXPECT_FALSE(parseRetentionText(QStringLiteral("1:60:00")).has_value());
    EXPECT_FALSE(parseRetentionText(QStringLiteral("999999999:00:00")).has_value());
    EXPECT_FALSE(parseRetentionText(QStringLiteral("x")).has_value());
    EXPECT_EQ(parseRetentionText(QStringLiteral("0:00:00")).value_or(-1), 0);
}

TEST_F(RecorderRows, InformationCellsAndStatuses)
{
    onvif_Recording recording;
    memset(&recording, 0, sizeof(recording));
    strcpy(recording.RecordingToken, "Recording_1");
    strcpy(recording.Configuration.Source.SourceId, "Profile_1");
    strcpy(recording.Configuration.Content, "main");

    // A failed information read: the three cells have no text at all.
    QStringList row = recordingRowTexts(recording, nullptr);
    EXPECT_TRUE(row[2].isNull() && row[3].isNull() && row[4].isNull());
    EXPECT_EQ(row[0], QStringLiteral("Recording_1"));
    EXPECT_EQ(row[9], QStringLiteral("main"));

    const struct {
        onvif_RecordingStatus status;
        const char* shown;
    } statuses[] = {{RecordingStatus_Initiated, "Initiated"}, {RecordingStatus_Recording, "Recording"},
        {RecordingStatus_Stopped, "Stopped"}, {RecordingStatus_Removing, "Removing"},
        {RecordingStatus_Removed, "Removed"}, {RecordingStatus_Unknown, "Unknown"}};
    for (const auto& s : statuses) {
        onvif_RecordingInformation info;
        memset(&info, 0, sizeof(info));
        info.RecordingStatus = s.status;
        info.EarliestRecordingFlag = 1;
        info.EarliestRecording = 86400;
        row = recordingRowTexts(recording, &info);
        EXPECT_EQ(row[2].toStdString(), s.shown);
        EXPECT_EQ(row[3], QStringLiteral("1970-01-02 00:00:00"));
        // No LatestRecording: an empty, not a missing, cell.
        EXPECT_FALSE(row[4].isNull());
        EXPECT_TRUE(row[4].isEmpty());
    }
}

TEST_F(RecorderRows, TracksAndJobs)
{
    onvif_TrackInformation track;
    memset(&track, 0, sizeof(track));
    strcpy(track.TrackToken, "VIDEO001");
    track.TrackType = static_cast<onvif_TrackType>(17); // no member
    track.DataTo = 1700000000;
    QStringList row = trackRowTexts(track);
    ASSERT_EQ(row.size(), kTrackColumns);
    EXPECT_EQ(row[1], QStringLiteral("Video"));
    EXPECT_TRUE(row[2].isEmpty()); // a time of 0 is no time
    EXPECT_EQ(row[3], QStringLiteral("2023-11-14 22:13:20"));
    track.TrackType = TrackType_Extended;
    EXPECT_EQ(trackRowTexts(track)[1], QStringLiteral("Extended"));

    onvif_RecordingJob job;
    memset(&job, 0, sizeof(job));
    strcpy(job.JobToken, "Job_3");
    strcpy(job.JobConfiguration.RecordingToken, "Recording_1");
    strcpy(job.JobConfiguration.Mode, "Active");
    job.JobConfiguration.Priority = 150;
    row = jobRowTexts(job, nullptr);
    ASSERT_EQ(row.size(), kJobColumns);
    EXPECT_TRUE(row[2].isNull());
    EXPECT_EQ(row[4], QStringLiteral("150"));
    EXPECT_TRUE(row[5].isEmpty() && !row[5].isNull());
    EXPECT_TRUE(row[6].isEmpty() && !row[6].isNull());
    job.JobConfiguration.SourceCount = 1;
    strcpy(job.JobConfiguration.Source[0].SourceToken.Token, "Profile_1");
    strcpy(job.JobConfiguration.Source[0].SourceToken.Type, "http://www.onvif.org/ver10/schema/Profile");
    row = jobRowTexts(job, "Idle");
    EXPECT_EQ(row[2], QStringLiteral("Idle"));
    EXPECT_EQ(row[5], QStringLiteral("Profile_1"));
    EXPECT_EQ(row[6], QStringLiteral("http://www.onvif.org/ver10/schema/Profile"));
}

// A token the parser cut inside a character goes back as the same bytes; its
// text form would grow and be cut again.
TEST_F(RecorderRows, TokensTravelAsTheirBytes)
{
    char field[100];
    memset(field, 'a', 97);
    field[97] = '\xc3'; // the lead byte of a two-byte character, its second byte cut off
    field[98] = '\xa9';
    field[99] = '\0';
    field[98] = '\0';
    const QByteArray bytes = tokenBytes(field);
    EXPECT_EQ(bytes.size(), 98);
    char back[100];
    ASSERT_TRUE(copyTokenBytes(back, bytes));
    EXPECT_EQ(memcmp(back, field, 99), 0);
    // Through a cell text the same token would not fit its field again.
    EXPECT_GT(QString::fromUtf8(bytes).toUtf8().size(), 99);

    const QByteArray tooLong(100, 'x');
    EXPECT_FALSE(copyTokenBytes(back, tooLong));
    EXPECT_EQ(back[0], '\0');
}

TEST_F(RecorderRows, ControlCharactersAreEscaped)
{
    EXPECT_EQ(escapeControls(QStringLiteral("a\tb\nc\x01\\")), QStringLiteral("a\\tb\\nc\\x01\\\\"));
}

} // namespace
