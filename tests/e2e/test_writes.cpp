// Writing as the object and tariff pages do: values set from text or built
// from values through the record constructors, encoded by the interface
// class, written with SET, read back with GET and compared as texts; and the
// meter's own record of what arrived.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "E2e_support.h"

using namespace e2e;

// Every attribute the management association may read and write is read and
// written back unchanged, several per SET call as a page writes its marked
// rows; the meter takes each, and a new read gives the same text.
TEST(E2eWrites, EveryWritableAttributeTakesBackWhatWasRead) {
    PageSession s;
    int written = 0;
    for (const auto& e : s.profile.ObjectList) {
        std::vector<int> ids;
        for (const TAttributeAccessItem& a : e->GetAccessRight().Attributes)
            if (e->CanReadAttribute(a.AttributeId) && e->CanWriteAttribute(a.AttributeId)) ids.push_back(a.AttributeId);
        if (ids.empty()) continue;
        const std::string name = e->GetLogicalName().ToText();
        SCOPED_TRACE(name);
        TDLMSObject& object = ObjectOf(*e);
        for (const std::string& error : ReadAttributes(s.Dlms(), object, ids)) ASSERT_EQ(error, "");
        std::vector<std::string> before;
        for (int id : ids) before.push_back(object.GetAttributeText(id));
        const std::vector<std::string> results = WriteAttributes(s.Dlms(), object, ids);
        for (size_t k = 0; k < ids.size(); ++k) {
            SCOPED_TRACE("attribute " + std::to_string(ids[k]));
            if (name == "0-0:128.0.2*255") {
                // The structure of every data type holds a date, a time and a
                // date-time with their own tags; the client writes dates and
                // times as octet strings, the COSEM form, which this object's
                // strict type check refuses.
                EXPECT_EQ(results[k], "Access error: Type unmatched");
                continue;
            }
            EXPECT_EQ(results[k], "");
            EXPECT_EQ(s.ReadBack(e->GetLogicalName().Bytes, ids[k]), before[k]);
            ++written;
        }
    }
    EXPECT_GE(written, 20);
}

