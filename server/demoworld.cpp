/*
 * Generates the demo world from WorldOptions and its seed: geography tables, a fire-unit
 * directory, monitoring stations (enterprises), objects, user levels, users and watched users.
 * Generator::run calls its steps in a fixed order because later steps read what earlier ones left
 * behind. Objects need the stations, their cities and the cities' fire units, and watched users
 * read rows of the users table. Every table starts with the key columns "n_abs" and "p_d", so a
 * table's own columns are numbered from 2. The generator adds each object through addObject, which
 * also places it with objectPlace.
 */
#include "demoworld.h"

#include "geography.h"
#include "names.h"
#include "random.h"

#include "records/cp1251.h"
#include "records/fieldtypes.h"
#include "records/tcryptlib.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

namespace msgserver {
namespace {

using namespace records;

// Demo texts are written here in UTF-8 and stored in Windows-1251, the encoding of texts in the
// world.
std::string win(const char* utf8) { return cp1251::fromUtf8(utf8); }

// Every table gets these two columns first, which is why the code below addresses a table's first
// own column as column(2).
void addKeyColumns(ServerTable& table)
{
    table.addColumn({"n_abs", gfInteger});
    table.addColumn({"p_d", gfByte});
}

// A city text is the city number, "#" and the name, so city 12 gives "12#" followed by its name;
// addObject splits it again at "#".
std::string cityText(int32_t number, std::string_view name)
{
    return std::to_string(number) + "#" + std::string(name);
}

// A generated city: its geography entry, its name converted once, and the codes of the fire units
// makeFireUnits gave it, which makeObjects and makeLevels draw on.
struct CityRef
{
    const geography::City* info;
    std::string name; // Windows-1251
    std::vector<uint16_t> fireUnits;
};

// Cities by weight, for picking where an enterprise sits.
class CityPicker
{
public:
    // Running totals of the weights: weights 3 and 5 give the totals 3 and 8.
    explicit CityPicker(const std::vector<CityRef>& cities)
    {
        uint32_t total = 0;
        for (const CityRef& city : cities) {
            total += static_cast<uint32_t>(city.info->weight);
            m_cumulative.push_back(total);
        }
    }

    std::size_t pick(Random& random) const
    {
        // upper_bound finds the first total above r. With totals 3 and 8, a draw of 0 to 2 picks
        // city 0 and a draw of 3 to 7 picks city 1, in proportion to weight. The city list must
        // not be empty.
        const uint32_t r = random.below(m_cumulative.back());
        return static_cast<std::size_t>(
            std::upper_bound(m_cumulative.begin(), m_cumulative.end(), r) - m_cumulative.begin());
    }

private:
    std::vector<uint32_t> m_cumulative;
};

class Generator
{
public:
    explicit Generator(const WorldOptions& options) : m_options(options), m_random(options.seed) {}

    World run()
    {
        makeCities();
        makeGeographyTables();
        makeFireUnits();
        makeEnterprises();
        makeObjects();
        makeLevels();
        makeUsers();
        makeControlledUsers();
        return std::move(m_world);
    }

private:
    void makeCities()
    {
        for (const geography::City& city : geography::cities())
            m_cities.push_back({&city, win(city.name), {}});
    }

    // An unknown number falls back to position 0, the first city.
    std::size_t cityPosition(int32_t number) const
    {
        for (std::size_t i = 0; i < m_cities.size(); ++i) {
            if (m_cities[i].info->number == number)
                return i;
        }
        return 0;
    }

    // Each table is filled in the order of its geography list. Region rows refer to their district
    // by number, and city rows refer to their region by number.
    void makeGeographyTables()
    {
        ServerTable& fo = m_world.addTable(std::string(Table_Districts));
        addKeyColumns(fo);
        fo.addColumn({"number", gfInteger});
        fo.addColumn({"name", gfVarText});
        for (const geography::District& d : geography::districts()) {
            const std::size_t row = fo.appendRecord();
            fo.column(2).setInteger(row, d.number);
            fo.column(3).setText(row, win(d.name));
        }

        ServerTable& region = m_world.addTable(std::string(Table_Regions));
        addKeyColumns(region);
        region.addColumn({"number", gfInteger});
        region.addColumn({"name", gfVarText});
        region.addColumn({"numberfo", gfInteger});
        for (const geography::Region& r : geography::regions()) {
            const std::size_t row = region.appendRecord();
            region.column(2).setInteger(row, r.number);
            region.column(3).setText(row, win(r.name));
            region.column(4).setInteger(row, r.district);
        }

        ServerTable& city = m_world.addTable(std::string(Table_Cities));
        addKeyColumns(city);
        city.addColumn({"number", gfInteger});
        city.addColumn({"name", gfVarText});
        city.addColumn({"numberr", gfInteger});
        for (const CityRef& c : m_cities) {
            const std::size_t row = city.appendRecord();
            city.column(2).setInteger(row, c.info->number);
            city.column(3).setText(row, c.name);
            city.column(4).setInteger(row, c.info->region);
        }
    }

