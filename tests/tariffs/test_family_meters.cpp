// Each family's tariff page read from a test meter, grid by grid against the
// meter's own bytes: the calendar and special days the meter holds are
// decoded with the test meter's A-XDR code (not the client's) and placed in
// rows by the family's rules, and every row of every grid, each day profile
// and both schedules, must show exactly that. On a meter of the page's family
// through the management client everything is shown and nothing fails;
// through the public client the page has no schedule rows and says why; on
// a meter of no family the grids show what the family can place, and a
// meter-type object the meter does not have is a refused read that says so.
// In the main window a page follows the meter's settings: the client
// changed in the meter settings dialog from the public one to the
// management one and back, the page reads the schedule or says why not.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "Dlg_connection.h"
#include "Dlms_class_registry.h"
#include "Main.h"
#include "Meter_pages.h"
#include "Meter_sim.h"
#include "Number_edit.h"
#include "Sim_axdr.h"
#include "Tariff_page_on_meter.h"
#include "TestHost.h"

namespace {

namespace TK = TariffKind;
using namespace tariff_page_test;
using meter_sim::Value;

const e2e::Ln kSerialNumber{0, 0, 96, 1, 0, 255};

Value Held(meter_sim::Meter& meter, uint16_t classId, const e2e::Ln& ln, uint8_t attribute) {
    const meter_sim::Bytes bytes = meter.AttributeValue(classId, ln, attribute);
    meter_sim::Reader reader(bytes);
    return meter_sim::Decode(reader);
}

std::string Chars(const Value& v) { return std::string(v.bytes.begin(), v.bytes.end()); }

// A decimal number, -1 for anything else.
int Number(const std::string& text) {
    if (text.empty() || text.size() > 6) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return std::stoi(text);
}

std::string Two(int n) { return n == 0xFF ? "xx" : (n < 10 ? "0" : "") + std::to_string(n); }

// The rows 1 .. n of a grid as the family shows the meter's records, from
// column 1 on ("start|week", seven days, "time|tariff") or, for the special
// days, from column 0.
struct Expected {
    std::string name;
    std::vector<std::string> seasons, weeks, holidays;
    std::map<TGridId, std::vector<std::vector<std::string>>> days;  // per day grid, per selector item
};

void Place(std::vector<std::string>& rows, size_t row, const std::string& text, const std::string& free) {
    while (rows.size() < row) rows.push_back(free);
    rows[row - 1] = text;
}

std::string Tariff(TFamily family, int64_t selector) {
    switch (family) {
    case TFamily::Tiben: return "T" + std::to_string(selector);
    case TFamily::Morvask: return "T" + std::to_string(selector + 1);
    case TFamily::Ulvet: {
        std::string letters;
        for (int bit = 0; bit < 8; ++bit)
            if (selector & (1 << bit)) letters += static_cast<char>('A' + bit);
        return letters;
    }
    }
    return {};
}

// The view (active or passive) of the meter's calendar as the family shows it.
Expected FromMeter(meter_sim::Meter& meter, TFamily family, bool passive) {
    const e2e::Ln calendar = e2e::kCalendar;
    const uint8_t base = passive ? 6 : 2;
    const Value name = Held(meter, 20, calendar, base);
    const Value seasons = Held(meter, 20, calendar, base + 1);
    const Value weeks = Held(meter, 20, calendar, base + 2);
    const Value days = Held(meter, 20, calendar, base + 3);
    const Value special = Held(meter, 11, e2e::kSpecialDays, 2);
    const bool ulvet = family == TFamily::Ulvet;

    Expected x;
    x.name = Chars(name);
    if (family != TFamily::Tiben) x.name = x.name.substr(0, x.name.find('\0'));

    const std::string freeSeason = "--.--|---";
    x.seasons.assign(12, freeSeason);
    for (size_t i = 0; i < seasons.items.size(); ++i) {
        const Value& s = seasons.items[i];
        const std::string seasonName = Chars(s.items[0]), weekName = Chars(s.items[2]);
        size_t row = i + 1;
        std::string week;
        if (family == TFamily::Tiben) {
            const int n = Number(seasonName), w = Number(weekName);
            if (n < 0 || w < 0) continue;
            row = static_cast<size_t>(n) + 1;
            week = "W" + std::to_string(w + 1);
        } else if (ulvet) {
            if (seasonName.size() != 3 || seasonName[0] != 'S' || weekName.size() != 3 || weekName[0] != 'W') continue;
            const int w = Number(weekName.substr(1));
            if (w < 0) continue;
            week = w == 0 ? "" : "W" + std::to_string(w);
        } else {
            size_t k = 0;
            while (k < weeks.items.size() && Chars(weeks.items[k].items[0]) != weekName) ++k;
            if (k == weeks.items.size()) continue;
            week = "W" + std::to_string(k + 1);
        }
        const meter_sim::Bytes& start = s.items[1].bytes;
        Place(x.seasons, row, Two(start[3]) + "." + Two(start[2]) + "|" + week, freeSeason);
    }

    const std::string freeWeek = "---|---|---|---|---|---|---";
    x.weeks.assign(12, freeWeek);
    for (size_t i = 0; i < weeks.items.size(); ++i) {
        const Value& w = weeks.items[i];
        size_t row = i + 1;
        if (family == TFamily::Tiben) {
            const int n = Number(Chars(w.items[0]));
            if (n < 0) continue;
            row = static_cast<size_t>(n) + 1;
        }
        std::string text;
        for (size_t d = 1; d <= 7; ++d) text += (d > 1 ? "|D" : "D") + std::to_string(w.items[d].num + 1);
        Place(x.weeks, row, text, freeWeek);
    }

    const std::vector<TGridId> grids =
        ulvet ? std::vector<TGridId>{TGridId::Workdays, TGridId::Weekdays} : std::vector<TGridId>{TGridId::Days};
    for (TGridId grid : grids) {
        const int items = ulvet ? 12 : 24;
        for (int item = 0; item < items; ++item) {
            const int64_t id = ulvet ? 2 * item + (grid == TGridId::Weekdays ? 1 : 0) : item;
            std::vector<std::string> rows(24, "--:--|---");
            for (const Value& profile : days.items) {
                if (profile.items[0].num != id) continue;
                size_t row = 1;
                for (const Value& action : profile.items[1].items) {
                    const meter_sim::Bytes& t = action.items[0].bytes;
                    Place(rows, row++, Two(t[0]) + ":" + Two(t[1]) + "|" + Tariff(family, action.items[2].num),
                          "--:--|---");
                }
                break;
            }
            x.days[grid].push_back(rows);
        }
    }

    const std::string freeHoliday = "|--.--.----|---";
    x.holidays.assign(24, freeHoliday);
    for (const Value& e : special.items) {
        const size_t row = static_cast<size_t>(e.items[0].num) + 1;
        const meter_sim::Bytes& date = e.items[1].bytes;
        const int year = date[0] << 8 | date[1];
        const int64_t id = e.items[2].num;
        Place(x.holidays, row,
              std::to_string(row) + "|" + Two(date[3]) + "." + Two(date[2]) + "." +
                  (year == 0xFFFF ? "xxxx" : std::to_string(year)) + "|" +
                  (ulvet && id > 23 ? "D ?" : "D" + std::to_string(id + 1)),
              freeHoliday);
    }
    return x;
}

// Every grid placeholder: what a page without schedule rows shows.
Expected Empty(TFamily family) {
    Expected x;
    x.seasons.assign(12, "--.--|---");
    x.weeks.assign(12, "---|---|---|---|---|---|---");
    x.holidays.assign(24, "|--.--.----|---");
    const bool ulvet = family == TFamily::Ulvet;
    for (TGridId grid : ulvet ? std::vector<TGridId>{TGridId::Workdays, TGridId::Weekdays}
                              : std::vector<TGridId>{TGridId::Days})
        x.days[grid].assign(ulvet ? 12 : 24, std::vector<std::string>(24, "--:--|---"));
    return x;
}

template <class Fixture>
void ExpectRows(Fixture& f, TGridId id, const std::vector<std::string>& rows, int firstCol, const std::string& what) {
    TTariffGridView* g = f.Grid(id);
    ASSERT_EQ(g->model()->rowCount(), static_cast<int>(rows.size())) << what;
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(ShownRow(g, static_cast<int>(r) + 1, firstCol), rows[r]) << what << " row " << r + 1;
}

// The shown view, grid by grid and day profile by day profile.
template <class Fixture>
void ExpectView(Fixture& f, const Expected& x, const std::string& view) {
    TTariffView& v = f.View();
    EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), x.name) << view;
    ExpectRows(f, TGridId::Seasons, x.seasons, 1, view + " seasons");
    ExpectRows(f, TGridId::Weeks, x.weeks, 1, view + " weeks");
    ExpectRows(f, TGridId::Holidays, x.holidays, 0, view + " holidays");
    for (const auto& [grid, items] : x.days) {
        QComboBox* combo = v.DayComboOf(grid);
        ASSERT_EQ(combo->count(), static_cast<int>(items.size()));
        for (size_t item = 0; item < items.size(); ++item) {
            Activate(combo, static_cast<int>(item));
            ExpectRows(f, grid, items[item], 1, view + " " + combo->itemText(static_cast<int>(item)).toStdString());
        }
        Activate(combo, 0);
    }
}

