/*
 * Checks OperatorJournal, which writes one line per event to a file in the given folder and to
 * standard error. Each line is stamped from the supplied clock with the date and the time to the
 * second. A journal built with false appends to the existing file. A folder that cannot be opened
 * still gets every line on standard error. A newline inside a text becomes a space, so one event
 * stays one line.
 */
#include "archive_builder.h"

#include "alarmdesk/core/day_calendar.h"
#include "alarmdesk/core/operator_journal.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using archive_test::readFile;
using archive_test::TempFolder;

namespace {

TEST(OperatorJournal, OneTimeStampedLinePerEventInFileAndStandardError)
{
    TempFolder dir;
    // 09:05:07 on March 5, 2012. The lambdas read now by reference, so advancing it changes later
    // stamps.
    double now = *encodeDate(2012, 3, 5) + (9 * 3600 + 5 * 60 + 7) * OneSecond;
    testing::internal::CaptureStderr();
    {
        OperatorJournal journal(dir.path(), [&now] { return now; });
        ASSERT_TRUE(journal.fileOpen());
        journal.loginAccepted(2);
        journal.loginRefused(records::cp1251::fromUtf8("Пользователь не найден"));
        journal.linkLost();
        // 61 seconds move the stamp to 09:06:08.
        now += 61 * OneSecond;
        journal.linkRestored();
        journal.startupComplete();
        journal.soundPlayed("sound/Склад.wav");
        // 6<<32|5 prints in decimal as 25769803781.
        journal.confirmationSent("Mes_PodTr", (int64_t{6} << 32) | 5, "10.0.0.6");
        journal.dayOpened("mes_20120305\nforged line");
    }
    const std::string expected = "2012-03-05 09:05:07 login accepted, operator level 2\n"
                                 "2012-03-05 09:05:07 login refused: Пользователь не найден\n"
                                 "2012-03-05 09:05:07 link lost\n"
                                 "2012-03-05 09:06:08 link restored\n"
                                 "2012-03-05 09:06:08 start-up complete\n"
                                 "2012-03-05 09:06:08 sound sound/Склад.wav\n"
                                 "2012-03-05 09:06:08 confirmation sent: Mes_PodTr number 25769803781 ip 10.0.0.6\n"
                                 "2012-03-05 09:06:08 day opened mes_20120305 forged line\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(readFile(dir.path() / OperatorJournal::FileName), expected);

    // A second run appends.
    OperatorJournal again(dir.path(), [&now] { return now; }, false);
    again.linkLost();
    EXPECT_EQ(readFile(dir.path() / OperatorJournal::FileName), expected + "2012-03-05 09:06:08 link lost\n");
}

TEST(OperatorJournal, UnwritableFolderStillReportsOnStandardError)
{
    testing::internal::CaptureStderr();
    // Clock value 0 prints as 1899-12-30 00:00:00.
    OperatorJournal journal("/nonexistent/folder/for/journal", [] { return 0.0; });
    EXPECT_FALSE(journal.fileOpen());
    journal.linkLost();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1899-12-30 00:00:00 link lost\n");
}

} // namespace
