// Methods as the object pages run them: parameters encoded by the interface
// class, executed with ACTION, and the effect read back through the class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "Dlmsactivitycalendar.h"
#include "E2e_support.h"

using namespace e2e;

TEST(E2eMethods, ClockAdjustAndShift) {
    PageSession s;
    TDLMSObject& clock = s.Object(kClock);
    // 10:20:30 to the nearest quarter of an hour, then to the nearest minute.
    EXPECT_EQ(s.Run(kClock, 1), "");
    EXPECT_EQ(s.Read(kClock, 2), "15.03.2024 Fr 10:15:00:00 [W]");
    clock.SetMethodParameterText("-95", 6);
    EXPECT_EQ(clock.GetMethodParameterText(6), "-95");
    // Two methods in one ACTION call: the shift, then the minute.
    const std::vector<Bytes> entries = Action(s.Dlms(), {MethodItem(clock, 6), MethodItem(clock, 3)});
    EXPECT_EQ(entries, (std::vector<Bytes>{{0x00}, {0x00}}));
    EXPECT_EQ(s.Read(kClock, 2), "15.03.2024 Fr 10:13:00:00 [W]");  // 10:13:25 to the nearest minute
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-15 10:13:00"));
    // A shift beyond the meter's range is refused and changes nothing.
    clock.SetMethodParameterText("1000", 6);
    EXPECT_EQ(s.Run(kClock, 6), "Access error: Other reason");
    // No preset time was given: the meter cannot adjust to it.
    EXPECT_EQ(s.Run(kClock, 4), "Access error: Other reason");
    EXPECT_EQ(s.Read(kClock, 2), "15.03.2024 Fr 10:13:00:00 [W]");
    // preset_adjusting_time is not built by the class: nothing is sent.
    TBytes parameters;
    EXPECT_EQ(ErrorOf([&] { clock.EncodeMethodParameters(parameters, 5); }), "Method Encode Error: DLMSClock");
}

// The passive calendar built from values, activated, and the active one read
// back: it now holds what was written as the passive one.
TEST(E2eMethods, ActivatePassiveCalendar) {
    PageSession s;
    TDLMSObject& calendar = s.Object(kCalendar);
    ASSERT_EQ(s.Read(kCalendar, 2), "ACTIVE");
    calendar.SetAttributeText("NEXT", 6, 250);
    auto* seasons = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(7));
    auto* weeks = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(8));
    auto* days = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(9));
    ASSERT_TRUE(seasons && weeks && days);
    seasons->Items = {TSeasonProfileStruct("ALL", "01.01.xxxx 00:00:00", "FLAT")};
    weeks->Items = {TWeekProfileStruct("FLAT", {4, 4, 4, 4, 4, 4, 4})};
    TDayProfileStruct day(4, TDayScheduleArray());
    day.GetDaySchedule() = {TDayProfileActionStruct("00:00:00", "<0,0,10,0,100,255>", 4),
                            TDayProfileActionStruct("12:00:00", "<0,0,10,0,100,255>", 3)};
    days->Items = {day};
    ASSERT_EQ(WriteAttributes(s.Dlms(), calendar, {6, 7, 8, 9}), std::vector<std::string>(4, ""));

    const std::vector<std::string> passive = s.Read(kCalendar, {6, 7, 8, 9});
    EXPECT_EQ(passive[1], "[{ALL, 01.01.xxxx xx 00:00:00, FLAT}]");
    EXPECT_EQ(s.Run(kCalendar, 1), "");
    EXPECT_EQ(s.Read(kCalendar, {2, 3, 4, 5}), passive);
    // The records' getters read the active tables as the tariff pages do.
    auto* active = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(5));
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->Items.size(), 1u);
    EXPECT_EQ(TDayProfileStruct::GetDayId(active->Items[0]).AsInt64(), 4);
    const std::vector<TDLMSDataType>& actions = TDayProfileStruct::GetDaySchedule(active->Items[0]);
    ASSERT_EQ(actions.size(), 2u);
    TDLMSDataType second = actions[1];
    EXPECT_EQ(TDayProfileActionStruct::GetStartTime(second).ToText(), "12:00:00");
    EXPECT_EQ(TDayProfileActionStruct::GetScriptSelector(second).AsInt64(), 3);
}

