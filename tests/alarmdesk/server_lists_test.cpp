/*
 * Checks how enterprise-list and city messages are decoded and how the enterprise list stores,
 * replaces and reports entries. Each decode test builds an inner TGFDataS, wraps its serialized
 * bytes in an outer message with a command, and passes the outer bytes to decodeEnterpriseList or
 * decodeCityMessage. The EnterpriseList test then fills a list directly to probe its edges: odd
 * numbers, out-of-range numbers, gaps and clearing.
 */
#include "alarmdesk/core/server_lists.h"
#include "records/cp1251.h"
#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using records::cp1251::fromUtf8;
using records::cp1251::toUtf8;

namespace {

// An outer message: table "main" with its command, table "data" whose block field holds `inner`.
std::string wrap(const std::string& command, const std::string& blockField, records::TGFDataS& inner,
                 records::TGFDataS* outerExtras = nullptr)
{
    // The decoders read the command from table "main" and the payload from a block field of table
    // "data". The block's declared size is the exact length of the inner serialization. Only
    // whether outerExtras is non-null matters: it adds a "city" table whose name the city decoder
    // reports as the own city.
    records::TGFDataS outer;
    const int main = outer.AddTable("main");
    outer.SetText(main, outer.AddField(main, "command", 0, records::gfVarText), command, -1);
    const std::string bytes = inner.Serialize();
    const int data = outer.AddTable("data");
    outer.SetBlock(data, outer.AddField(data, blockField, static_cast<int>(bytes.size()), records::gfBlock), bytes, -1);
    if (outerExtras) {
        const int city = outer.AddTable("city");
        outer.SetText(city, outer.AddField(city, "name", 0, records::gfVarText), fromUtf8("40#Самара"), -1);
    }
    return outer.Serialize();
}

} // namespace

TEST(ServerLists, EnterpriseListStoresEachClientAtItsEvenIndex)
{
    records::TGFDataS inner;
    const int clients = inner.AddTable("clients");
    // Fields are numbered from 1 in the order added: number 1, ip 2, second 3, oa 4, city 5.
    // "second" is never set.
    inner.AddField(clients, "number", 4, records::gfInteger);
    for (const char* name : {"ip", "second", "oa", "city"})
        inner.AddField(clients, name, 0, records::gfVarText);
    auto add = [&](int32_t number, const char* agency, const char* city) {
        // The -1 on the number starts each client's row, and -2 fills the remaining fields of that
        // same row. So each call of add yields one client.
        inner.SetInteger(clients, 1, number, -1);
        inner.SetText(clients, 2, "10.0.0." + std::to_string(number), -2);
        inner.SetText(clients, 4, fromUtf8(agency), -2);
        inner.SetText(clients, 5, fromUtf8(city), -2);
    };
    add(7, "Бастион", "12#Казань");
    add(2, "Щит", "40#Самара");
    // Number 7 lands at index 6 and number 2 at index 2. The list's size is one past the largest
    // index used, 6 + 1 = 7.
    const auto list = decodeEnterpriseList(wrap("Mes_PutGlobalClients", "pred", inner));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 7); // index 6 is the largest
    EXPECT_EQ(toUtf8(list->at(6).agency), "Бастион");
    EXPECT_EQ(list->at(6).address, "10.0.0.7");
    // The city field "40#Самара" is stored whole, and cityName returns only the part after '#'.
    EXPECT_EQ(toUtf8(list->cityName(2)), "Самара");
    EXPECT_EQ(list->at(4).agency, "");
    EXPECT_EQ(list->storedCount(), 2) << "the gaps hold no entries";

    records::TGFDataS noClients;
    noClients.AddTable("other");
    // A message without a "clients" table yields no list rather than an empty one. So do bytes
    // that do not parse as a message at all.
    EXPECT_FALSE(decodeEnterpriseList(wrap("Mes_PutGlobalClients", "pred", noClients)).has_value());
    EXPECT_FALSE(decodeEnterpriseList("garbage").has_value());
}