    // Fire units do not depend on the seed: the demo users' own unit must be the same every run.
    void makeFireUnits()
    {
        Directory directory;
        directory.name = std::string(Directory_FireUnits);
        directory.codeWidth = 2;
        directory.textSize = 40;
        const std::string unit = win("ПСЧ-");
        uint16_t code = 0;
        for (CityRef& city : m_cities) {
            // Bigger cities get more units: weight 30 gives 1 + 30 / 12 = 3 units. Codes run on
            // from 1 across all cities in city order, so each code belongs to one city.
            const int count = 1 + city.info->weight / 12;
            for (int k = 1; k <= count; ++k) {
                ++code;
                std::string text = unit + std::to_string(k) + " " + city.name;
                text.resize(std::min<std::size_t>(text.size(), directory.textSize));
                directory.entries.push_back({code, std::move(text)});
                city.fireUnits.push_back(code);
            }
        }
        m_world.directories().push_back(std::move(directory));
    }

    void makeEnterprises()
    {
        NameBook& names = m_names;
        Random random = m_random.fork(1);
        // About one station per 25 objects, at least 6 and at most 5000: 1000 objects give 40
        // stations, and 100 objects give 6.
        const uint32_t wanted = std::clamp<uint32_t>(m_options.objects / 25, 6, 5000);
        const CityPicker picker(m_cities);
        const std::string pcn = win("ПЦН №");
        const std::string inCity = win(" г. ");
        // The demo users sit in Иваново and Москва: give both a station whatever the seed.
        const std::size_t fixedCities[] = {cityPosition(12), cityPosition(1)};
        for (uint32_t i = 0; i < wanted; ++i) {
            // The first two stations take the fixed cities without a weighted draw; the rest are
            // drawn by weight.
            const std::size_t c = i < std::size(fixedCities) ? fixedCities[i] : picker.pick(random);
            const CityRef& city = m_cities[c];
            Enterprise e;
            // Station numbers are even (2, 4, 6 and on), and each one later fills the high half of
            // its objects' numbers.
            e.number = static_cast<int32_t>(2 * (i + 1));
            e.address = "10." + std::to_string(city.info->region) + "." + std::to_string(i / 250) + "."
                      + std::to_string(i % 250 + 1);
            e.title = pcn + std::to_string(i + 1) + inCity + city.name;
            e.agency = names.agencyName(random, city.name);
            e.cityText = cityText(city.info->number, city.name);
            e.cityNumber = city.info->number;
            e.linked = !random.chance(120);
            m_world.enterprises().push_back(std::move(e));
            // Kept parallel to the enterprise list, so makeObjects finds a station's city by the
            // station's index.
            m_enterpriseCity.push_back(c);
        }
    }

