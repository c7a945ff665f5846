#pragma once
// The tariff editor pages on the test meter, headless: a page of each family
// on a frame node of a test meter of that family (or another meter), its
// read and write run through the page's own workers; what its grids show,
// the user's clicks, typing, erasing and popup choices, and pictures of the page
// (with ULVET_RENDER_DIR set).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../e2e/E2e_support.h"
#include "../frames/Page_test_support.h"
#include "Frame_tarifs.h"
#include "Meter_sim.h"
#include "Meter_tree.h"
#include "Page_factory.h"
#include "Qt_test_app.h"
#include "Tariff_test_support.h"
#include "Tariff_view.h"

namespace tariff_page_test {

namespace TK = TariffKind;
using page_test::WaitFor;

inline int32_t FrameType(TFamily f) { return FamilyFrameType(f); }
inline TGridId DayGrid(TFamily f) { return f == TFamily::Ulvet ? TGridId::Workdays : TGridId::Days; }

inline TTariffPageParts& PartsOf(TBaseFrame* page) {
    if (auto* p = dynamic_cast<TTarifsTibenFrame*>(page)) return p->Parts;
    if (auto* p = dynamic_cast<TTarifsUlvetFrame*>(page)) return p->Parts;
    return dynamic_cast<TTarifsMorvaskFrame&>(*page).Parts;
}

inline std::unique_ptr<TFamilyFrame> MakeEditor(TFamily family, int scale = 100) {
    ClearPageMakers();
    RegisterTariffPages();
    const TPageMaker maker = NodePageMaker(FrameType(family));
    return std::unique_ptr<TFamilyFrame>(dynamic_cast<TFamilyFrame*>(maker(nullptr, scale)));
}

// What a grid shows in a cell (row 0: the caption row).
inline std::string Shown(TTariffGridView* g, int col, int row) {
    if (row == 0) return g->model()->headerData(col, Qt::Horizontal).toString().toStdString();
    return g->model()->index(row - 1, col).data().toString().toStdString();
}

// The cells of a shown row from column firstCol on, joined by "|".
inline std::string ShownRow(TTariffGridView* g, int row, int firstCol = 1) {
    std::string s;
    for (int c = firstCol; c < g->model()->columnCount(); ++c) s += (c > firstCol ? "|" : "") + Shown(g, c, row);
    return s;
}

inline QPoint CellCentre(TTariffGridView* g, int col, int row) {
    return g->visualRect(g->model()->index(row - 1, col)).center();
}

inline void Click(TTariffGridView* g, int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    g->scrollTo(g->model()->index(row - 1, col));
    QTest::mouseClick(g->viewport(), button, Qt::NoModifier, CellCentre(g, col, row));
}

// The user selects a cell, types and presses Enter.
inline void Type(TTariffGridView* g, int col, int row, const QString& text) {
    Click(g, col, row);
    ASSERT_FALSE(text.isEmpty());
    QTest::keyClick(g, text.at(0).toLatin1());
    QWidget* editor = g->Delegate()->OpenEditor();
    ASSERT_NE(editor, nullptr) << "no editor opened";
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor closes with the next turn of the event loop.
    ASSERT_TRUE(WaitFor([&] { return g->Delegate()->OpenEditor() == nullptr; }, 5000));
}

// The user selects a cell, opens its editor with Enter, deletes the text
// and presses Enter.
inline void Erase(TTariffGridView* g, int col, int row) {
    Click(g, col, row);
    QTest::keyClick(g, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(g->Delegate()->OpenEditor());
    ASSERT_NE(editor, nullptr) << "no editor opened";
    ASSERT_FALSE(editor->text().isEmpty());
    QTest::keyClick(editor, Qt::Key_Backspace);
    ASSERT_TRUE(editor->text().isEmpty());
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return g->Delegate()->OpenEditor() == nullptr; }, 5000));
}

// A right press on a cell; the popup's item with this caption is chosen
// (none: the menu is closed without a choice). The captions offered.
inline std::vector<std::string> Choose(TTariffView& v, TTariffGridView* g, int col, int row,
                                       const std::string& caption) {
    std::vector<std::string> offered;
    v.PopupExec = [&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            offered.push_back(a->isSeparator() ? "-" : a->text().toStdString());
            if (!a->isSeparator() && a->text().toStdString() == caption) chosen = a;
        }
        return chosen;
    };
    Click(g, col, row, Qt::RightButton);
    return offered;
}

inline void Activate(QComboBox* box, int item) {
    box->setCurrentIndex(item);
    emit box->activated(item);
}

template <class Page>
TFamily FamilyOfPage();
template <>
inline TFamily FamilyOfPage<TTarifsTibenFrame>() { return TFamily::Tiben; }
template <>
inline TFamily FamilyOfPage<TTarifsUlvetFrame>() { return TFamily::Ulvet; }
template <>
inline TFamily FamilyOfPage<TTarifsMorvaskFrame>() { return TFamily::Morvask; }

inline meter_sim::MeterFamily MeterFamilyOf(TFamily f) {
    switch (f) {
    case TFamily::Tiben: return meter_sim::MeterFamily::Tiben;
    case TFamily::Ulvet: return meter_sim::MeterFamily::Ulvet;
    case TFamily::Morvask: return meter_sim::MeterFamily::Morvask;
    }
    return meter_sim::MeterFamily::Generic;
}

// A test meter of a family (frozen clock); more special days when asked.
inline meter_sim::MeterConfig FamilyMeter(meter_sim::MeterFamily family, uint32_t specialDays = 0) {
    meter_sim::MeterConfig config = e2e::FrozenMeter();
    meter_sim::UseFamily(config, family);
    config.specialDays = specialDays;
    return config;
}

