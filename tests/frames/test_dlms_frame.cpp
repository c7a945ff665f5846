// The object page's rows, texts, looks, hints, edit rules and report,
// without a meter; and the class pages' headers.

#include <gtest/gtest.h>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlms_frame_logic.h"
#include "Frame_test_support.h"

using namespace frame_test;

namespace {

// Each fixture entry is looked up by one of these six-byte names, so a name here must match the
// one passed to AddEntry in the constructor.
const Ln kRegisterLn{1, 0, 1, 8, 0, 255};
const Ln kPortLn{0, 0, 20, 0, 0, 255};
const Ln kAssociationLn{0, 0, 40, 0, 0, 255};
const Ln kDisconnectLn{0, 0, 96, 3, 10, 255};

// Builds a profile with four entries and an empty page, and creates no objects, so an entry holds
// no object until Read is called; tests use that to check hints and edits before and after a read.
struct PageFixture {
    PageFixture() {
        // Classes are registered only when class 3 is missing, so a second fixture in the same
        // process does not register them again.
        if (!IsDLMSClassRegistered(3)) RegisterInterfaceClasses();
        AddEntry(profile, 3, kRegisterLn, {1, 3, 1}, {1}, -3, 30);       // value rw, scaler_unit r, reset x
        AddEntry(profile, 19, kPortLn, {1, 1, 1, 1, 1, 3, 3, 3, 3});    // passwords 7-9 rw
        AddEntry(profile, 15, kAssociationLn, {1, 1, 1});
        // The disconnect entry has two methods; its first is the one ConfirmationQuestion asks
        // about in the operations test, and its second gets no question.
        AddEntry(profile, 70, kDisconnectLn, {1, 1, 1, 3}, {1, 1});
    }
    // Kind and number pick an attribute or method node of the entry; the defaults give the object
    // node itself.
    TObjectNodeRef Node(const Ln& ln, int16_t kind = kObjectNodeKind, int32_t number = 0) {
        return TObjectNodeRef{kind, &profile, profile.ObjectList.FindObjectElement(ln.data(), 0), number};
    }
    // Dereferences without a check, so the name must be one added in the constructor.
    TDLMSObjectElement& Entry(const Ln& ln) { return *profile.ObjectList.FindObjectElement(ln.data(), 0); }
    // The entry's object, as a read leaves it.
    TDLMSObject& Read(const Ln& ln) {
        // The object is made only once, from the entry's class id and with the entry's logical
        // name, so repeated calls return the same object the page sees.
        TDLMSObjectElement& e = Entry(ln);
        if (!e.GetObject()) {
            e.SetObject(CreateDLMSObject(static_cast<int16_t>(e.GetClassId())));
            e.GetObject()->SetLogicalName(e.GetLogicalName());
        }
        return *e.GetObject();
    }
    // Collects each row's first cell in order, so a whole layout can be compared in one
    // expectation.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : page.Rows()) names.push_back(r.Name);
        return names;
    }

    TProfileElement profile;
    TDLMSFrameLogic page;
};

}  // namespace

