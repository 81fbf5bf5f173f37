/*
 * Drives ArchiveDayControl over a DayArchive kept in a temporary folder, and checks which day file
 * it opens, the labels it shows and the callbacks it fires. A Desk wires the control's day-opened
 * and poll-due callbacks to counters. Each test calls start first, with a day value whose fraction
 * is the time of day, and then moves with dayBack, dayForward, pickDate or tickDayChange. Forward
 * moves and picked dates are bounded by the server's today, which is the local time minus the
 * clock offset carried in WorkstationTime. After a day opens, the day buttons stay off until
 * onPacketReceived.
 */
#include "archive_builder.h"

#include "alarmdesk/core/archive_day_control.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace archive_test;
using records::cp1251::fromUtf8;

namespace {

// Unwraps encodeDate's optional with no check, so only real calendar dates may be passed. Callers
// add the time of day as a fraction of a day.
double date(int y, int m, int d) { return *encodeDate(y, m, d); }

// Members are built in declaration order: the folder before the archive that uses its path, and
// the archive and texts before the control that refers to both.
struct Desk
{
    TempFolder tmp;
    client::TextTable texts;
    DayArchive archive{tmp.path()};
    ArchiveDayControl control{archive, texts};
    // These count how often the control reported an opened day and asked for a poll. The tests
    // compare differences, not absolute values.
    int opened = 0;
    int pollsDue = 0;
    Desk()
    {
        control.setOnDayOpened([this] { ++opened; });
        control.setMakePollDue([this] { ++pollsDue; });
    }
};

TEST(ArchiveDay, StartOpensTodayWithLabelWeekdayAndPickerLimit)
{
    Desk d;
    // 0.6 of a day past midnight is still March 5. The day file, the label and the picker all drop
    // the fraction.
    d.control.start(date(2012, 3, 5) + 0.6);
    EXPECT_EQ(d.archive.dayName(), "mes_20120305");
    EXPECT_EQ(d.control.dateLabel(), "05.03.2012");
    EXPECT_EQ(d.control.weekdayText(), fromUtf8("Понедельник"));
    EXPECT_EQ(d.control.pickerDate(), date(2012, 3, 5));
    EXPECT_EQ(d.control.pickerMaxDate(), date(2012, 3, 5));
    EXPECT_EQ(d.control.linkPanelText(), "0");
    EXPECT_EQ(d.opened, 1);
    // Starting opens the day without asking for a poll, unlike the later moves, which each add
    // one.
    EXPECT_EQ(d.pollsDue, 0);
    EXPECT_TRUE(d.control.dayButtonsEnabled());
}

TEST(ArchiveDay, BackForwardAndPicker)
{
    const double today = date(2012, 3, 5) + 0.5;
    struct Step
    {
        const char* what;
        int action; // 0 back, 1 forward, 2 pick
        double picked;
        // Days by which local time is ahead of the server. With 1.0, the server's today is March
        // 4.
        double clockOffset;
        const char* dayName;
        bool opened;
    };
    // Local now is `today`; the server's today is local now minus the clock offset.
    const Step steps[] = {
        {"forward on the server's today does nothing", 1, 0, 0, "mes_20120305", false},
        {"back", 0, 0, 0, "mes_20120304", true},
        {"back again", 0, 0, 0, "mes_20120303", true},
        {"forward", 1, 0, 0, "mes_20120304", true},
        {"forward to today", 1, 0, 0, "mes_20120305", true},
        {"and no further", 1, 0, 0, "mes_20120305", false},
        {"a future date opens today", 2, date(2013, 1, 1), 0, "mes_20120305", true},
        {"a past date", 2, date(2011, 12, 31) + 0.9, 0, "mes_20111231", true},
        {"the server is a day behind: tomorrow's local date is its future", 2, date(2012, 3, 5), 1.0,
         "mes_20120304", true},
        {"forward stops at the server's today", 1, 0, 1.0, "mes_20120304", false},
    };
    Desk d;
    d.control.start(today);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The counters are sampled before each step, so each row checks only its own effect.
        const int opened = d.opened, polls = d.pollsDue;
        // Re-enables the day buttons that the previous opened day turned off, so every step begins
        // with them enabled.
        d.control.onPacketReceived();
        const WorkstationTime now{today, s.clockOffset};
        if (s.action == 0)
            d.control.dayBack();
        else if (s.action == 1)
            d.control.dayForward(now);
        else
            d.control.pickDate(s.picked, now);
        EXPECT_EQ(d.archive.dayName(), s.dayName);
        EXPECT_EQ(d.opened - opened, s.opened ? 1 : 0);
        EXPECT_EQ(d.pollsDue - polls, s.opened ? 1 : 0);
        // A step that opened a day leaves the buttons off. A step that changed nothing leaves them
        // on from the packet above.
        EXPECT_EQ(d.control.dayButtonsEnabled(), !s.opened) << "disabled until the next packet";
        EXPECT_EQ(d.control.dateLabel(), formatShortDate(d.archive.day()));
        // The picker limit stays at March 5 even with a clock offset. The offset only bounds which
        // day dayForward and pickDate open.
        EXPECT_EQ(d.control.pickerMaxDate(), date(2012, 3, 5));
    }
}