// Values typed as text: the clock (several attributes in one call), data
// objects of a fixed type, an octet string long enough for block transfer
// both ways, a write-only value, and what the meter refuses.
TEST(E2eWrites, TypedValuesReachTheMeterAndReadBack) {
    PageSession s;
    TDLMSObject& clock = s.Object(kClock);
    ASSERT_EQ(ReadAttributes(s.Dlms(), clock, {2, 3, 4, 5, 6, 7, 8, 9}), std::vector<std::string>(8, ""));
    clock.SetAttributeText("16.03.2024 Sa 11:22:33", 2, 250);
    clock.SetAttributeText("-1.03.xxxx Su 02:00:00", 5, 250);
    clock.SetAttributeText("-1.10.xxxx Su 03:00:00", 6, 250);
    clock.SetAttributeText("30", 7, 250);
    clock.SetAttributeText("true", 8, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), clock, {2, 5, 6, 7, 8}), std::vector<std::string>(5, ""));
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-16 11:22:33"));
    // The meter keeps its clock's hundredths and status of its own.
    EXPECT_EQ(s.ReadBack(kClock, 2), "16.03.2024 Sa 11:22:33:00 [W]");
    EXPECT_EQ(s.ReadBack(kClock, 5), "-1.03.xxxx Su 02:00:00");
    EXPECT_EQ(s.ReadBack(kClock, 6), "-1.10.xxxx Su 03:00:00");
    EXPECT_EQ(s.ReadBack(kClock, 7), "30");
    EXPECT_EQ(s.ReadBack(kClock, 8), "true");
    EXPECT_EQ(ToHex(s.Stored(kClock, 5)), "09 0C FF FF 03 FE 07 02 00 00 FF 80 00 FF");
    // Twelve bytes typed as a byte list carry a deviation: 11:00 at UTC+2
    // (deviation -120) is 10:00 of the meter's UTC+1.
    clock.SetAttributeText("<7,232,3,16,6,11,0,0,0,255,136,0>", 2, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), clock, {2})[0], "");
    EXPECT_EQ(s.ReadBack(kClock, 2), "16.03.2024 Sa 10:00:00:00 [W]");
    // A time without seconds is no time the meter can set.
    clock.SetAttributeText("16.03.2024 12:00", 2, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), clock, {2})[0], "Access error: Other reason");
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-16 10:00:00"));
    // Attributes the meter reads only: the status and the clock base.
    EXPECT_EQ(WriteAttributes(s.Dlms(), clock, {4, 9}), std::vector<std::string>(2, kDeniedText));

    // A long-unsigned: the tag read stays the value's tag when the text is set.
    TDLMSObject& u16 = s.Object(kU16);
    ASSERT_EQ(ReadAttributes(s.Dlms(), u16, {2})[0], "");
    u16.SetAttributeText("4321", 2, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), u16, {2})[0], "");
    EXPECT_EQ(ToHex(s.Stored(kU16, 2)), "12 10 E1");
    EXPECT_EQ(s.ReadBack(kU16, 2), "4321");
    // The meter checks the type: an unsigned of another width is refused.
    u16.SetAttributeText("7", 2, 6);
    EXPECT_EQ(WriteAttributes(s.Dlms(), u16, {2})[0], "Access error: Type unmatched");
    EXPECT_EQ(s.ReadBack(kU16, 2), "4321");

    // 1500 bytes: written in SET blocks, read back in GET blocks.
    std::string bytes = "[";
    std::string shown = "<";
    for (int k = 0; k < 1500; ++k) {
        static const char* const kHexDigits = "0123456789ABCDEF";
        const int b = (k * 37 + 11) & 0xFF;
        bytes += kHexDigits[b >> 4];
        bytes += kHexDigits[b & 15];
        shown += (k ? "," : "") + std::to_string(b);
    }
    TDLMSObject& octets = s.Object(kOctets);
    octets.SetAttributeText(bytes + "]", 2, 9);
    EXPECT_EQ(WriteAttributes(s.Dlms(), octets, {2})[0], "");
    EXPECT_EQ(s.ReadBack(kOctets, 2), shown + ">");

    // A value the public cannot see and the management may only write.
    TDLMSObject& writeOnly = s.Object(kWriteOnly);
    writeOnly.SetAttributeText("70000", 2, 6);
    EXPECT_EQ(WriteAttributes(s.Dlms(), writeOnly, {2})[0], "");
    EXPECT_EQ(ToHex(s.Stored(kWriteOnly, 2)), "06 00 01 11 70");
    EXPECT_EQ(s.ReadBack(kWriteOnly, 2), kDeniedText);

    // No access at all, and a value the meter serves read-only.
    TDLMSObject& denied = s.Object(kNoAccess);
    denied.SetAttributeText("1", 2, 6);
    TDLMSObject& tariff = s.Object(kCurrentTariff);
    tariff.SetAttributeText("3", 2, 17);
    u16.SetAttributeText("99", 2, 18);
    const std::vector<Bytes> entries = Set(s.Dlms(), {WriteItem(denied, 2), WriteItem(tariff, 2), WriteItem(u16, 2)});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(dlms_test::ErrorText(entries[0]), kDeniedText);
    EXPECT_EQ(dlms_test::ErrorText(entries[1]), kDeniedText);
    EXPECT_EQ(entries[2], Bytes{0x00});  // an error record keeps the later items in place
    EXPECT_EQ(s.ReadBack(kU16, 2), "99");
}