TEST(ObjectPageRows, ARegisterHasItsRowsInOrder) {
    PageFixture f;
    // SetNode reports true when it rebuilds the rows.
    EXPECT_TRUE(f.page.SetNode(f.Node(kRegisterLn)));
    // The layout is three header rows, a blank, the attributes group, one row per attribute
    // labelled "number name [access]", a blank, the methods group, its methods and a closing
    // blank; with three attributes the methods group lands at 4 + 3 + 2 = 9.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"description", "class_id", "version", "", "Attributes:",
                                                   "1 logical_name [r-]", "2 value [rw]", "3 scaler_unit [r-]", "",
                                                   "Methods:", "1 reset [x]", ""}));
    EXPECT_EQ(f.page.DescriptionRow(), 0);
    EXPECT_EQ(f.page.AttributesRow(), 4);
    EXPECT_EQ(f.page.MethodsRow(), 9);
    // Row 1 is the class row, shown as the class id followed by its name.
    EXPECT_EQ(f.page.CellText(1, 1), "3 - Register");
    EXPECT_EQ(f.page.CellText(f.page.AttributeRow(1), 1), "1-0:1.8.0*255");
    EXPECT_EQ(f.page.CellText(f.page.AttributeRow(2), 1), " ") << "never read";
    // A row past the end and a column past the value column get fixed placeholder texts rather
    // than failing.
    EXPECT_EQ(f.page.CellText(99, 1), "?VLO?");
    EXPECT_EQ(f.page.CellText(0, 2), "???");
    // The page may build an object to show the rows, but it does not leave it on the entry.
    EXPECT_EQ(f.Entry(kRegisterLn).GetObject(), nullptr) << "the object made for showing is gone";

    // Looks: bold group names, bars by access, the description's bar.
    EXPECT_TRUE(f.page.CellLook(f.page.AttributesRow(), 0, false).Look.Bold);
    // The bar follows the access shown in the label: rw gives Writable, r- gives None and a
    // method's x gives Executable.
    EXPECT_EQ(f.page.CellLook(f.page.AttributeRow(2), 1, false).Bar, TDLMSBar::Writable);
    EXPECT_EQ(f.page.CellLook(f.page.AttributeRow(3), 1, false).Bar, TDLMSBar::None);
    EXPECT_EQ(f.page.CellLook(f.page.MethodRow(1), 1, false).Bar, TDLMSBar::Executable);
    EXPECT_EQ(f.page.CellLook(0, 1, false).Bar, TDLMSBar::Description);
    EXPECT_EQ(f.page.CellLook(f.page.AttributeRow(2), 1, true).Look.Background, TCellBackground::Focused);

    // Hints.
    EXPECT_EQ(f.page.CellInfoHint(f.page.AttributeRow(2), 1), "") << "no object yet";
    f.Read(kRegisterLn);
    EXPECT_EQ(f.page.CellInfoHint(f.page.AttributeRow(3), 1), " TYPE: 2 (STRUCTURE) ");
    EXPECT_EQ(f.page.CellStatusHint(f.page.AttributeRow(2), 1), "No errors ");
    EXPECT_EQ(f.page.CellStatusHint(f.page.AttributeRow(2), 0), "");
    // Giving kNoReadMark as both value and status turns the status hint into the not-available
    // text.
    f.page.ShowAttribute(&f.Entry(kRegisterLn), 2, kNoReadMark, kNoReadMark);
    EXPECT_EQ(f.page.CellStatusHint(f.page.AttributeRow(2), 1), "Reading is not available ");
    // An empty value with a status text counts as an error, so the focused cell takes the error
    // background.
    f.page.ShowAttribute(&f.Entry(kRegisterLn), 2, "", "Access error");
    EXPECT_EQ(f.page.CellLook(f.page.AttributeRow(2), 1, true).Look.Background, TCellBackground::ErrorFocused);
    EXPECT_EQ(TDLMSFrameLogic::HeaderInfoHint(1), "Value");
    EXPECT_EQ(TDLMSFrameLogic::HeaderInfoHint(2), "");
}

TEST(ObjectPageRows, SelectingWithinTheObjectKeepsTheRowsAndMovesTheFocus) {
    PageFixture f;
    f.page.SetNode(f.Node(kRegisterLn));
    // The status put on attribute 2 is later used to prove the rows were not rebuilt.
    f.page.ShowAttribute(&f.Entry(kRegisterLn), 2, "", "failed");
    const TObjectNodeRef method = f.Node(kRegisterLn, kMethodNodeKind, 1);
    // A node of the object already shown returns false, so the rows stay as they are.
    EXPECT_FALSE(f.page.SetNode(method));
    EXPECT_EQ(f.page.Rows()[static_cast<size_t>(f.page.AttributeRow(2))].Status, "failed") << "rows kept";
    // FocusRow gives the row to move to, or -1 when the given current row is already that row.
    EXPECT_EQ(f.page.FocusRow(method, 0), f.page.MethodRow(1));
    EXPECT_EQ(f.page.FocusRow(method, f.page.MethodRow(1)), -1) << "already focused";
    // The object node moves the focus to row 0 from an attribute row.
    EXPECT_EQ(f.page.FocusRow(f.Node(kRegisterLn), f.page.AttributeRow(2)), 0);
    EXPECT_EQ(f.page.FocusRow(f.Node(kRegisterLn), 1), -1);
    // The second argument forces a rebuild even for the object already shown.
    EXPECT_TRUE(f.page.SetNode(f.Node(kRegisterLn), true)) << "a tree rebuild rebuilds";
    EXPECT_TRUE(f.page.SetNode(f.Node(kPortLn)));
    // The port entry was added without a method list, so it has no methods group row.
    EXPECT_EQ(f.page.MethodsRow(), -1) << "no methods: no group row";
}