// A tariff editor on a frame node of a test meter (by default one of the
// page's family, through the management client 1; the object list read),
// its window active.
template <class Page>
struct TariffPageOnMeter {
    const TFamily family = FamilyOfPage<Page>();
    bool app = (TestApp(), true);
    e2e::TcpSession s;
    page_test::TestPageHost host;
    TMeterTree tree;
    TFrameElement* frame = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* node = nullptr;
    std::unique_ptr<Page> page;

    explicit TariffPageOnMeter(meter_sim::MeterConfig config = FamilyMeter(MeterFamilyOf(FamilyOfPage<Page>())),
                               bool management = true)
        : s(std::move(config)) {
        if (management) s.UseManagement();
        e2e::ReadObjectList(s);
        frame = s.profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = FamilyGroup(family);
        frame->Type = FrameType(family);
        frame->Flags = kFrameEnabled;
        meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &s.profile);
        node = AddNode(tree, meter, static_cast<int16_t>(frame->Type), {}, 0, TNodeElement(frame), &s.profile);
        page = std::make_unique<Page>(nullptr, 100);
        host.receiver.page = page.get();
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(QSize(family == TFamily::Ulvet ? 1040 : 900, 620));
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    ~TariffPageOnMeter() { page.reset(); }

    TValueListModel& Model() { return page->ValueList->Model(); }
    // Runs Read or Write of the page and waits for its end message.
    bool Run(int (TUserFrame::*operation)()) {
        const int ends = host.receiver.ends;
        if (((*page).*operation)() != 0) return false;
        return WaitFor([&] { return host.receiver.ends == ends + 1; });
    }
    TTariffPageParts& Parts() { return PartsOf(page.get()); }
    TTariffEditor& Editor() { return Parts().Editor; }
    TTariffView& View() { return *Parts().View; }
    TTariffGridView* Grid(TGridId id) { return View().GridView(id); }

    TParamElement& Row(uint8_t kind) {
        for (auto& p : frame->Params)
            if (p->Kind == kind) return *p;
        throw std::runtime_error("no row");
    }
    // The value a schedule row's object holds.
    TDLMSDataType& Value(uint8_t kind) {
        TParamElement& row = Row(kind);
        TDLMSDataType* value = AttributeAs<TDLMSDataType>(row.Object->GetAttributeValue(row.Index));
        if (value == nullptr) throw std::runtime_error("no value");
        return *value;
    }
    TParamElement& ClassRow(int index) {
        for (auto& p : frame->Params)
            if (p->ClassId == 20 && p->Index == index) return *p;
        throw std::runtime_error("no row");
    }
    // Space on the row's cell in the value list: the write mark.
    void Mark(TParamElement& row) {
        TValueRow* shown = page->FindRow(row.GridRow);
        ASSERT_NE(shown, nullptr) << row.Title;
        page->ValueList->setFocus();
        page->ValueList->FocusCell(shown, row.GridColumn);
        QTest::keyClick(page->ValueList, Qt::Key_Space);
        ASSERT_TRUE(row.Flags & kParamWriteMarked) << row.Title;
    }
    // The user's marks: the write check, the activation date (Tiben) or
    // activate now (Ulvet, Morvask).
    void MarkWrite() {
        Mark(Row(TK::WriteCheck));
        if (family == TFamily::Tiben) {
            ClassRow(10).Object->SetAttributeText("01.05.2024 00:00", 10, 250);
            Mark(ClassRow(10));
        } else {
            Mark(ClassRow(-1));
        }
    }
    // An attribute as the meter holds it (calendar or special days).
    std::string Stored(const e2e::Ln& ln, int index) {
        const uint16_t classId = ln == e2e::kSpecialDays ? 11 : 20;
        return tariff_test::Hex(s.meter.AttributeValue(classId, ln, static_cast<uint8_t>(index)));
    }
    std::string Encoded(TParamElement& row) {
        TBytes bytes;
        row.Object->EncodeAttribute(bytes, row.Index);
        return tariff_test::Hex(bytes);
    }
    // What the next SETs answer: the nth reply refused.
    void RefuseSet(unsigned nth) {
        uint8_t id = s.Dlms().InvokeId;
        for (unsigned k = 0; k < nth; ++k) id = static_cast<uint8_t>(((id + 1) & 0x0F) | 0x80);
        s.meter.faults().ReplaceReply({0xC5, 0x01, id, 0x03}, nth, 0xC1);
    }
    void Render(const std::string& name) {
        if (const char* out = std::getenv("ULVET_RENDER_DIR"))
            page->grab().save(QString::fromUtf8(out) + "/" + QString::fromStdString(name) + ".png");
    }
};

// The same on a meter of this configuration, through the management client
// (1) or the public one (16).
template <class Body>
void WithPageOn(TFamily family, const meter_sim::MeterConfig& config, bool management, Body&& body) {
    switch (family) {
    case TFamily::Tiben: {
        TariffPageOnMeter<TTarifsTibenFrame> f(config, management);
        body(f);
        return;
    }
    case TFamily::Ulvet: {
        TariffPageOnMeter<TTarifsUlvetFrame> f(config, management);
        body(f);
        return;
    }
    case TFamily::Morvask: {
        TariffPageOnMeter<TTarifsMorvaskFrame> f(config, management);
        body(f);
        return;
    }
    }
}

// Runs body with a page of the family on a test meter of the family,
// through the management client.
template <class Body>
void WithPage(TFamily family, Body&& body) {
    WithPageOn(family, FamilyMeter(MeterFamilyOf(family)), true, body);
}

}  // namespace tariff_page_test