TEST(E2eMethods, DisconnectControlAndItsScripts) {
    PageSession s;
    EXPECT_EQ(s.Read(kDisconnect, {2, 3, 4}), (std::vector<std::string>{"true", "1 (Connected)", "2"}));
    EXPECT_EQ(s.Run(kDisconnect, 1), "");
    EXPECT_EQ(s.Read(kDisconnect, {2, 3}), (std::vector<std::string>{"false", "0 (Disconnected)"}));
    // Mode 2 reconnects at once.
    EXPECT_EQ(s.Run(kDisconnect, 2), "");
    EXPECT_EQ(s.Read(kDisconnect, {2, 3}), (std::vector<std::string>{"true", "1 (Connected)"}));

    // Through the disconnect script table: script 1 disconnects, script 2 reconnects.
    TDLMSObject& scripts = s.Object(kDisconnectScripts);
    scripts.SetMethodParameterText("1", 1);
    EXPECT_EQ(s.Run(kDisconnectScripts, 1), "");
    EXPECT_EQ(s.Read(kDisconnect, 3), "0 (Disconnected)");

    // Mode 1: a remote reconnection only readies the breaker for the customer.
    TDLMSObject& breaker = s.Object(kDisconnect);
    breaker.SetAttributeText("1", 4, 250);
    ASSERT_EQ(WriteAttributes(s.Dlms(), breaker, {4})[0], "");
    scripts.SetMethodParameterText("2", 1);
    EXPECT_EQ(s.Run(kDisconnectScripts, 1), "");
    EXPECT_EQ(s.Read(kDisconnect, {2, 3}), (std::vector<std::string>{"false", "2 (Ready for reconnection)"}));

    // Mode 0: the breaker is not in use.
    breaker.SetAttributeText("0", 4, 250);
    ASSERT_EQ(WriteAttributes(s.Dlms(), breaker, {4})[0], "");
    EXPECT_EQ(s.Run(kDisconnect, 1), "Access error: Temporary failure");
    // A script the table does not hold.
    scripts.SetMethodParameterText("9", 1);
    EXPECT_EQ(s.Run(kDisconnectScripts, 1), "Access error: Other reason");

    // The tariff scripts write the current tariff.
    TDLMSObject& tariffs = s.Object(kTariffScripts);
    tariffs.SetMethodParameterText("3", 1);
    EXPECT_EQ(s.Run(kTariffScripts, 1), "");
    EXPECT_EQ(s.Read(kCurrentTariff, 2), "3");
}

TEST(E2eMethods, ResetsCaptureAndRefusals) {
    PageSession s;
    // A register whose reset the meter allows, one whose reset it refuses.
    EXPECT_EQ(s.Read(kOperatingTime, 2), "3600");
    EXPECT_TRUE(Find(s.profile, kOperatingTime)->CanExecuteMethod(1));
    EXPECT_EQ(s.Run(kOperatingTime, 1), "");
    EXPECT_EQ(s.Read(kOperatingTime, 2), "0");
    EXPECT_FALSE(Find(s.profile, kActiveImport)->CanExecuteMethod(1));
    EXPECT_EQ(s.Run(kActiveImport, 1), "Access error: Read/Write denied");

    // The load profile: reset empties it, capture adds a row.
    const std::string rows = std::to_string(s.meter.config().profileRows);
    EXPECT_EQ(s.Read(kLoadProfile, 7), rows);
    EXPECT_EQ(s.Run(kLoadProfile, 1), "");
    EXPECT_EQ(s.Read(kLoadProfile, {2, 7}), (std::vector<std::string>{"[]", "0"}));
    EXPECT_EQ(s.Run(kLoadProfile, 2), "");
    EXPECT_EQ(s.Read(kLoadProfile, 7), "1");
    // Its reserved methods are never built.
    TBytes parameters;
    EXPECT_EQ(ErrorOf([&] { s.Object(kLoadProfile).EncodeMethodParameters(parameters, 3); }),
              "Method Encode Error: DLMSProfileGeneric");

    // export_certificate, which the meter would answer, is not built by the class.
    EXPECT_TRUE(Find(s.profile, kSecuritySetup)->CanExecuteMethod(7));
    EXPECT_EQ(ErrorOf([&] { s.Object(kSecuritySetup).EncodeMethodParameters(parameters, 7); }),
              "Method Encode Error: DLMSSecuritySetup");
    EXPECT_TRUE(parameters.empty());
}

// The public association may execute nothing; every method comes back as an
// error record and the meter is unchanged.
TEST(E2eMethods, ThePublicAssociationExecutesNothing) {
    PageSession s(false);
    EXPECT_FALSE(Find(s.profile, kClock)->CanExecuteMethod(1));
    EXPECT_EQ(s.Run(kClock, 1), "Access error: Read/Write denied");
    EXPECT_EQ(s.Run(kDisconnect, 1), "Access error: Read/Write denied");
    EXPECT_EQ(s.Read(kDisconnect, 3), "1 (Connected)");
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-15 10:20:30"));
}
