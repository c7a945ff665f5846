// A user's first session: the object list is read from the meter, every
// object gets its interface class from the factory, and every attribute the
// object list offers is read (several per GET call, as the object pages do)
// and decoded through the class. The meter is written independently of the
// workbench, so every decode that succeeds and every text that matches is a
// cross-check of both sides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/Model_test_util.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsassociationln.h"
#include "Dlmsprofilegeneric.h"
#include "Dlmsholidaystable.h"
#include "E2e_support.h"

using namespace e2e;

namespace {


std::string Name(const TDLMSObjectElement& e) { return e.GetLogicalName().ToText(); }

// Reads every attribute the entry lists, in one GET call: readable ones must
// decode and re-encode to the very bytes the meter sent (dates and times as
// octet strings, the form the client always writes); the others must come
// back as error records with the client's data-access text, which the class
// raises on decoding and which leaves the attribute unread.
void ReadWholeObject(TDLMS& client, TDLMSObjectElement& e) {
    TDLMSObject& object = ObjectOf(e);
    std::vector<TDLMSReadWriteObject> items;
    std::vector<int> ids;
    for (const TAttributeAccessItem& a : e.GetAccessRight().Attributes) {
        ids.push_back(a.AttributeId);
        items.push_back(AttributeItem(object, a.AttributeId));
    }
    const std::vector<Bytes> entries = Get(client, items);
    ASSERT_EQ(entries.size(), ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        const int id = ids[k];
        SCOPED_TRACE(Name(e) + " attribute " + std::to_string(id) + " (" + object.GetAttributeName(id) + ")");
        const std::string error = DecodeEntry(object, id, entries[k]);
        if (e.CanReadAttribute(id)) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(object.IsAttributeValid(id));
            EXPECT_NE(object.GetAttributeText(id), " ");
            if (!error.empty()) continue;
            TBytes again;
            object.EncodeAttribute(again, id);
            EXPECT_EQ(ToHex(again), ToHex(AsClientWrites(entries[k]))) << "the class does not write back what it read";
        } else {
            EXPECT_EQ(dlms_test::ErrorText(entries[k]), kDeniedText);
            EXPECT_EQ(error, kDeniedText);
            EXPECT_FALSE(object.IsAttributeValid(id));
            EXPECT_EQ(object.GetAttributeText(id), " ");
        }
    }
}

std::string Text(const TProfileElement& profile, const Ln& ln, int index) {
    TDLMSObjectElement* e = Find(profile, ln);
    return e != nullptr && e->GetObject() != nullptr ? e->GetObject()->GetAttributeText(index) : "<not read>";
}

}  // namespace

// Both associations of the meter: the public one (client 16, read only) and
// the management one (client 1, password).
class E2eReading : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Associations, E2eReading, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Management" : "Public"; });

