// The main window's page area (see Main.h): the focused node's page, fast
// panel and caption; the pages made by the registered makers and shared
// between nodes; and what the window lends the pages: the file chooser and
// the hint window at the mouse cursor.

#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>

#include "Frame_base.h"
#include "Language.h"
#include "Main.h"
#include "Page_factory.h"
#include "Scale.h"
#include "Zcomport.h"

// ---------------------------------------------------------------- the focused node

void TMainForm::MeterTreeChange() {
    // A tree change raised while one is being handled is dropped; the guard is cleared on both
    // ways out.
    if (treeChanging_) return;
    treeChanging_ = true;
    try {
        TMeterNode* node = controller_->FocusedNode();
        controller_->Operations().ApplySelection();
        TProfileElement* profile = node ? node->Data.Profile : nullptr;
        // Folder nodes and nodes without a profile show the empty panel and no fast panels.
        if (!profile || node->Data.Kind == kNodeFolder) {
            PortFastPanel->hide();
            AddressFastPanel->hide();
            FastPanel->hide();
            ShownPage = nullptr;
            ShowEmptyPanel();
            treeChanging_ = false;
            return;
        }
        const uint8_t media = profile->CommunicationMedia;
        // Media 0 and 2 show both the port and the address, media 1 only the address, and any
        // other value neither, which hides the fast panel too.
        const bool port = media == 0 || media == 2;
        const bool address = port || media == 1;
        PortFastPanel->setVisible(port);
        AddressFastPanel->setVisible(address);
        FastPanel->setVisible(port || address);
        {
            // The blockers keep the combo and spin box from reporting the profile's values back as
            // user edits while they are filled.
            const QSignalBlocker blockPort(cbComName);
            const QSignalBlocker blockAddress(ServerAddressEdit);
            if (port) {
                // The port list is enumerated once, on first need; a profile port not in it is
                // shown as edit text.
                if (cbComName->count() == 0) {
                    std::vector<std::string> ports;
                    EnumComPorts(ports);
                    for (const auto& p : ports) cbComName->addItem(QString::fromStdString(p));
                }
                const QString current = QString::fromStdString(profile->ComPort);
                const int i = cbComName->findText(current);
                if (i >= 0)
                    cbComName->setCurrentIndex(i);
                else
                    cbComName->setEditText(current);
            }
            ServerAddressEdit->setValue(profile->ServerPhysicalAddress);
        }
        // Example: profile "A" with device ID "7" gives the caption base, then " - A // 7".
        QString caption = CaptionBase() + " - " + QString::fromStdString(profile->ProfileName);
        if (!profile->DeviceID.empty()) caption += " // " + QString::fromStdString(profile->DeviceID);
        setWindowTitle(caption);

        // The node's page, made on first need.
        TBaseFrame* before = ShownPage;
        // The previous page is hidden only when a different page is shown; a page shared between
        // nodes stays visible and is pointed at the new node.
        if (!node->Data.Page) AssignPage(node);
        TBaseFrame* page = node->Data.Page;
        if (!page) {
            ShownPage = nullptr;
            ShowEmptyPanel();
        } else {
            page->SetNode(node);
            ShownPage = page;
            ShowPageWidget(page);
            page->UpdateView(node);
        }
        if (before && before != ShownPage) before->hide();
    } catch (const std::exception&) {
    }
    treeChanging_ = false;
}


// ---------------------------------------------------------------- pages

TBaseFrame* TMainForm::MakePage(int key, bool object) {
    const TPageMaker maker = object ? ObjectPageMaker(key) : NodePageMaker(key);
    if (!maker) return nullptr;
    // Each page made is kept in pages_ for the deletion notices and added to the stack hidden
    // until it is shown.
    TBaseFrame* page = maker(FrameStack, Scale());
    if (!page) return nullptr;
    pages_.push_back(page);
    FrameStack->addWidget(page);
    page->hide();
    return page;
}

void TMainForm::AssignPage(TMeterNode* node) {
    if (!node || node->IsRoot()) return;
    TMeterNodeData& d = node->Data;
    // Meter and object-list nodes share one page per kind, made on first need and pointed at the
    // node; attribute and method nodes use their object's page; other frame kinds get a page per
    // node.
    const auto shared = [&](TBaseFrame*& page, int kind) {
        if (!page) page = MakePage(kind, false);
        if (!page) return;
        page->SetNode(node);
        d.Page = page;
    };
    switch (d.Kind) {
    case kNodeMeter:
        shared(MeterProfilePage, kNodeMeter);
        return;
    case kNodeObjectList:
        shared(ObjectListPage, kNodeObjectList);
        return;
    case kNodeObject:
        AssignObjectPage(node);
        return;
    case kNodeAttribute:
    case kNodeMethod: {
        TMeterNode* object = ::FindObjectNode(node);
        if (!object) return;
        d.Page = object->Data.Page ? object->Data.Page : AssignObjectPage(object);
        return;
    }
    default:
        if (!IsFrameKind(d.Kind)) return;
        if (TBaseFrame* page = MakePage(d.Kind, false)) {
            d.Page = page;
            page->SetNode(node);
        }
    }
}