// The passive activity calendar built from values as the tariff pages build
// it, written whole (attributes 6 to 10 in one call) and read back.
TEST(E2eWrites, PassiveCalendarBuiltFromValues) {
    PageSession s;
    TDLMSObject& calendar = s.Object(kCalendar);
    ASSERT_EQ(ReadAttributes(s.Dlms(), calendar, {6, 7, 8, 9, 10}), std::vector<std::string>(5, ""));

    calendar.SetAttributeText("TARIFF 2025", 6, 250);
    auto* seasons = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(7));
    auto* weeks = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(8));
    auto* days = AttributeAs<TDLMSDataType>(calendar.GetAttributeValue(9));
    ASSERT_TRUE(seasons && weeks && days);
    seasons->Items = {TSeasonProfileStruct("WINTER", "01.01.xxxx 00:00", "WORKWEEK"),
                      TSeasonProfileStruct("SUMMER", "01.04.xxxx 00:00", "HOLIDAYS")};
    weeks->Items = {TWeekProfileStruct("WORKWEEK", {1, 1, 1, 1, 1, 2, 2}),
                    TWeekProfileStruct("HOLIDAYS", {2, 2, 2, 2, 2, 2, 2})};
    TDayProfileStruct workday(1, TDayScheduleArray());
    workday.GetDaySchedule() = {TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 1),
                                TDayProfileActionStruct("06:30", "<0,0,10,0,100,255>", 2),
                                TDayProfileActionStruct("22:00", "<0,0,10,0,100,255>", 1)};
    TDayProfileStruct weekend(2, TDayScheduleArray());
    weekend.GetDaySchedule() = {TDayProfileActionStruct("00:00", "<0,0,10,0,100,255>", 3)};
    days->Items = {workday, weekend};
    calendar.SetAttributeText("01.01.2025 00:00:00", 10, 250);

    std::vector<std::string> texts;
    for (int index = 6; index <= 10; ++index) texts.push_back(calendar.GetAttributeText(index));
    EXPECT_EQ(texts[1], "[{WINTER, 01.01.xxxx xx 00:00:xx, WORKWEEK}, {SUMMER, 01.04.xxxx xx 00:00:xx, HOLIDAYS}]");
    EXPECT_EQ(texts[3],
              "[{1, [{00:00:xx, 0-0:10.0.100*255, 1}, {06:30:xx, 0-0:10.0.100*255, 2}, {22:00:xx, 0-0:10.0.100*255, 1}]}, "
              "{2, [{00:00:xx, 0-0:10.0.100*255, 3}]}]");
    EXPECT_EQ(WriteAttributes(s.Dlms(), calendar, {6, 7, 8, 9, 10}), std::vector<std::string>(5, ""));
    for (int index = 6; index <= 10; ++index) {
        SCOPED_TRACE("attribute " + std::to_string(index));
        EXPECT_EQ(s.ReadBack(kCalendar, index), texts[static_cast<size_t>(index - 6)]);
        TBytes encoded;
        calendar.EncodeAttribute(encoded, index);
        EXPECT_EQ(ToHex(s.Stored(kCalendar, index)), ToHex(encoded));
    }
    // The active calendar is untouched until activation.
    EXPECT_EQ(s.ReadBack(kCalendar, 2), "ACTIVE");

    // A table longer than the meter takes is refused whole and changes nothing.
    for (int k = 0; k < 20; ++k) weeks->Items.push_back(TWeekProfileStruct("W" + std::to_string(k), {1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(WriteAttributes(s.Dlms(), calendar, {8})[0], "Access error: Type unmatched");
    EXPECT_EQ(s.ReadBack(kCalendar, 8), texts[2]);
}

// The special days table: entries built from values and written whole, one
// removed through the delete method; insert is not built by the workbench.
TEST(E2eWrites, SpecialDaysWrittenWholeAndDeletedByIndex) {
    PageSession s;
    TDLMSObject& table = s.Object(kSpecialDays);
    ASSERT_EQ(ReadAttributes(s.Dlms(), table, {2})[0], "");
    auto* entries = AttributeAs<TDLMSDataType>(table.GetAttributeValue(2));
    ASSERT_NE(entries, nullptr);
    entries->Items = {TSpecDayEntryStruct(1, "01.01.xxxx", 2), TSpecDayEntryStruct(5, "01.05.xxxx", 2),
                      TSpecDayEntryStruct(7, "24.12.2025", 3), TSpecDayEntryStruct(8, "-1.12.xxxx", 3)};
    const std::string written = table.GetAttributeText(2);
    EXPECT_EQ(written, "[{1, 01.01.xxxx xx, 2}, {5, 01.05.xxxx xx, 2}, {7, 24.12.2025 xx, 3}, {8, -1.12.xxxx xx, 3}]");
    EXPECT_EQ(WriteAttributes(s.Dlms(), table, {2})[0], "");
    EXPECT_EQ(s.ReadBack(kSpecialDays, 2), written);

    table.SetMethodParameterText("7", 2);
    EXPECT_EQ(RunMethod(s.Dlms(), table, 2), "");
    EXPECT_EQ(s.ReadBack(kSpecialDays, 2), "[{1, 01.01.xxxx xx, 2}, {5, 01.05.xxxx xx, 2}, {8, -1.12.xxxx xx, 3}]");
    // Deleting an index the table does not hold leaves it as it is.
    table.SetMethodParameterText("6", 2);
    EXPECT_EQ(RunMethod(s.Dlms(), table, 2), "");
    EXPECT_EQ(s.ReadBack(kSpecialDays, 2), "[{1, 01.01.xxxx xx, 2}, {5, 01.05.xxxx xx, 2}, {8, -1.12.xxxx xx, 3}]");

    // insert: the class builds no parameter, so no request is ever made.
    TBytes parameters;
    EXPECT_EQ(ErrorOf([&] { table.EncodeMethodParameters(parameters, 1); }), "Method Encode Error: DLMSSpecialDaysTable");
    EXPECT_TRUE(parameters.empty());
}

// Enumerations, a device address and a secret of the IEC local port, and the
// breaker's control mode.
TEST(E2eWrites, EnumerationsAndSecrets) {
    PageSession s;
    TDLMSObject& port = s.Object(kLocalPort);
    ASSERT_EQ(ReadAttributes(s.Dlms(), port, {2, 3, 4, 5, 6, 7}), std::vector<std::string>(6, ""));
    port.SetAttributeText("6", 4, 250);
    port.SetAttributeText("1", 5, 250);
    port.SetAttributeText("87654321", 6, 250);
    port.SetAttributeText("P1-NEW", 7, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), port, {4, 5, 6, 7}), std::vector<std::string>(4, ""));
    EXPECT_EQ(s.ReadBack(kLocalPort, 4), "6 (19200)");
    EXPECT_EQ(s.ReadBack(kLocalPort, 5), "1 (200 ms)");
    EXPECT_EQ(s.ReadBack(kLocalPort, 6), "87654321");
    EXPECT_EQ(s.ReadBack(kLocalPort, 7), "P1-NEW");
    // A mode the meter does not know is refused.
    port.SetAttributeText("3", 2, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), port, {2})[0], "Access error: Other reason");
    EXPECT_EQ(s.ReadBack(kLocalPort, 2), "1 (HDLC)");

    TDLMSObject& breaker = s.Object(kDisconnect);
    ASSERT_EQ(ReadAttributes(s.Dlms(), breaker, {4})[0], "");
    breaker.SetAttributeText("1", 4, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), breaker, {4})[0], "");
    EXPECT_EQ(s.ReadBack(kDisconnect, 4), "1");
    breaker.SetAttributeText("7", 4, 250);
    EXPECT_EQ(breaker.GetAttributeText(4), "7 (\?\?\?)");
    EXPECT_EQ(WriteAttributes(s.Dlms(), breaker, {4})[0], "Access error: Other reason");
}