TEST_P(E2eReading, ObjectListAndEveryAttributeThroughItsClass) {
    SeparatorScope comma(U',');
    TcpSession s;
    if (GetParam()) s.UseManagement();
    ReadObjectList(s);
    const TDLMSObjectList& list = s.profile.ObjectList;
    ASSERT_GE(list.Count(), 30u);

    // The list as the client decoded it is the list as the meter sent it.
    const std::vector<Bytes> raw = Get(s.Dlms(), {dlms_test::Item(15, kAssociation, 2)});
    TBytes encoded = {0x01};
    EncodeLength(encoded, static_cast<uint32_t>(list.Count()));
    for (const auto& e : list) e->Encode(encoded);
    EXPECT_EQ(encoded, raw[0]);

    // The association object decodes its own object_list into the same entries.
    TDLMSObjectElement* association = Find(s.profile, kAssociation, 15);
    ASSERT_NE(association, nullptr);
    auto* ln = dynamic_cast<TDLMSAssociationLogicalName*>(&ObjectOf(*association));
    ASSERT_NE(ln, nullptr);
    EXPECT_EQ(DecodeEntry(*ln, 2, raw[0]), "");
    ASSERT_EQ(ln->ObjectList().Count(), list.Count());
    for (size_t k = 0; k < list.Count(); ++k) EXPECT_EQ(ln->ObjectList().At(k)->ToText(), list.At(k)->ToText());

    for (const auto& e : list) {
        SCOPED_TRACE(Name(*e));
        TDLMSObject& object = ObjectOf(*e);
        // Every class the meter serves is modelled, and every attribute and
        // method the list names is one of the class's.
        EXPECT_EQ(object.GetClassId(), static_cast<int16_t>(e->GetClassId()));
        EXPECT_EQ(object.GetLogicalName(), e->GetLogicalName());
        for (const TAttributeAccessItem& a : e->GetAccessRight().Attributes)
            EXPECT_TRUE(object.IsAttributeIndex(a.AttributeId)) << "attribute " << int(a.AttributeId);
        for (const TMethodAccessItem& m : e->GetAccessRight().Methods)
            EXPECT_TRUE(object.IsMethodIndex(m.MethodId)) << "method " << int(m.MethodId);
        ReadWholeObject(s.Dlms(), *e);
    }

    const meter_sim::MeterConfig& config = s.meter.config();
    const meter_sim::ProfileRow latest = meter_sim::LoadProfileRow(config, config.profileRows - 1);
    const TProfileElement& p = s.profile;

    // The clock as the meter's configuration sets it (local time UTC+1, winter).
    EXPECT_EQ(Text(p, kClock, 2), "15.03.2024 Fr 10:20:30:00 [W]");
    EXPECT_EQ(Text(p, kClock, 3), "60");
    EXPECT_EQ(Text(p, kClock, 4), "0 (winter time)");
    EXPECT_EQ(Text(p, kClock, 5), "xx.xx.xxxx xx xx:xx:xx");
    EXPECT_EQ(Text(p, kClock, 9), "1 (internal crystal)");

    // Registers with their scalers and units.
    EXPECT_EQ(Text(p, kVoltage, 2), "2301");
    EXPECT_EQ(Text(p, kVoltage, 3), "* 0,1 V");
    TDLMSObject* voltage = Find(p, kVoltage)->GetObject();
    EXPECT_EQ(voltage->ScaleText(voltage->GetAttributeText(2), 2), "230,1 V");
    TDLMSObject* frequency = Find(p, kFrequency)->GetObject();
    EXPECT_EQ(frequency->ScaleText(frequency->GetAttributeText(2), 2), "50,00 Hz");
    EXPECT_EQ(frequency->GetScaler(), -2);
    EXPECT_EQ(Text(p, kActiveImport, 2), std::to_string(latest.activeImport));
    EXPECT_EQ(Text(p, kActiveImport, 3), "W·h");
    EXPECT_EQ(Text(p, kMaximumDemand, 5), "01.01.2024 Mo 00:00:00:00 [W]");

    // The load profile's columns.
    EXPECT_EQ(Text(p, kLoadProfile, 3),
              "[{8, 0-0:1.0.0*255, 2, 0}, {1, 0-0:96.10.1*255, 2, 0}, {3, 1-0:1.8.0*255, 2, 0}, "
              "{3, 1-0:2.8.0*255, 2, 0}, {3, 1-0:3.8.0*255, 2, 0}, {3, 1-0:4.8.0*255, 2, 0}]");
    EXPECT_EQ(Text(p, kLoadProfile, 4), "900");
    EXPECT_EQ(Text(p, kLoadProfile, 5), "1 (fifo)");
    EXPECT_EQ(Text(p, kLoadProfile, 7), std::to_string(config.profileRows));
    auto* profile = Find(p, kLoadProfile)->GetObject();
    auto* columns = AttributeAs<TDLMSDataType>(profile->GetAttributeValue(3));
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->Items.size(), 6u);
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetClassId(columns->Items[2]).AsInt64(), 3);
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetLogicalName(columns->Items[2]).Bytes, TBytes(kActiveImport.begin(), kActiveImport.end()));
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetAttributeIndex(columns->Items[2]).AsInt64(), 2);
    EXPECT_EQ(TCaptureObjectDefinitionStruct::GetDataIndex(columns->Items[2]).AsInt64(), 0);

    // The activity calendar's active tables.
    EXPECT_EQ(Text(p, kCalendar, 2), "ACTIVE");
    EXPECT_EQ(Text(p, kCalendar, 3), "[{S1, 01.01.xxxx xx 00:00:00, W1}]");
    EXPECT_EQ(Text(p, kCalendar, 4), "[{W1, 1, 1, 1, 1, 1, 2, 2}]");
    EXPECT_EQ(Text(p, kCalendar, 5),
              "[{1, [{00:00:00:00, 0-0:10.0.100*255, 1}, {07:00:00:00, 0-0:10.0.100*255, 2}, "
              "{23:00:00:00, 0-0:10.0.100*255, 1}]}, {2, [{00:00:00:00, 0-0:10.0.100*255, 1}]}]");
    auto* calendar = Find(p, kCalendar)->GetObject();
    auto* seasons = AttributeAs<TDLMSDataType>(calendar->GetAttributeValue(3));
    ASSERT_NE(seasons, nullptr);
    ASSERT_EQ(seasons->Items.size(), 1u);
    EXPECT_EQ(TSeasonProfileStruct::GetSeasonProfileName(seasons->Items[0]).ToText(), "S1");
    EXPECT_EQ(TSeasonProfileStruct::GetSeasonStart(seasons->Items[0]).ToText(), "01.01.xxxx xx 00:00:00");
    EXPECT_EQ(TSeasonProfileStruct::GetWeekName(seasons->Items[0]).ToText(), "W1");
    auto* weeks = AttributeAs<TDLMSDataType>(calendar->GetAttributeValue(4));
    ASSERT_NE(weeks, nullptr);
    ASSERT_EQ(weeks->Items.size(), 1u);
    EXPECT_EQ(TWeekProfileStruct::GetDayId(weeks->Items[0], 5).AsInt64(), 2);  // Saturday

    // The special days as the meter ships them: 1 January and 25 December of every year.
    EXPECT_EQ(Text(p, kSpecialDays, 2), "[{1, 01.01.xxxx xx, 2}, {2, 25.12.xxxx xx, 2}]");
    auto* days = AttributeAs<TDLMSDataType>(Find(p, kSpecialDays)->GetObject()->GetAttributeValue(2));
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(days->Items.size(), 2u);
    EXPECT_EQ(TSpecDayEntryStruct::GetSpecialDayDate(days->Items[1]).Bytes, (TBytes{0xFF, 0xFF, 12, 25, 0xFF}));

    EXPECT_EQ(Text(p, kDisconnect, 3), "1 (Connected)");
    EXPECT_EQ(Text(p, kLocalPort, 2), "1 (HDLC)");
    // The local port's passwords: the management association reads them, the
    // public one finds them marked as no access.
    EXPECT_EQ(Text(p, kLocalPort, 7), GetParam() ? "P1-40711" : " ");
}