// The value-list text of a shown row.
template <class Fixture>
std::string Cell(Fixture& f, const TParamElement& row) {
    TValueRow* shown = f.page->FindRow(row.GridRow);
    return shown ? f.Model().CellText(*shown, 1) : std::string("(not shown)");
}

template <class Fixture>
std::vector<std::string> RedLines(Fixture& f) {
    std::vector<std::string> red;
    for (const TestHost::Line& line : f.s.host.Lines())
        if (line.colour == clError) red.push_back(line.text);
    return red;
}

struct Case {
    TFamily family;
    bool familyMeter;  // a meter of the page's family, or one of no family
    bool management;   // client 1, or the public client 16
};

std::string CaseName(const Case& c) {
    return std::string(FamilyGroup(c.family)) + (c.familyMeter ? "Meter" : "OnGenericMeter") +
           (c.management ? "Management" : "Public");
}

class FamilyMeterPage : public ::testing::TestWithParam<Case> {};

TEST_P(FamilyMeterPage, ShowsWhatTheMeterHolds) {
    const Case c = GetParam();
    const meter_sim::MeterConfig config =
        FamilyMeter(c.familyMeter ? MeterFamilyOf(c.family) : meter_sim::MeterFamily::Generic);
    WithPageOn(c.family, config, c.management, [&](auto& f) {
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        meter_sim::Meter& meter = f.s.meter;
        TTariffEditor& e = f.Editor();
        const bool schedule = c.management;  // clients 1 and 2 take the schedule rows

        // The identification rows.
        const std::string serial = Chars(Held(meter, 1, kSerialNumber, 2));
        TParamElement& type = *f.frame->Params[0];
        TParamElement& number = *f.frame->Params[1];
        EXPECT_EQ(Cell(f, number), serial);
        EXPECT_EQ(number.ErrorText, "");
        std::vector<std::string> red = RedLines(f);
        if (c.family == TFamily::Morvask) {
            // The meter type is the serial number, shown as the model when it is one.
            EXPECT_EQ(Cell(f, type), c.familyMeter ? "Morvask1" : serial);
            EXPECT_EQ(type.ErrorText, "");
        } else if (c.familyMeter) {
            const e2e::Ln typeLn{0, 0, 96, 1, static_cast<uint8_t>(c.family == TFamily::Tiben ? 11 : 3), 255};
            EXPECT_EQ(Cell(f, type), Chars(Held(meter, 1, typeLn, 2)));
            EXPECT_EQ(Cell(f, type), c.family == TFamily::Tiben ? "TIBEN-3F-100" : "ULVET-3F-100");
            EXPECT_EQ(type.ErrorText, "");
        } else {
            // No such object: the refused read says so in the row and in red in the log.
            EXPECT_NE(type.ErrorText, "");
            const std::string line = "-ERROR- Meter type: " + type.ErrorText;
            EXPECT_NE(std::find(red.begin(), red.end(), line), red.end()) << line;
            red.erase(std::remove(red.begin(), red.end(), line), red.end());
            THitInfo hit{f.page->FindRow(type.GridRow), 1, false};
            EXPECT_EQ(f.page->GetCellStatusHint(hit), type.ErrorText + " ");
        }

        if (schedule) {
            for (auto& row : f.frame->Params)
                if (TK::IsSchedule(row->Kind)) {
                    EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
                }
            EXPECT_EQ(red, std::vector<std::string>{});
            for (TGridId id : e.GridIds()) EXPECT_EQ(e.GridError(id), "") << int(id);
            ExpectView(f, FromMeter(meter, c.family, false), "active");
            f.Render("tariffs_" + CaseName(c) + "_active");
            Activate(f.View().ScheduleType, 1);
            ExpectView(f, FromMeter(meter, c.family, true), "passive");
            f.Render("tariffs_" + CaseName(c) + "_passive");
        } else {
            // No schedule rows for this client: the grids keep their
            // placeholders and say why, in the caption, its hint and the log.
            const std::string note = "The tariff schedule is read with client address 1 or 2 only";
            EXPECT_EQ(e.BoundRow(TK::PassiveSeasons), nullptr);
            EXPECT_EQ(red, std::vector<std::string>{note});
            for (TGridId id : e.GridIds()) {
                EXPECT_EQ(e.CellStyle(id, 1, 0, false, false).Background, TGridBackground::Error) << int(id);
                EXPECT_EQ(e.GridHint(id, 1, 0, true), note) << int(id);
            }
            ExpectView(f, Empty(c.family), "active");
            f.Render("tariffs_" + CaseName(c));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FamilyMeterPage,
    ::testing::Values(Case{TFamily::Tiben, true, true}, Case{TFamily::Ulvet, true, true},
                      Case{TFamily::Morvask, true, true}, Case{TFamily::Tiben, true, false},
                      Case{TFamily::Ulvet, true, false}, Case{TFamily::Morvask, true, false},
                      Case{TFamily::Tiben, false, true}, Case{TFamily::Ulvet, false, true},
                      Case{TFamily::Morvask, false, true}, Case{TFamily::Ulvet, false, false}),
    [](const auto& info) { return CaseName(info.param); });

// A few places written out, so that the rules above cannot agree with the
// page by sharing a mistake.
TEST(FamilyMeterPage, ByHand) {
    WithPage(TFamily::Tiben, [](auto& f) {
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 2), "01.04|W2");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Weeks), 2), "D3|D3|D3|D3|D3|D2|D2");
        Activate(f.View().DayComboOf(TGridId::Days), 2);
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Days), 3), "22:00|T4");
    });
    WithPage(TFamily::Ulvet, [](auto& f) {
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 3), "01.10|W1");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Weeks), 2), "D3|D3|D3|D3|D3|D4|D4");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Workdays), 2), "07:00|BD");
        Activate(f.View().DayComboOf(TGridId::Weekdays), 1);  // D4: day id 3
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Weekdays), 1), "00:00|BE");
        Activate(f.View().ScheduleType, 1);
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 2), "01.09|");
    });
    WithPage(TFamily::Morvask, [](auto& f) {
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        EXPECT_EQ(f.View().ScheduleNameEdit->text().toStdString(), "MV-2024 ");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 2), "01.04|W2");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Days), 2), "07:00|T2");
    });
}