TEST(ObjectPageEdit, EditorsWorkOnCopiesAndCommitOnlyWritableChanges) {
    PageFixture f;
    TDLMSObject& o = f.Read(kRegisterLn);
    f.page.SetNode(f.Node(kRegisterLn));

    // The scaler_unit goes to the value editor as a structure of an INT8 and an ENUM.
    TDLMSEditRequest su = f.page.EditCell(f.page.AttributeRow(3), 1);
    ASSERT_EQ(su.Action, TDLMSEditRequest::ValueEditor);
    ASSERT_NE(su.Value, nullptr);
    EXPECT_EQ(su.Value->Format, fmtScalerUnit);
    ASSERT_EQ(su.Value->Items.size(), 2u);
    EXPECT_EQ(su.Value->Items[0].TypeTag, 15);
    EXPECT_EQ(su.Value->Items[1].TypeTag, 22);
    // Attribute 3 was added read-only, so its edit request is not writable.
    EXPECT_FALSE(su.Writable);
    su.Value->Items[1].Scalar = 33;
    // Mode 1 asks for a commit; on a read-only attribute it returns false and leaves the object
    // untouched.
    EXPECT_FALSE(f.page.ValueEdited(su, 1));
    EXPECT_NE(o.GetUnit(), 33) << "a read-only attribute takes no change";

    // A writable value: the editor's copy, committed on a confirmed edit.
    TDLMSEditRequest value = f.page.EditCell(f.page.AttributeRow(2), 1);
    ASSERT_EQ(value.Action, TDLMSEditRequest::ValueEditor);
    EXPECT_TRUE(value.Writable);
    ASSERT_NE(value.Value, nullptr);
    // Mode 0 opens the in-place editor, reports true and stores nothing yet.
    EXPECT_TRUE(f.page.ValueEdited(value, 0)) << "0: the in-place editor";
    *value.Value = TDLMSDataType::Unsigned(18, 1234);
    EXPECT_FALSE(o.IsAttributeValid(2)) << "nothing changes before the commit";
    TCommitResult outcome;
    // The outcome pointer receives the commit's result.
    f.page.ValueEdited(value, 1, &outcome);
    EXPECT_EQ(outcome, TCommitResult::Stored);
    // A commit marks the attribute valid, which a later write requires.
    EXPECT_TRUE(o.IsAttributeValid(2)) << "an edited value may be written";
    // After a commit the row is refreshed from the object's own text.
    EXPECT_EQ(f.page.Rows()[static_cast<size_t>(f.page.AttributeRow(2))].Value, o.GetAttributeText(2));

    // While a worker works on the object nothing is committed.
    f.page.BeginWork(&f.Entry(kRegisterLn));
    EXPECT_EQ(f.page.EditCell(f.page.AttributeRow(2), 1).Action, TDLMSEditRequest::NoEdit);
    EXPECT_EQ(f.page.CommitText(f.page.AttributeRow(2), 1, "5"), TCommitResult::Busy);
    *value.Value = TDLMSDataType::Unsigned(18, 99);
    f.page.ValueEdited(value, 1, &outcome);
    EXPECT_EQ(outcome, TCommitResult::Busy);
    // Clearing the mark lets the typed commits below store again.
    f.page.EndWork(&f.Entry(kRegisterLn));

    // Typed texts: the type kept, a text that does not parse changes nothing.
    EXPECT_EQ(f.page.CommitText(f.page.AttributeRow(2), 1, "77"), TCommitResult::Stored);
    EXPECT_EQ(o.GetAttributeText(2), "77");
    EXPECT_EQ(f.page.CommitText(f.page.AttributeRow(2), 1, "x7"), TCommitResult::Invalid);
    EXPECT_EQ(o.GetAttributeText(2), "77");
    // Only value cells of attribute rows take typed text; the class row and the name column are
    // Dropped.
    EXPECT_EQ(f.page.CommitText(1, 1, "5"), TCommitResult::Dropped) << "the class row";
    EXPECT_EQ(f.page.CommitText(f.page.AttributeRow(2), 0, "5"), TCommitResult::Dropped);
    // The description row is edited in place rather than through the value editor.
    EXPECT_EQ(f.page.EditCell(0, 1).Action, TDLMSEditRequest::InPlace) << "the description";
    EXPECT_EQ(f.page.EditCell(f.page.MethodRow(1), 1).Action, TDLMSEditRequest::NoEdit)
        << "reset sends a fixed zero: nothing to type";

    // The association's object list is never edited here.
    f.Read(kAssociationLn);
    f.page.SetNode(f.Node(kAssociationLn));
    EXPECT_EQ(f.page.EditCell(f.page.AttributeRow(2), 1).Action, TDLMSEditRequest::NoEdit);
    EXPECT_EQ(f.page.EditCell(f.page.AttributeRow(3), 1).Action, TDLMSEditRequest::ValueEditor);
}

