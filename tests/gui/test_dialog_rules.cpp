// The rules of the small dialogs apart from their widgets.
#include <gtest/gtest.h>

#include "Dialog_rules.h"
#include "Dialogs.h"

// A question gets Yes and No with the question picture, whatever its caption. An information box
// gets one OK whose result Esc also gives, and it takes the error picture only for the exact
// caption "Error": kind 3 with "error" gets the information picture.
TEST(MessageDlgSetup, QuestionsHaveYesAndNoOtherKindsOneOk) {
    struct Case {
        int kind;
        const char* caption;
        int image;
        const char* yes;
        bool no;
        // yesResult is what the Yes or OK button returns; escape is what Esc returns.
        int yesResult, escape;
    } cases[] = {
        {kMsgQuestion, "Warning", kMsgImageQuestion, "Yes", true, kMrYes, kMrNo},
        {kMsgQuestion, "Error", kMsgImageQuestion, "Yes", true, kMrYes, kMrNo},
        {kMsgInformation, "Error", kMsgImageError, "OK", false, kMrOk, kMrOk},
        {kMsgInformation, "Warning", kMsgImageInformation, "OK", false, kMrOk, kMrOk},
        {3, "error", kMsgImageInformation, "OK", false, kMrOk, kMrOk},
    };
    for (const auto& c : cases) {
        const TMessageDlgSetup s = MessageDlgSetup(c.kind, c.caption);
        EXPECT_EQ(s.ImageIndex, c.image) << c.kind << c.caption;
        EXPECT_EQ(s.YesText, c.yes) << c.kind << c.caption;
        EXPECT_EQ(s.NoVisible, c.no) << c.kind << c.caption;
        if (c.no) {
            EXPECT_EQ(s.NoText, "No");
        }
        EXPECT_EQ(s.YesResult, c.yesResult) << c.kind << c.caption;
        EXPECT_EQ(s.EscapeResult, c.escape) << c.kind << c.caption;
    }
}

TEST(MessageDlgLayout, AShortMessageGetsTheNarrowestBoxALongOneGrows) {
    TMessageDlgGeometry g;
    g.LabelWidth = 40;
    g.LabelHeight = 15;
    LayoutMessageDlg(g, 100);
    // The label takes its width plus 5, and 45 + 32 + 50 = 127 is below 200, so the box keeps its
    // narrowest width.
    EXPECT_EQ(g.ClientWidth, 200);
    EXPECT_EQ(g.YesLeft, 60);  // one button, centred
    // Centred in the space right of the picture: (200 - 32 - 12 - 45) / 2 + 44.
    EXPECT_EQ(g.LabelLeft, 99);
    EXPECT_EQ(g.ClientHeight, 40 + 25 + 32);
    EXPECT_EQ(g.ButtonTop, 97 - 25 - 16);

    TMessageDlgGeometry wide;
    wide.LabelWidth = 400;
    wide.LabelHeight = 15;
    wide.NoVisible = true;
    LayoutMessageDlg(wide, 100);
    EXPECT_EQ(wide.ClientWidth, 405 + 32 + 50);
    // Two buttons with equal gaps.
    EXPECT_EQ(wide.YesLeft, (487 - 160) / 3);
    // With 80-wide buttons the gap is (487 - 160) / 3 = 109, so No starts at 109 + 80 + 109 = 298.
    EXPECT_EQ(wide.NoLeft, 2 * wide.YesLeft + 80);

    TMessageDlgGeometry scaled;
    scaled.LabelWidth = 10;
    LayoutMessageDlg(scaled, 60);
    // At scale 60 the narrowest width grows by 100 / 60 and the fraction is cut off: 200 * 100 /
    // 60 = 333.
    EXPECT_EQ(scaled.ClientWidth, 333);
}

// Only text that is empty or all whitespace is refused; spaces around other text do not matter.
// Accepting empty lets blank text through too.
TEST(InputOneString, BlankAnswersAreRefusedUnlessEmptyIsAccepted) {
    struct Case {
        const char* text;
        bool acceptEmpty, accepted;
    } cases[] = {{"Folder", false, true}, {"", false, false},  {"   ", false, false}, {"\t", false, false},
                 {" a ", false, true},    {"", true, true},    {"  ", true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(InputOneStringAccepts(c.text, c.acceptEmpty), c.accepted) << "'" << c.text << "' " << c.acceptEmpty;
}

TEST(InputOneString, ButtonsAreSpreadWithEqualGaps) {
    TInputOneStringGeometry g;
    g.FormWidth = 300;
    LayoutInputOneString(g, 100);
    // With 80-wide buttons and gaps of 46, Cancel starts at 46 + 80 + 46 = 172.
    EXPECT_EQ(g.OkLeft, 46);
    EXPECT_EQ(g.CancelLeft, 80 + 92);
    EXPECT_EQ(g.EditWidth, 279);
}
