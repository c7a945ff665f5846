// The log: the time stamp, what a line does (status panel, row, colour),
// the bound on rows and the copied texts.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <cstdio>

#include "Host.h"
#include "Log_model.h"
#include "Qt_test_app.h"

// tm_mon counts from 0 and tm_year from 1900, so 2 and 124 give March 2024. Milliseconds are
// padded to three digits, so 42 becomes "042".
TEST(LogLine, TimeStampIsDayMonthYearAndMilliseconds) {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 124;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ(FormatLogTime(t, 42), "05-03-2024 09:07:03.042");
    t.tm_mday = 31;
    t.tm_mon = 11;
    t.tm_hour = 23;
    EXPECT_EQ(FormatLogTime(t, 999), "31-12-2024 23:07:03.999");
}

TEST(LogLine, IsStampedWhenItIsMadeInLocalTime) {
    // With TZ set to UTC, local time equals the sys_days value, so the stamp can be compared
    // exactly.
    setenv("TZ", "UTC", 1);
    tzset();
    using namespace std::chrono;
    const auto when = sys_days{year{2024} / 3 / 5} + hours{9} + minutes{7} + seconds{3} + milliseconds{42};
    const TReportMessage m = TReportMessage::Make("text", clError, 0, when);
    EXPECT_EQ(m.Time, "05-03-2024 09:07:03.042");
    EXPECT_EQ(m.Text, "text");
    EXPECT_EQ(m.Colour, clError);
    unsetenv("TZ");
    tzset();
}

// status and row say whether the line updates the status panel or adds a log row. statusText,
// rowColour and cell are the expected results.
TEST(LogLine, WhatEachColourAndKindDoes) {
    struct Case {
        std::string text;
        uint32_t colour;
        int kind;
        bool status;
        std::string statusText;
        bool row;
        int32_t rowColour;
        std::string cell;
    } cases[] = {
        {"Ready", clWarningPanel, 0, true, " Ready", true, static_cast<int32_t>(clWindow), "T  Ready"},
        {"Read cycle (2)", clWarningPanel, kLogKindStatusOnly, true, " Read cycle (2)", false, 0, ""},
        {"hidden", clError, kLogKindStatusOnly, false, "", false, 0, ""},
        {"", clWindow, 0, false, "", true, static_cast<int32_t>(clWindow), ""},
        {"-ERROR- Time-out", clError, 0, false, "", true, 255, "T  -ERROR- Time-out"},
        {"Interrupt", clBlack, 0, false, "", true, 0, "T  Interrupt"},
    };
    // A Cell is the time, two spaces, then the text, and the status text gets one leading space.
    // clWarningPanel feeds the panel and also adds a row unless the kind is kLogKindStatusOnly. A
    // status-only line of any other colour has no effect at all. An empty text still adds a row,
    // with an empty cell.
    for (const auto& c : cases) {
        TReportMessage m{c.text, "T", c.colour, c.kind};
        const TLogLineEffect e = ProcessReportMessage(m);
        EXPECT_EQ(e.Status, c.status) << c.text;
        EXPECT_EQ(e.StatusText, c.statusText) << c.text;
        EXPECT_EQ(e.Row, c.row) << c.text;
        // Colour and cell are only compared when a row is expected.
        if (c.row) {
            EXPECT_EQ(e.Colour, c.rowColour) << c.text;
            EXPECT_EQ(e.Cell, c.cell) << c.text;
        }
    }
    // The window colour is a system colour: a negative number in the colour column.
    EXPECT_LT(static_cast<int32_t>(clWindow), 0);
}

// The first, empty row is counted as a row. CopyAllText ends every row with CRLF, so that row
// alone gives "\r\n", and CopyText for an index past the end gives "".
TEST(LogRows, StartWithOneEmptyRowAndCopyWithLineEnds) {
    TLogRows rows;
    EXPECT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.CopyAllText(), "\r\n");
    rows.Append({255, "a"});
    rows.Append({0, "b"});
    EXPECT_EQ(rows.CopyText(1), "a");
    EXPECT_EQ(rows.CopyText(7), "");
    EXPECT_EQ(rows.CopyAllText(), "\r\na\r\nb\r\n");
    rows.Clear();
    EXPECT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.CopyAllText(), "\r\n");
}