// The public association writes nothing: every write comes back as an error
// record with the data-access text, and the meter keeps its values.
TEST(E2eWrites, ThePublicAssociationWritesNothing) {
    TcpSession s;
    ReadObjectList(s);
    TDLMSObjectElement* clock = Find(s.profile, kClock);
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->CanWriteAttribute(2));
    TDLMSObject& object = ObjectOf(*clock);
    ASSERT_EQ(ReadAttributes(s.Dlms(), object, {2, 3})[0], "");
    object.SetAttributeText("01.01.2030 00:00:00", 2, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), object, {2, 3}), std::vector<std::string>(2, kDeniedText));
    EXPECT_EQ(s.meter.MeterTime(), *meter_sim::ParseLocalTime("2024-03-15 10:20:30"));
}

// The user changes the association's password (the secret, which the object
// list offers for writing only): the next association needs the new one.
TEST(E2eWrites, NewAssociationPassword) {
    PageSession s;
    TDLMSObjectElement* association = Find(s.profile, kAssociation, 15);
    ASSERT_NE(association, nullptr);
    EXPECT_TRUE(association->CanWriteAttribute(7));
    EXPECT_FALSE(association->CanReadAttribute(7));
    TDLMSObject& object = ObjectOf(*association);
    object.SetAttributeText("secret-2", 7, 250);
    EXPECT_EQ(WriteAttributes(s.Dlms(), object, {7})[0], "");
    s.Dlms().Disconnect();

    // The old password no longer opens an association.
    EXPECT_EQ(dlms_test::Failure([&] { s.Dlms().Connect(); }), "Access error: No active association");
    s.Dlms().Disconnect();
    s.profile.AssociationPassword = "secret-2";
    EXPECT_EQ(s.Read(kClock, 2), "15.03.2024 Fr 10:20:30:00 [W]");
    EXPECT_EQ(s.meter.stats().rejectedAssociations, 1u);
}
