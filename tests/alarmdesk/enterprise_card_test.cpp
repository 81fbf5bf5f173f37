// The enterprise card: the request for an agency of the list, and the texts of an answer.

#include "alarmdesk/core/enterprise_card.h"

#include "records/cp1251.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

using namespace alarmdesk;

namespace {

// Stores enterprise 4 with its station address and lists two agencies. The first refers to
// enterprise 4; the second refers to enterprise 40, which has no stored entry.
ObjectRegistry registryWithAgencies()
{
    ObjectRegistry registry;
    registry.storeEnterprise(4, {"10.0.0.4", "", "ОА", "1#Город"});
    registry.setAgencies({stru_oa{"Охрана", 4, 0, true}, stru_oa{"Чужая", 40, 0, true}});
    return registry;
}

TEST(EnterpriseCard, TheRequestNamesTheAgencysStationAndNothingGoesForAnUnknownOne)
{
    const ObjectRegistry registry = registryWithAgencies();
    // Row 0 is the first agency, and its request carries the command and the address stored for
    // enterprise 4.
    const auto request = enterpriseCardRequest(registry, 0, [] { return 46000.0; });
    ASSERT_TRUE(request);
    records::TGFDataS message;
    ASSERT_TRUE(message.Parse(*request));
    const int main = message.TableIndex("main");
    EXPECT_EQ(message.GetText(main, message.FieldIndex(main, "command"), 0), "Mes_GetDataPred");
    EXPECT_EQ(message.GetText(main, message.FieldIndex(main, "ip"), 0), "10.0.0.4");
    EXPECT_EQ(message.GetInt64(main, message.FieldIndex(main, "number"), 0), 0);

    EXPECT_FALSE(enterpriseCardRequest(registry, 1)) << "enterprise 40 lies outside the list";
    EXPECT_FALSE(enterpriseCardRequest(registry, 2)) << "no such row";
    EXPECT_FALSE(enterpriseCardRequest(registry, -1));
    EXPECT_FALSE(enterpriseCardRequest(ObjectRegistry(), 0)) << "an empty agency list";
}

TEST(EnterpriseCard, AMissingFieldLeavesItsBoxEmpty)
{
    records::TGFDataS card;
    const int main = card.AddTable("main");
    const int descorg = card.AddField(main, "descorg", 0, records::gfVarText);
    const int ip = card.AddField(main, "ip", 0, records::gfVarText);
    card.SetText(main, descorg, records::cp1251::fromUtf8("ООО «Север»"), records::RecordAppend);
    card.SetText(main, ip, "10.1.2.3", 0);
    // Only descorg and ip are present. They land in slots 0 and 11, and every slot between them
    // stays empty.
    const CardTexts texts = enterpriseCardTexts(card);
    EXPECT_EQ(texts[0], records::cp1251::fromUtf8("ООО «Север»"));
    EXPECT_EQ(texts[11], "10.1.2.3");
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], "") << CardFields[static_cast<std::size_t>(i)];
    // A container with no tables still gives empty texts rather than failing.
    EXPECT_EQ(enterpriseCardTexts(records::TGFDataS())[0], "") << "no table at all";
}

} // namespace