TBaseFrame* TMainForm::AssignObjectPage(TMeterNode* objectNode) {
    if (!objectNode) return nullptr;
    TDLMSObjectElement* element = objectNode->Data.ObjectElement();
    if (!element) return nullptr;
    const int classId = element->GetClassId();
    // A class without a page of its own shares the page of every other class.
    const int key = HasOwnObjectPage(classId) ? classId : -1;
    TBaseFrame*& page = ObjectPages[key];
    if (!page) page = MakePage(key, true);
    objectNode->Data.Page = page;
    return page;
}

TBaseFrame* TMainForm::ActiveFrame() const { return dynamic_cast<TBaseFrame*>(controller_->Operations().ActiveFrame()); }

void TMainForm::OnNodesDeleting(TMeterNode* subtree, bool children) {
    // Every page made forgets the nodes; a shown page left with no node gives way to the empty
    // panel.
    for (TBaseFrame* page : pages_) page->ForgetNodes(subtree, children);
    if (ShownPage && !ShownPage->Node) {
        ShownPage = nullptr;
        ShowEmptyPanel();
    }
}

void TMainForm::ShowPageWidget(QWidget* page) {
    if (!page) {
        ShowEmptyPanel();
        return;
    }
    // A page not yet in the stack is added first.
    if (FrameStack->indexOf(page) < 0) FrameStack->addWidget(page);
    FrameStack->setCurrentWidget(page);
    page->show();
}

void TMainForm::ShowEmptyPanel() { FrameStack->setCurrentWidget(EmptyPanel); }

QWidget* TMainForm::ShownPageWidget() const {
    QWidget* w = FrameStack->currentWidget();
    // Null while the empty panel is shown.
    return w == EmptyPanel ? nullptr : w;
}

// ---------------------------------------------------------------- what the pages borrow

std::string TMainForm::ChooseFile(int kind, const std::string& title) {
    // The dialog opens in the program folder; only LoadCfg needs an existing file, and a cancelled
    // dialog gives an empty string.
    const auto k = static_cast<TFileKind>(kind);
    QFileDialog dialog(this, QString::fromStdString(title), QString::fromStdString(controller_->ProgramFolderPath()));
    switch (k) {
    case TFileKind::Txt:
        dialog.setNameFilter("*.TXT (*.txt)");
        dialog.setDefaultSuffix("txt");
        break;
    case TFileKind::Xls:
        dialog.setNameFilter("*.XLSX (*.xlsx)");
        dialog.setDefaultSuffix("xlsx");
        break;
    case TFileKind::SaveCfg:
    case TFileKind::LoadCfg:
        dialog.setNameFilter("*.CFG (*.cfg)");
        dialog.setDefaultSuffix("cfg");
        break;
    }
    if (k == TFileKind::LoadCfg) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

void TMainForm::ShowHintText(const std::string& text) {
    // Hint lines end with a carriage return: each one a line of the window.
    QString lines = QString::fromStdString(text);
    // Example: "a\r\nb\r" becomes "a\nb\n" and then "a\nb"; text of line ends only hides the hint.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
    if (lines.isEmpty()) {
        HideHintText();
        return;
    }
    // The window is made once and reused until hidden; the timer restarts for each text shown.
    HintTimer->stop();
    if (!HintWindow) {
        HintWindow = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        HintWindow->setObjectName("HintWindow");
        HintWindow->setTextFormat(Qt::PlainText);
        HintWindow->setMargin(2);
        HintWindow->setFrameShape(QFrame::Box);
        HintWindow->setPalette(QToolTip::palette());
        HintWindow->setAutoFillBackground(true);
    }
    QFont f = HintWindow->font();
    f.setPointSize(HintFontPoints(Scale()));
    HintWindow->setFont(f);
    HintWindow->setText(lines);
    HintWindow->adjustSize();
    // Below the cursor's hot spot by half a cursor's height.
    HintWindow->move(QCursor::pos() + QPoint(0, 16));
    HintWindow->show();
    HintTimer->start();
}

void TMainForm::HideHintText() {
    if (!HintWindow) return;
    if (HintTimer) HintTimer->stop();
    HintWindow->hide();
    // The hidden window is deleted after pending events and the pointer cleared, so the next hint
    // makes a new one.
    HintWindow->deleteLater();
    HintWindow = nullptr;
}