    void makeObjects()
    {
        ServerTable& mes = m_world.addTable(std::string(Table_Objects));
        addKeyColumns(mes);
        // "abs_abs" is the seventh field: the workstation reads the object number by position.
        mes.addColumn({"status", gfInteger});
        mes.addColumn({"city", gfVarText});
        mes.addColumn({"name", gfVarText});
        mes.addColumn({"nameoa", gfVarText});
        mes.addColumn({"abs_abs", gfInt64});
        mes.addColumn({"tel", gfVarText});
        mes.addColumn({"address", gfVarText});
        mes.addColumn({"mesto", gfInteger});
        mes.addColumn({"mesto_2", gfInteger});
        mes.addColumn({"mesto_3", gfInteger});
        // Where the object stands, in degrees: after every field the workstation reads by position.
        mes.addColumn({"lon", gfDouble});
        mes.addColumn({"lat", gfDouble});

        // Capped at MaxDemoObjects whatever the options ask; each text column's pool is reserved
        // at 32 bytes per object.
        const uint32_t n = std::min(m_options.objects, MaxDemoObjects);
        mes.reserve(n);
        for (const char* field : {"city", "name", "nameoa", "tel", "address"})
            mes.find(field)->reservePool(static_cast<std::size_t>(n) * 32);

        Random random = m_random.fork(2);
        // One ObjectFields is reused for every object. The name book writes its texts into it, and
        // the station, status and units are set anew on each pass.
        ObjectFields fields;
        const std::size_t enterprises = m_world.enterprises().size();
        for (uint32_t i = 0; i < n; ++i) {
            fields.enterprise = random.below(static_cast<uint32_t>(enterprises));
            const CityRef& city = m_cities[m_enterpriseCity[fields.enterprise]];
            m_names.objectName(random, fields.name);
            m_names.streetAddress(random, fields.address);
            m_names.phone(random, city.info->phoneCode, fields.phone);
            const uint32_t r = random.below(1000);
            // Out of 1000 draws, 40 give status 2, 20 give status 3, 10 give status 5, and the
            // other 930 give status 1.
            fields.status = r < 40 ? 2 : r < 60 ? 3 : r < 70 ? 5 : 1;
            const auto& units = city.fireUnits;
            // The first unit is always one of the station city's units. The second and third are
            // also units of that city, or 0 when random.chance comes out false.
            fields.mesto[0] = units[random.below(static_cast<uint32_t>(units.size()))];
            fields.mesto[1] = random.chance(400) ? units[random.below(static_cast<uint32_t>(units.size()))] : 0;
            fields.mesto[2] = random.chance(100) ? units[random.below(static_cast<uint32_t>(units.size()))] : 0;
            addObject(m_world, fields);
        }
        // The first object of the first station is a substation whose name holds "/", a character
        // that a sound file's name cannot: the workstation looks its sound up with "!" instead.
        const Column& numbers = *mes.find("abs_abs");
        // Finds the first row whose high 32 bits equal the first station's number; when no object
        // fell to that station, no name changes. soundObjectRows uses the same test, so this row
        // heads its list.
        for (std::size_t row = 0; row < mes.rowCount(); ++row) {
            if (numbers.integer(row) >> 32 == m_world.enterprises().front().number) {
                mes.find("name")->setText(row, win("Трансформаторная подстанция ТП-10/0,4 кВ"));
                break;
            }
        }
    }

    static std::string moduleBits(std::initializer_list<int32_t> modules)
    {
        // Module m sets bit (m - 1) % 8 of byte (m - 1) / 8, so module 34 sets bit 1 of byte 4.
        std::string block(ModuleBlockSize, '\0');
        for (int32_t m : modules)
            block[(m - 1) / 8] = static_cast<char>(block[(m - 1) / 8] | (1 << ((m - 1) % 8)));
        return block;
    }

    static std::string actionBits(std::initializer_list<int32_t> modules, int actions)
    {
        // Each module owns 8 bytes, and its actions are bits counted from the first of them.
        // Module 34 with 2 actions sets bits 0 and 1 of byte 264. With 13 actions, byte (m - 1) *
        // 8 is full and the next byte holds bits 0 to 4.
        std::string block(ActionBlockSize, '\0');
        for (int32_t m : modules) {
            for (int a = 1; a <= actions; ++a) {
                const std::size_t byte = static_cast<std::size_t>(m - 1) * 8 + (a - 1) / 8;
                block[byte] = static_cast<char>(block[byte] | (1 << ((a - 1) % 8)));
            }
        }
        return block;
    }