TEST(ObjectPageReport, SecretsAreShownButNeverReported) {
    PageFixture f;
    TDLMSObject& o = f.Read(kPortLn);
    // The secret is stored as attribute 7 before the page is built, so its row already holds it.
    o.SetAttributeText("P1-40711", 7, 250);
    f.page.SetNode(f.Node(kPortLn));
    ASSERT_TRUE(IsSecretAttribute(19, 7));
    EXPECT_EQ(f.page.CellText(f.page.AttributeRow(7), 1), o.GetAttributeText(7)) << "shown on the page";
    // The header text is the report's heading; the table has two columns and one row per page row.
    const TPageTable table = f.page.ReportTable("Local port setup:");
    EXPECT_EQ(table.Columns, (std::vector<std::string>{"Parameter", "Value"}));
    ASSERT_EQ(table.Rows.size(), f.page.Rows().size());
    // No cell of any row may contain the secret's digits, not only the value cell of attribute 7.
    for (const auto& row : table.Rows)
        for (const auto& cell : row) EXPECT_EQ(cell.find("40711"), std::string::npos) << cell;
    // A read secret is replaced by kSecretMask in the report.
    EXPECT_EQ(table.Rows[static_cast<size_t>(f.page.AttributeRow(7))][1], kSecretMask);
    // Attribute 8 is secret as well, but it was never set, so it keeps the unread text rather than
    // the mask.
    EXPECT_EQ(table.Rows[static_cast<size_t>(f.page.AttributeRow(8))][1], " ") << "an unread secret shows as unread";
}

TEST(ObjectPageOperations, ResultsAndTheRemoteDisconnectQuestion) {
    PageFixture f;
    struct Case {
        int16_t kind;
        int32_t number;
        int read;
        int write;
    };
    // Object and attribute nodes give 0 for read and write; method 1 gives -1 for read and 0 for
    // write; method number 0 and the unknown kind 3 give -1 for both.
    for (const Case& c : {Case{kObjectNodeKind, 0, 0, 0}, Case{kAttributeNodeKind, 2, 0, 0},
                          Case{kMethodNodeKind, 1, -1, 0}, Case{kMethodNodeKind, 0, -1, -1}, Case{3, 0, -1, -1}}) {
        const TObjectNodeRef n = f.Node(kRegisterLn, c.kind, c.number);
        EXPECT_EQ(TDLMSFrameLogic::ReadResult(&n), c.read) << c.kind << "/" << c.number;
        EXPECT_EQ(TDLMSFrameLogic::WriteResult(&n), c.write) << c.kind << "/" << c.number;
    }
    // A null node gives -100 rather than -1.
    EXPECT_EQ(TDLMSFrameLogic::ReadResult(nullptr), -100);
    EXPECT_EQ(TDLMSFrameLogic::WriteResult(nullptr), -100);

    // Only the disconnect object's first method asks a question; its second method, its attributes
    // and other objects' methods give an empty text.
    EXPECT_NE(TDLMSFrameLogic::ConfirmationQuestion(f.Node(kDisconnectLn, kMethodNodeKind, 1)), "");
    EXPECT_EQ(TDLMSFrameLogic::ConfirmationQuestion(f.Node(kDisconnectLn, kMethodNodeKind, 2)), "") << "reconnect";
    EXPECT_EQ(TDLMSFrameLogic::ConfirmationQuestion(f.Node(kDisconnectLn, kAttributeNodeKind, 1)), "");
    EXPECT_EQ(TDLMSFrameLogic::ConfirmationQuestion(f.Node(kRegisterLn, kMethodNodeKind, 1)), "");
}

TEST(ClassPages, NineteenPagesWithTheirHeaders) {
    // The registry lists 19 class pages; a class without a page, such as 70, gets an empty header.
    EXPECT_EQ(ClassPages().size(), 19u);
    EXPECT_EQ(ClassPageHeader(8), "Clock:");
    EXPECT_EQ(ClassPageHeader(22), "Action shedule:");
    EXPECT_EQ(ClassPageHeader(70), "") << "the plain object page";
    // FindClassPage returns the record naming the page class and its read-thread class.
    EXPECT_STREQ(FindClassPage(64)->PageClass, "TSecuritySetupFrame");
    EXPECT_STREQ(FindClassPage(3)->ReadThread, "TRegisterFrameReadThread");
}