TEST(ServerLists, EnterpriseNumbersAtTheEdgesOfTheListKeepOnlyWhatWasSent)
{
    // An odd number and the even number below it share one entry. So MaxEntries - 1 is stored at
    // index MaxEntries - 2, and the size becomes MaxEntries - 1.
    const int32_t last = EnterpriseList::MaxEntries - 1; // odd: shares entry MaxEntries - 2
    EnterpriseList list;
    list.store(last, {"10.0.0.1", "", "Дальний", "1#Край"});
    list.store(3, {"10.0.0.2", "", "Ближний", "2#Центр"});
    list.store(2, {"10.0.0.3", "", "Ближний-2", "2#Центр"}); // replaces the entry of 3
    // MaxEntries and negative numbers fall outside the list and are dropped. They change neither
    // size nor storedCount.
    list.store(EnterpriseList::MaxEntries, {"x", "", "вне списка", ""});
    list.store(-2, {"x", "", "вне списка", ""});
    EXPECT_EQ(list.size(), EnterpriseList::MaxEntries - 1);
    EXPECT_EQ(list.storedCount(), 2);
    EXPECT_EQ(list.at(last - 1).address, "10.0.0.1");
    EXPECT_EQ(list.at(2).address, "10.0.0.3");
    // Any index below size counts as contained, filled or not. The test relies on MaxEntries - 1
    // exceeding 1000.
    EXPECT_TRUE(list.contains(1000)) << "a gap lies inside the list";
    EXPECT_EQ(list.at(1000).agency, "");
    EXPECT_EQ(list.agencyName(1000), "");
    // A gap inside the list names its agency as "", while a number past the list names it as "-".
    EXPECT_EQ(list.agencyName(last + 1), "-");
    // cityNumber is the part before '#' in "1#Край", here 1.
    EXPECT_EQ(list.cityNumber(last - 1), 1);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(list.contains(2));
}

TEST(ServerLists, CityMessageGivesGeographyAndOwnCity)
{
    records::TGFDataS inner;
    // The tables link by number: region.numberfo 3 points at fo number 3, and city.numberr 63
    // points at region number 63.
    const int fo = inner.AddTable("fo");
    inner.AddField(fo, "number", 4, records::gfInteger);
    inner.AddField(fo, "name", 0, records::gfVarText);
    inner.SetInteger(fo, 1, 3, -1);
    inner.SetText(fo, 2, fromUtf8("Приволжский"), -2);
    const int region = inner.AddTable("region");
    inner.AddField(region, "number", 4, records::gfInteger);
    inner.AddField(region, "name", 0, records::gfVarText);
    inner.AddField(region, "numberfo", 4, records::gfInteger);
    inner.SetInteger(region, 1, 63, -1);
    inner.SetText(region, 2, fromUtf8("Самарская область"), -2);
    inner.SetInteger(region, 3, 3, -2);
    const int city = inner.AddTable("city");
    inner.AddField(city, "number", 4, records::gfInteger);
    inner.AddField(city, "numberr", 4, records::gfInteger);
    inner.AddField(city, "name", 0, records::gfVarText);
    inner.SetInteger(city, 1, 40, -1);
    inner.SetInteger(city, 2, 63, -2);
    inner.SetText(city, 3, fromUtf8("Самара"), -2);

    records::TGFDataS marker;
    const CityMessage message = decodeCityMessage(wrap("Mes_PutCity", "city", inner, &marker));
    EXPECT_EQ(toUtf8(message.ownCityText), "40#Самара");
    ASSERT_EQ(message.geography.fo.size(), 1u);
    EXPECT_EQ(message.geography.fo[0].number, 3);
    ASSERT_EQ(message.geography.regions.size(), 1u);
    EXPECT_EQ(message.geography.regions[0].numberfo, 3);
    EXPECT_EQ(toUtf8(message.geography.regions[0].name), "Самарская область");
    ASSERT_EQ(message.geography.cities.size(), 1u);
    EXPECT_EQ(message.geography.cities[0].numberr, 63);

    // Unlike the enterprise list, a city message that fails to decode yields an empty CityMessage
    // rather than no value.
    const CityMessage empty = decodeCityMessage("");
    EXPECT_TRUE(empty.ownCityText.empty());
    EXPECT_TRUE(empty.geography.cities.empty());
}