    void makeLevels()
    {
        ServerTable& ud = m_world.addTable(std::string(Table_Levels));
        addKeyColumns(ud);
        ud.addColumn({"name", gfVarText});
        ud.addColumn({"level", gfInteger});
        ud.addColumn({"mesto", gfInteger});
        ud.addColumn({"prog", gfBlock, ModuleBlockSize});
        ud.addColumn({"progd", gfBlock, ActionBlockSize});
        // The kind column carries its own list of codes 1 to 4 with their names.
        Column& kind = ud.addColumn({"vid", gfByteLookup, 1, 31});
        kind.lookup() = {{1, win("Дежурная служба")}, {2, win("Пожарная часть")},
                         {3, win("Управление")}, {4, win("Администрирование")}};

        // The dispatcher level is tied to the first fire unit of city 12.
        const uint16_t ownUnit = m_cities[cityPosition(12)].fireUnits.front();
        struct Level { const char* name; int32_t level; int32_t mesto; std::string prog; std::string progd; int32_t kind; };
        const Level levels[] = {
            {"Дежурный оператор", 1, 0, moduleBits({34}), actionBits({34}, 2), 1},
            {"Диспетчер ПСЧ-1 Иваново", 2, ownUnit, moduleBits({34}), actionBits({34}, 2), 2},
            {"Областное управление", 3, 0, moduleBits({34}), actionBits({34}, 2), 3},
            {"Региональное управление", 4, 0, moduleBits({34}), actionBits({34}, 2), 3},
            {"Главное управление", 5, 0, moduleBits({34}), actionBits({34}, 2), 3},
            {"Инженер связи", 8, 0, moduleBits({1, 2, 3, 4}), actionBits({1, 2, 3, 4}, 2), 4},
            {"Администратор", 9, 0, moduleBits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 34, 36, 56}),
             actionBits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 34, 36, 56}, 13), 4},
        };
        for (const Level& l : levels) {
            const std::size_t row = ud.appendRecord();
            ud.find("name")->setText(row, win(l.name));
            ud.find("level")->setInteger(row, l.level);
            ud.find("mesto")->setInteger(row, l.mesto);
            ud.find("prog")->setBlock(row, l.prog);
            ud.find("progd")->setBlock(row, l.progd);
            ud.find("vid")->setInteger(row, l.kind);
        }
    }

    void makeUsers()
    {
        ServerTable& users = m_world.addTable(std::string(Table_Users));
        addKeyColumns(users);
        users.addColumn({"name", gfVarText});
        users.addColumn({"level", gfInteger});
        users.addColumn({"password", gfVarText});
        users.addColumn({"wplace", gfByte});
        users.addColumn({"city", gfVarText});

        const std::string ivanovo = cityText(12, win("Иваново"));
        const std::string moscow = cityText(1, win("Москва"));
        struct User { const char* password; const char* name; int32_t level; int32_t wplace; const std::string* city; const char* role; };
        const User demo[] = {
            {"1111", "Иванов И. И.", 1, 0, &ivanovo, "оператор базового рабочего места"},
            {"2222", "Петрова А. С.", 2, 0, &ivanovo, "оператор со своей пожарной частью (ПСЧ-1 Иваново)"},
            {"3333", "Смирнов В. Н.", 3, 1, &ivanovo, "областное управление (Ивановская область)"},
            {"4444", "Кузнецов Д. А.", 4, 2, &ivanovo, "региональное управление (Центральный федеральный округ)"},
            {"5555", "Соколов Е. П.", 5, 3, &moscow, "главное управление (вся Россия)"},
            {"9999", "Администратор", 9, 0, &moscow, "администратор пользователей (users) и оператор"},
            {"7777", "Волков Р. Т.", 8, 0, &moscow, "инженер: ни alarmdesk, ни users ему не разрешены"},
        };
        TCryptLib cipher;
        for (const User& u : demo) {
            const std::size_t row = users.appendRecord();
            users.find("name")->setText(row, win(u.name));
            users.find("level")->setInteger(row, u.level);
            // Only the EncryptToHex text of the password goes into the table; the plain password
            // stays in demoUsers, along with the user's name, level and role.
            users.find("password")->setText(row, cipher.EncryptToHex(u.password));
            users.find("wplace")->setInteger(row, u.wplace);
            users.find("city")->setText(row, *u.city);
            m_world.demoUsers().push_back({u.password, win(u.name), u.level, u.wplace, win(u.role)});
        }
    }

    void makeControlledUsers()
    {
        ServerTable& cuser = m_world.addTable(std::string(Table_ControlledUsers));
        addKeyColumns(cuser);
        // The administration tool reads the user name as the 7th field and the desk kind as the 9th.
        cuser.addColumn({"iduser", gfInteger});
        cuser.addColumn({"host", gfVarText});
        cuser.addColumn({"level", gfInteger});
        cuser.addColumn({"city", gfVarText});
        cuser.addColumn({"nameuser", gfVarText});
        cuser.addColumn({"active", gfBoolean});
        cuser.addColumn({"prog", gfInteger});
        cuser.addColumn({"lastconn", gfDateTime});

        const ServerTable& users = *m_world.table(Table_Users);
        // Desk kinds: 1 duty operator, 2 fire-service workstation, 3 police workstation.
        const struct { std::size_t userRow; int32_t kind; } watched[] = {{0, 2}, {1, 2}, {2, 2}, {0, 1}};
        for (const auto& w : watched) {
            const std::size_t row = cuser.appendRecord();
            // Linked by the users row's key rather than its position; level, city and name are
            // read from that same row.
            cuser.find("iduser")->setInteger(row, users.key(w.userRow));
            cuser.find("host")->setText(row, "127.0.0.1");
            cuser.find("level")->setInteger(row, users.find("level")->integer(w.userRow));
            cuser.find("city")->setText(row, users.find("city")->text(w.userRow));
            cuser.find("nameuser")->setText(row, users.find("name")->text(w.userRow));
            cuser.find("active")->setInteger(row, 0);
            cuser.find("prog")->setInteger(row, w.kind);
            cuser.find("lastconn")->setReal(row, 0.0);
        }
    }

    WorldOptions m_options;
    Random m_random;
    World m_world;
    NameBook m_names;
    std::vector<CityRef> m_cities;
    std::vector<std::size_t> m_enterpriseCity;
};

} // namespace

