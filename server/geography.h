#pragma once
// The real geography of the demo world: the federal districts of Russia, some of their regions and
// cities, with the cities' telephone codes, a rough weight (how many monitored sites a city
// gets compared with the others) and where the city centre lies. Texts are UTF-8 here; the world
// converts them to Windows-1251.

#include <span>

namespace msgserver::geography {

struct District
{
    int number;
    const char* name;
};

struct Region
{
    int number;
    int district; // District::number
    const char* name;
};

struct City
{
    int number;
    int region; // Region::number
    const char* name;
    const char* phoneCode; // without the trunk prefix 8
    int weight;
    double longitude; // degrees east, of the city centre
    double latitude;  // degrees north
};

std::span<const District> districts();
std::span<const Region> regions();
std::span<const City> cities();
// The city of that number; null when there is none.
const City* city(int number);

} // namespace msgserver::geography
