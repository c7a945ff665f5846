// The about box: its texts from the build and the language, the
// placeholders without version information, the JPEG picture, the web page
// opened by a click on the address or the picture, the scale, and a picture
// of the box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "About_dialog.h"
#include "About_texts.h"
#include "Dialog_test_util.h"
#include "Gui_version.h"
#include "Qt_test_app.h"
#include "Version.h"

TEST(AboutTexts, FromTheBuild) {
    const TProgramVersionInfo info = ProgramVersionInfo();
    EXPECT_EQ(info.FileVersion, ULVET_VERSION_STRING);
    EXPECT_EQ(info.FileDescription, "Workbench for DLMS/COSEM electricity meters");
    // The date of the build as "Apr 28 2026".
    EXPECT_TRUE(QRegularExpression("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? 20[0-9][0-9]$")
                    .match(QString::fromStdString(info.BuildDate))
                    .hasMatch())
        << info.BuildDate;

    const TAboutTexts t = AboutTexts({"Workbench", "1.2.3", "Apr 28 2026"});
    EXPECT_EQ(t.Caption, "About");
    EXPECT_EQ(t.OkText, "OK");
    EXPECT_EQ(t.ProductName, "Workbench");
    EXPECT_EQ(t.Version, "Version 1.2.3  (build on Apr 28 2026)");
    EXPECT_EQ(t.Url.rfind("https://", 0), 0u);
    EXPECT_FALSE(t.Notice.empty());
}

TEST(AboutTexts, WithoutVersionInformationThePlaceholdersStayButTheCaptionIsTranslated) {
    ScopedCatalogue catalogue("", R"(<MainForm><AboutMenuCaption text="Über"/></MainForm>
        <Common><BtnOKText text="Gut"/><VersionText text="Fassung"/></Common>)");
    const TAboutTexts none = AboutTexts({});
    EXPECT_EQ(none.Caption, "Über");
    EXPECT_EQ(none.OkText, "Gut");
    EXPECT_EQ(none.ProductName, kProductNamePlaceholder);
    EXPECT_EQ(none.Version, kVersionPlaceholder);
    EXPECT_EQ(AboutTexts({"x", "2.0", "May 1 2026"}).Version, "Fassung 2.0  (build on May 1 2026)");
}

TEST(AboutDialog, ShowsTheBuildAndOpensTheWebPage) {
    TestApp();
    TAboutDialog dlg(nullptr, 100);
    std::vector<QUrl> opened;
    dlg.OpenUrl = [&](const QUrl& url) { opened.push_back(url); };
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "About");
    EXPECT_EQ(dlg.EnterBtn->text(), "OK");
    EXPECT_EQ(dlg.ProductName->text(), GuiDescription());
    EXPECT_EQ(dlg.Version->text(),
              QString("Version %1  (build on %2)").arg(GuiVersionString(), GuiBuildDate()));
    EXPECT_EQ(dlg.UrlLabel->text(), kMakerUrl);
    // Meter and file texts are never read as rich text here.
    for (QLabel* l : {dlg.ProductName, dlg.Version, dlg.Notice, dlg.UrlLabel})
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    // The picture came through the JPEG plugin, stretched into its box.
    ASSERT_FALSE(dlg.ProgramIcon->pixmap().isNull());
    EXPECT_EQ(dlg.ProgramIcon->pixmap().size(), QSize(392, 151));

    QTest::mouseClick(dlg.UrlLabel, Qt::LeftButton);
    QTest::mouseClick(dlg.ProgramIcon, Qt::LeftButton);
    QTest::mouseClick(dlg.Version, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(kMakerUrl));
    EXPECT_EQ(opened[1].scheme(), "https");
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(AboutDialog, ScaleSixtyIsFiveThirdsLarger) {
    TestApp();
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    QSize sizes[2];
    int i = 0;
    for (int scale : {100, 60}) {
        TAboutDialog dlg(nullptr, scale);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        sizes[i++] = dlg.size();
        EXPECT_TRUE(dlg.grab().save(dir + QString("/about_%1.png").arg(scale)));
        // Nothing is cut: every label fits its text.
        for (QLabel* l : {dlg.ProductName, dlg.Version, dlg.Notice, dlg.UrlLabel})
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
        if (scale == 60) {
            // 392 x 151 stretched proportionally into 653 x 251.
            EXPECT_EQ(dlg.ProgramIcon->pixmap().height(), 251);
            EXPECT_NEAR(dlg.ProgramIcon->pixmap().width(), 652, 1);
        }
    }
    EXPECT_NEAR(sizes[1].width(), sizes[0].width() * 5 / 3.0, 3);
    EXPECT_NEAR(sizes[1].height(), sizes[0].height() * 5 / 3.0, 8);
}