ObjectPlace objectPlace(int32_t cityNumber, int64_t objectNumber)
{
    // An unknown city number gives a default ObjectPlace. Otherwise the point depends only on the
    // city and the object number, so every call gives the same point.
    const geography::City* city = geography::city(cityNumber);
    if (!city)
        return {};
    // A scrambled object number gives a point spread evenly over a disc around the centre; bigger
    // cities get wider discs.
    uint64_t h = static_cast<uint64_t>(objectNumber) + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    constexpr double Pi = 3.14159265358979323846;
    constexpr double KmPerDegree = 111.2;
    // The low 32 bits give the angle as a fraction of a full turn.
    const double angle = static_cast<double>(h & 0xFFFFFFFFu) / 4294967296.0 * 2 * Pi;
    // The square root of the high 32 bits' fraction spreads points evenly over the disc's area
    // instead of crowding them at its centre.
    const double spread = std::sqrt(static_cast<double>(h >> 32) / 4294967296.0);
    // The radius grows with the square root of the city's weight: weight 25 gives at most 2 + 1.2
    // * 5 = 8 km.
    const double radiusKm = (2.0 + 1.2 * std::sqrt(static_cast<double>(city->weight))) * spread;
    const double latitude = city->latitude + radiusKm * std::sin(angle) / KmPerDegree;
    // A degree of longitude shrinks with the cosine of latitude. At 60 degrees it spans half of
    // 111.2 km, so the same eastward distance takes twice the degrees.
    const double longitude = city->longitude
        + radiusKm * std::cos(angle) / (KmPerDegree * std::cos(city->latitude * Pi / 180));
    return {longitude, latitude};
}

World generateWorld(const WorldOptions& options)
{
    return Generator(options).run();
}

std::size_t addObject(World& world, const ObjectFields& fields)
{
    ServerTable& mes = *world.table(Table_Objects);
    // at() throws std::out_of_range for an enterprise index past the end of the list.
    Enterprise& enterprise = world.enterprises().at(fields.enterprise);
    const std::size_t row = mes.appendRecord();
    const std::size_t hash = enterprise.cityText.find('#');
    // The object's city is the part of the station's city text after "#", or the whole text when
    // it has no "#".
    const std::string_view cityName = hash == std::string::npos
        ? std::string_view(enterprise.cityText) : std::string_view(enterprise.cityText).substr(hash + 1);
    // The station number goes in the high 32 bits and its running count in the low 32 bits. The
    // count is raised first, so the third object of station 4 gets (4 << 32) | 3 = 17179869187.
    const int64_t number = (static_cast<int64_t>(enterprise.number) << 32) | ++enterprise.lastObject;
    // Columns by position: the generator defined them in this order.
    mes.column(2).setInteger(row, fields.status);
    mes.column(3).setText(row, cityName);
    mes.column(4).setText(row, fields.name);
    mes.column(5).setText(row, enterprise.agency);
    mes.column(6).setInteger(row, number);
    mes.column(7).setText(row, fields.phone);
    mes.column(8).setText(row, fields.address);
    mes.column(9).setInteger(row, fields.mesto[0]);
    mes.column(10).setInteger(row, fields.mesto[1]);
    mes.column(11).setInteger(row, fields.mesto[2]);
    const ObjectPlace place = objectPlace(enterprise.cityNumber, number);
    // Looked up by name, so a table without "lon" or "lat" still takes the object, just without
    // that coordinate.
    if (Column* lon = mes.find("lon"))
        lon->setReal(row, place.longitude);
    if (Column* lat = mes.find("lat"))
        lat->setReal(row, place.latitude);
    return row;
}

} // namespace msgserver