TEST(LogRows, KeepTheNewestRowsWithinTheirMemoryAndMarkWhereRowsWent) {
    // Room for about ten rows of ten characters.
    TLogRows rows(10 * (kLogRowOverhead + 10));
    size_t dropped = 0;
    for (int i = 1; i <= 100; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "line %05d", i);
        // Append returns how many rows it dropped to make room, and the loop adds these up.
        dropped += rows.Append({0, text});
        ASSERT_LE(rows.Bytes(), rows.MaxBytes()) << i;
    }
    EXPECT_GT(dropped, 80u);
    EXPECT_EQ(rows.Dropped(), dropped);
    // One row is subtracted because row 0 holds the dropped-lines marker rather than a log line.
    EXPECT_EQ(rows.Count() - 1 + dropped, 100u);  // every line is kept or counted
    // The first row says, in red, how many went; the newest follow in order.
    EXPECT_EQ(rows.At(0).Colour, 255);
    EXPECT_EQ(rows.At(0).Text, "Earlier log lines dropped: " + std::to_string(dropped));
    EXPECT_EQ(rows.At(rows.Count() - 1).Text, "line 00100");
    EXPECT_EQ(rows.At(1).Text, "line " + std::string(5 - std::to_string(dropped + 1).size(), '0') +
                                   std::to_string(dropped + 1));
    EXPECT_EQ(rows.CopyAllText().rfind("Earlier log lines dropped: ", 0), 0u);
    rows.Clear();
    EXPECT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.Dropped(), 0u);
    EXPECT_EQ(rows.CopyAllText(), "\r\n");
}

TEST(LogRows, ALongTracedSessionKeepsItsStart) {
    // Far more rows than a row count bound would keep, far less memory than
    // the log may take: nothing goes.
    TLogRows rows;
    EXPECT_EQ(rows.MaxBytes(), kLogMaxBytes);
    const std::string frame = "HDLC -> " + std::string(120, 'A');
    // There are 200000 rows of 128 characters each, and all are expected to be kept with the
    // initial empty row still at index 0.
    for (int i = 0; i < 200000; ++i) rows.Append({static_cast<int32_t>(clWindow), frame});
    EXPECT_EQ(rows.Count(), 200001u);
    EXPECT_EQ(rows.Dropped(), 0u);
    EXPECT_EQ(rows.At(0).Text, "");
}

// \n, \r and \t are shown as backslash escapes. Other control bytes become \x with two uppercase
// hex digits. Non-ASCII UTF-8 text is left as it is.
TEST(LogLine, ControlCharactersAreShownEscapedOnOneLine) {
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Error XML file: /home/u/meters/a\nb.xml", "Error XML file: /home/u/meters/a\\nb.xml"},
        {"x\r\ny", "x\\r\\ny"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7) + "\x1b\x7f", "nul\\x00end\\x1B\\x7F"},
        {"plain ÄÖ text", "plain ÄÖ text"},
    };
    for (const auto& c : cases) {
        const TLogLineEffect row = ProcessReportMessage({c.text, "T", clError, 0});
        EXPECT_EQ(row.Cell, "T  " + c.shown);
        const TLogLineEffect status = ProcessReportMessage({c.text, "T", clWarningPanel, 0});
        EXPECT_EQ(status.StatusText, " " + c.shown);
        EXPECT_EQ(row.Cell.find('\n'), std::string::npos);
    }
}

TEST(LogModel, ShowsColourAndTextAndStaysConsistentAtTheBound) {
    TestApp();
    // There is room for about four 40-character rows. The shorter "line N" texts let a few more
    // fit before any rows drop.
    TLogModel model(4 * (kLogRowOverhead + 40));
    // In Fatal mode the tester checks the model's change signals and data on every change and
    // stops the test at the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 12; ++i) model.Append({255, "line " + std::to_string(i)});
    ASSERT_GE(model.rowCount(), 3);
    EXPECT_LE(model.Rows().Bytes(), model.Rows().MaxBytes());
    // Column 0 shows the colour number as text, column 1 gives it under ColourRole, and column 2
    // holds the text.
    EXPECT_EQ(model.columnCount(), 3);
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.index(last, 2).data().toString(), "line 11");
    EXPECT_EQ(model.index(last, 0).data().toString(), "255");
    EXPECT_EQ(model.index(last, 1).data(TLogModel::ColourRole).toInt(), 255);
    EXPECT_TRUE(model.index(0, 2).data().toString().startsWith("Earlier log lines dropped: "));
    model.Clear();
    // Like TLogRows, the model keeps one empty row after Clear.
    EXPECT_EQ(model.rowCount(), 1);
}