// The object list is searched by logical name and class, a name with another
// F group finds the object by its first five groups, and a class the object
// does not have finds nothing.
TEST(E2eObjectList, SearchFindsTheObjectsTheMeterServes) {
    TcpSession s;
    ReadObjectList(s);
    const TDLMSObjectList& list = s.profile.ObjectList;
    TDLMSObjectElement* clock = list.FindObjectElement(kClock.data(), 8);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetClassId(), 8);
    EXPECT_EQ(list.FindObjectElement(kClock.data(), 0), clock);
    EXPECT_EQ(list.FindObjectElement(kClock.data(), 3), nullptr);
    const uint8_t anyF[6] = {1, 0, 1, 8, 0, 0};
    TDLMSObjectElement* energy = list.FindObjectElement(anyF, 3);
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ(energy->GetLogicalName(), TLogicalName(kActiveImport.data()));
    const uint8_t unknown[6] = {1, 0, 99, 99, 0, 255};
    EXPECT_EQ(list.FindObjectElement(unknown, 0), nullptr);
    // The selectors the meter offers for the profile's buffer: by range and by entry.
    TDLMSObjectElement* profile = list.FindObjectElement(kLoadProfile.data(), 7);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetVersion(), 1);
    EXPECT_EQ(profile->GetAccessRight().Attributes.at(1).ToText(), "{2, 01h, [1, 2]}");
}