// ---------------------------------------------------------------- the window

// What ExpectView asks of a page: its view and grids.
struct ShownTariffPage {
    TTariffPageParts& parts;
    TTariffView& View() { return *parts.View; }
    TTariffGridView* Grid(TGridId id) { return parts.View->GridView(id); }
};

// The main window with one meter, a test meter of the family reached through
// the public client (16) without authentication, with a clock frame and the
// family's tariff frame after it.
struct TariffWindow {
    bool app = (TestApp(), true);
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    TFamily family;
    e2e::TcpSession session;
    std::unique_ptr<TMainForm> w;
    TProfileElement* profile = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* clock = nullptr;
    TMeterNode* node = nullptr;

    explicit TariffWindow(TFamily f) : family(f), session(FamilyMeter(MeterFamilyOf(f))) {
        RegisterInterfaceClasses();
        ClearPageMakers();
        RegisterMeterPages();
        RegisterUserFramePages();
        RegisterTariffPages();
        w = std::make_unique<TMainForm>();
        w->resize(1280, 800);
        w->show();
        TMainController& c = w->Controller();
        profile = c.Profiles().Add(std::make_unique<TProfileElement>());
        static_cast<TProfileSettings&>(*profile) = session.profile;
        EXPECT_EQ(profile->ClientAddress, 16);
        EXPECT_EQ(profile->Authentication, 0);
        profile->ProfileName = std::string(FamilyGroup(f)) + " meter";
        TFrameElement* clockFrame = profile->Frames.Add(std::make_unique<TFrameElement>());
        clockFrame->Title = "Clock";
        clockFrame->Type = kFrameDateTime;
        clockFrame->Flags = kFrameEnabled;
        TFrameElement* frame = profile->Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = FamilyGroup(f);
        frame->Type = FrameType(f);
        frame->Flags = kFrameEnabled;
        meter = AddNode(c.Tree(), nullptr, kNodeMeter, {}, 0, {}, profile);
        clock = AddNode(c.Tree(), meter, kFrameDateTime, {}, 0, TNodeElement(clockFrame), profile);
        node = AddNode(c.Tree(), meter, static_cast<int16_t>(frame->Type), {}, 0, TNodeElement(frame), profile);
        w->MeterTree->expandAll();
    }
    ~TariffWindow() {
        w->Controller().ReleaseAllClients();
        w.reset();
        ClearPageMakers();
    }