TEST(ArchiveDay, MidnightSwitchesDayLabelWeekdayAndPickerLimit)
{
    Desk d;
    // Monday's events are on disk; the operator looks at Sunday when midnight comes.
    const DayParts monday = buildDay(2012, 3, 5, {TestEvent{}});
    // 0.99 of a day is just before Monday's midnight.
    d.control.start(date(2012, 3, 5) + 0.99);
    // Monday gets one event on disk, so the day opened at midnight can be seen to be a different,
    // empty file.
    ASSERT_TRUE(d.archive.applyChunk(chunkOfWhole("mes_20120305", monday)));
    d.control.dayBack();
    EXPECT_EQ(d.control.weekdayText(), fromUtf8("Воскресенье"));

    EXPECT_FALSE(d.control.tickDayChange(date(2012, 3, 5) + 0.999));
    EXPECT_EQ(d.archive.dayName(), "mes_20120304") << "no change within the day";

    const int polls = d.pollsDue;
    // One second past midnight of March 6 is a day change. The switch lands on the new today, not
    // on the day after the Sunday being viewed, and a later tick within March 6 returns false.
    EXPECT_TRUE(d.control.tickDayChange(date(2012, 3, 6) + 1.0 / 86400));
    EXPECT_EQ(d.archive.dayName(), "mes_20120306");
    EXPECT_EQ(d.control.dateLabel(), "06.03.2012");
    EXPECT_EQ(d.control.weekdayText(), fromUtf8("Вторник"));
    EXPECT_EQ(d.control.pickerMaxDate(), date(2012, 3, 6));
    EXPECT_TRUE(d.archive.part(Part_Index).empty()) << "the new day starts empty";
    // The archive request built for the new day carries zero in its third size.
    EXPECT_EQ(d.archive.archiveRequest()->sizes[2], 0);
    EXPECT_EQ(d.pollsDue, polls + 1);
    EXPECT_FALSE(d.control.tickDayChange(date(2012, 3, 6) + 0.5));
}

TEST(ArchiveDay, WeekdaysComeFromTheTextTable)
{
    Desk d;
    // The reloaded table supplies the Sunday and Saturday texts checked below.
    d.texts.reload(fromUtf8("res107=Вс\r\nres113=Сб\r\n"));
    d.control.start(date(2012, 3, 4)); // Sunday
    EXPECT_EQ(d.control.weekdayText(), fromUtf8("Вс"));
    d.control.dayBack();
    EXPECT_EQ(d.control.weekdayText(), fromUtf8("Сб"));
}

} // namespace
