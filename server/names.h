#pragma once
// Believable texts for the demo world: names of monitored sites, street addresses, telephone
// numbers, security agencies and people. The word lists are converted to Windows-1251 once, and
// every text is then composed directly in Windows-1251, so a million objects take no conversions.

#include "random.h"

#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

class NameBook
{
public:
    NameBook();

    // "Школа №12", "Детский сад №5 «Ромашка»", "Склад ООО «Техноснаб»", ...
    void objectName(Random& random, std::string& out) const;
    // "ул. Ленина, д. 12", "пр-т Мира, д. 5, корп. 2"
    void streetAddress(Random& random, std::string& out) const;
    // "8 (495) 123-45-67": the city code and a local number filling ten digits in all.
    void phone(Random& random, std::string_view code, std::string& out) const;
    // "ЧОП «Бастион»", or the police guard service of the city
    std::string agencyName(Random& random, std::string_view cityName) const;
    // "Петров А. В." (at most 20 characters, it travels as name21)
    std::string personName(Random& random) const;

private:
    std::vector<std::string> m_streets;
    std::vector<std::string> m_streetKinds;
    std::vector<std::string> m_quoted;
    std::vector<std::string> m_firmStems;
    std::vector<std::string> m_firmEnds;
    std::vector<std::string> m_guards;
    std::vector<std::string> m_surnames;
    std::vector<std::string> m_initials;
    std::string m_no;       // "№"
    std::string m_open;     // "«"
    std::string m_close;    // "»"
    std::string m_house;    // ", д. "
    std::string m_block;    // ", корп. "
    std::vector<std::string> m_numbered; // "Школа", "Гимназия", ... followed by a number
    std::vector<std::string> m_named;    // "Магазин", "ТЦ", ... followed by a quoted name
    std::vector<std::string> m_firmSites; // "Склад ООО", "Офис АО", ... followed by a firm name
    std::string m_kindergarten;
    std::string m_guardService; // "ОВО по г. "
    std::string m_femaleEnd;    // "а" for surnames of women
};

} // namespace msgserver