    TMainController& C() { return w->Controller(); }
    bool WaitReady() { return WaitFor([&] { return !w->StopAction->isEnabled(); }); }
    // The tariff page, on show for its focused node.
    TFamilyFrame* Show() {
        C().FocusNode(node);
        auto* page = dynamic_cast<TFamilyFrame*>(node->Data.Page);
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(w->ShownPage, page);
        return page;
    }
    TTariffPageParts& Parts() { return PartsOf(node->Data.Page); }
    TTariffEditor& Editor() { return Parts().Editor; }
    // Read on the focused tariff node, as the tool bar's Read does.
    ::testing::AssertionResult Read() {
        Show();
        if (!w->ReadParamAction->isEnabled()) return ::testing::AssertionFailure() << "Read is disabled";
        w->ReadParamAction->trigger();
        if (!WaitReady()) return ::testing::AssertionFailure() << "the read did not end";
        return ::testing::AssertionSuccess();
    }
    // The meter settings dialog, filled as the user fills it: the client
    // address, the authentication (0 none, 1 low) and its password; OK.
    // The meter is disconnected first with the Connect button, as the
    // settings are not changed under an open connection.
    void ChangeClient(uint16_t client, int authentication, const std::string& password) {
        C().FocusNode(node);
        if (profile->DLMS && profile->DLMS->IsAlive() >= 0) {
            ASSERT_TRUE(WaitFor([&] { return w->ConnectAction->isEnabled() && w->ConnectAction->isChecked(); }));
            w->ConnectAction->trigger();
            ASSERT_TRUE(WaitReady());
        }
        ASSERT_TRUE(WaitFor([&] { return w->EditMeterAction->isEnabled(); }));
        bool answered = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TConnectionDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer.stop();
            dialog->Number(TNumberField::ClientAddress)->setText(QString::number(client));
            dialog->cbAuthentication->setCurrentIndex(authentication);
            emit dialog->cbAuthentication->activated(authentication);
            dialog->PasswordEdit->setText(QString::fromStdString(password));
            dialog->accept();
            answered = true;
        });
        timer.start();
        w->EditMeterAction->trigger();
        ASSERT_TRUE(answered);
        ASSERT_EQ(profile->ClientAddress, client);
        ASSERT_EQ(profile->Authentication, authentication);
    }
    size_t Count(const std::string& text) {
        const std::string log = C().LogCopyAllText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // The window as the user sees it, the hint window included.
    void Render(const std::string& name) {
        QTest::qWait(50);
        QPixmap shot = w->grab();
        if (w->HintWindow && w->HintWindow->isVisible()) {
            QPainter painter(&shot);
            painter.drawPixmap(w->mapFromGlobal(w->HintWindow->pos()), w->HintWindow->grab());
        }
        if (const char* dir = std::getenv("ULVET_RENDER_DIR"))
            shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
};

const std::string kNotRead = "The tariff schedule is read with client address 1 or 2 only";

// The page refuses, with the reason, while the meter uses the public client.
void ExpectRefused(TariffWindow& win, const std::string& what) {
    TTariffEditor& e = win.Editor();
    EXPECT_EQ(e.BoundRow(TK::PassiveSeasons), nullptr) << what;
    for (TGridId id : e.GridIds()) {
        EXPECT_EQ(e.CellStyle(id, 1, 0, false, false).Background, TGridBackground::Error) << what << int(id);
        EXPECT_EQ(e.GridHint(id, 1, 0, true), kNotRead) << what << int(id);
    }
    ShownTariffPage shown{win.Parts()};
    ExpectView(shown, Empty(win.family), what);
}

// A tariff page made while the meter used the public client follows the
// meter settings dialog: changed to the management client with its
// password, the page reads the schedule (in a read of the frames from the
// clock frame on, and on show), and changed back, it refuses again.
class TariffWindowClient : public ::testing::TestWithParam<TFamily> {};

TEST_P(TariffWindowClient, ThePageFollowsTheMetersClient) {
    TariffWindow win(GetParam());
    const TFamily family = win.family;
    // The public client: refused, with the reason.
    ASSERT_TRUE(win.Read());
    EXPECT_EQ(win.Count(kNotRead), 1u);
    ExpectRefused(win, "client 16");
    win.Render(std::string("tariffs_window_") + FamilyGroup(family) + "_public");

    // The management client: the clock frame read with Shift, so that the
    // walk goes on to the tariff frame, whose page is not shown on the way.
    win.ChangeClient(1, 1, "12345678");
    win.C().FocusNode(win.clock);
    auto* button = qobject_cast<QToolButton*>(win.w->ToolPanel->widgetForAction(win.w->ReadBtn));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(win.w->ReadBtn->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_TRUE(win.WaitReady());
    TTariffEditor& e = win.Editor();
    EXPECT_NE(e.BoundRow(TK::PassiveSeasons), nullptr);
    EXPECT_EQ(win.Count(kNotRead), 1u) << "no new refusal";
    for (auto& row : win.node->Data.FrameElement()->Params)
        if (TK::IsSchedule(row->Kind)) {
            EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
        }
    for (TGridId id : e.GridIds()) EXPECT_EQ(e.GridError(id), "") << int(id);
    // Shown: every grid filled as the meter holds it.
    win.Show();
    ShownTariffPage shown{win.Parts()};
    ExpectView(shown, FromMeter(win.session.meter, family, false), "active");
    Activate(shown.View().ScheduleType, 1);
    ExpectView(shown, FromMeter(win.session.meter, family, true), "passive");
    Activate(shown.View().ScheduleType, 0);
    win.Render(std::string("tariffs_window_") + FamilyGroup(family) + "_management");

    // In the passive schedule a bad entry is refused with its hint, and an
    // emptied row shortens the list.
    Activate(shown.View().ScheduleType, 1);
    TTariffGridView* holidays = shown.Grid(TGridId::Holidays);
    QCursor::setPos(holidays->viewport()->mapToGlobal(CellCentre(holidays, 1, 2)));
    QTest::qWait(50);  // the move reaches the grid (it hides the hint) before the entry
    const std::string row2 = ShownRow(holidays, 2, 0);
    Type(holidays, 1, 2, "31.4");
    EXPECT_EQ(ShownRow(holidays, 2, 0), row2);
    ASSERT_NE(win.w->HintWindow, nullptr);
    EXPECT_EQ(win.w->HintWindow->text().toStdString(), "31.4: The month has no such day");
    win.Render(std::string("tariffs_window_") + FamilyGroup(family) + "_refused_entry");
    Erase(shown.Grid(TGridId::Seasons), 1, 2);
    EXPECT_EQ(ShownRow(shown.Grid(TGridId::Seasons), 2), "--.--|---");
    EXPECT_EQ(ShownRow(shown.Grid(TGridId::Seasons), 3), "--.--|---");
    win.Render(std::string("tariffs_window_") + FamilyGroup(family) + "_emptied");
    Activate(shown.View().ScheduleType, 0);

    // Back to the public client: on show the page has the public client's
    // rows and no schedule, and its read is refused again.
    win.ChangeClient(16, 0, "");
    TFamilyFrame* page = win.Show();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->AccessMask, 1);
    EXPECT_EQ(page->ValueList->Model().TopLevelCount(), family == TFamily::Tiben ? 4 : 5);
    EXPECT_EQ(e.BoundRow(TK::PassiveSeasons), nullptr);
    // What the management client read is gone with its rows.
    EXPECT_EQ(win.Parts().View->ScheduleNameEdit->text().toStdString(), "");
    for (TGridId id : e.GridIds()) EXPECT_EQ(e.GridError(id), "") << int(id);
    ExpectView(shown, Empty(family), "client 16 before the read");
    ASSERT_TRUE(win.Read());
    EXPECT_EQ(win.Count(kNotRead), 2u);
    ExpectRefused(win, "client 16 again");
}

INSTANTIATE_TEST_SUITE_P(Families, TariffWindowClient,
                         ::testing::Values(TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask),
                         [](const auto& info) { return std::string(FamilyGroup(info.param)); });

}  // namespace
