/*
 * Filters, counts and orders the rows of an object source for the main window's list. rebuild
 * walks every source row once. A row is shown when the region tree, the alarm filter and the two
 * search queries all let it through, and, for a restricted operator, when one of its three fire
 * units is the own unit. The counters ignore those filters and follow only the operator's
 * fire-unit rule. sortRows then reorders the shown rows by a one-character prefix and a
 * case-insensitive Windows-1251 text, and updateButtons turns the counters into the three button
 * captions and colours.
 */
#include "object_list.h"

#include "records/cp1251.h"

#include <algorithm>
#include <string_view>

namespace alarmdesk {
namespace {

constexpr Rgb Grey{128, 128, 128};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Quiet{8, 55, 114};

// Tree_Enterprise with no enterprise chosen (-1) and Tree_Country show everything. City, region
// and district nodes look up the enterprise's city number in the mask: city 42 is shown only when
// byte 42 is nonzero.
bool cityShownByTree(const ObjectListSettings& s, const EnterpriseList& enterprises, int32_t enterprise)
{
    if (s.treeKind == Tree_Enterprise)
        return s.treeEnterprise < 0 || enterprise == s.treeEnterprise;
    if (s.treeKind == Tree_Country)
        return true;
    const int32_t cityNumber = enterprises.cityNumber(enterprise);
    if (cityNumber < 0) // no "#" (or no enterprise): the tree cannot place it, so it stays visible
        return true;
    // With no mask, or a city number past its end, the row is hidden.
    if (!s.cityMask || cityNumber >= static_cast<int32_t>(s.cityMask->size()))
        return false;
    return (*s.cityMask)[static_cast<std::size_t>(cityNumber)] != 0;
}

bool matchesQuery(std::string_view query, std::string_view name, std::string_view tel, std::string_view city,
                  std::string_view nameoa, std::string_view address)
{
    using records::cp1251::containsNoCase;
    // An empty query never matches here; passesSearch handles empty boxes itself, so one empty box
    // does not block the other.
    if (query.empty())
        return false;
    return containsNoCase(name, query) || containsNoCase(tel, query) || containsNoCase(city, query) ||
           containsNoCase(nameoa, query) || containsNoCase(address, query);
}

bool passesSearch(const ObjectListSettings& s, const ObjectSource& objects, int row, std::string_view enterpriseCity)
{
    if (s.query1.empty() && s.query2.empty())
        return true;
    const std::string_view name = objects.name(row), tel = objects.tel(row), nameoa = objects.nameoa(row),
                           address = objects.address(row);
    // Query 1 is checked against the enterprise's city name and query 2 against the record's own
    // city field; the other four texts are the same for both.
    const bool match1 = matchesQuery(s.query1, name, tel, enterpriseCity, nameoa, address);
    const bool match2 = matchesQuery(s.query2, name, tel, objects.city(row), nameoa, address);
    // AND mode ignores an empty box: with only query 1 typed, the row needs match1 alone. OR mode
    // needs any match.
    if (s.andMode)
        return (s.query1.empty() || match1) && (s.query2.empty() || match2);
    return match1 || match2;
}

bool passesAlarmFilter(AlarmFilter filter, int32_t status)
{
    switch (filter) {
    case AlarmFilter::Warnings:
        return status != Status_Normal;
    case AlarmFilter::Fires:
        return isFireStatus(status);
    case AlarmFilter::All:
        break;
    }
    return true;
}

struct SortKey
{
    char prefix;
    std::string_view text;
};

} // namespace

void ObjectList::rebuild(const ObjectSource& objects, const EnterpriseList& enterprises,
                         const FireUnitChooser& fireUnits, const ObjectListSettings& s)
{
    m_rows.clear();
    m_ownObjects.clear();
    m_total = m_warnings = m_fires = 0;

    const bool unitsKnown = objects.hasFireUnits();
    // Restriction needs a nonzero operator level, a known fire-unit field and an own unit above 0.
    const bool restricted = s.operatorLevel != 0 && unitsKnown && s.ownFireUnit > 0;
    const int count = objects.count();
    for (int row = 0; row < count; ++row) {
        const bool unitMatch = unitsKnown && (objects.fireUnit(row, 0) == s.ownFireUnit ||
                                              objects.fireUnit(row, 1) == s.ownFireUnit ||
                                              objects.fireUnit(row, 2) == s.ownFireUnit);
        // Level-0 operators count every row. Others count a row only when fire-unit fields are
        // known and there is either no own unit or a match, whatever the filters show.
        const bool counts = s.operatorLevel == 0 || (unitsKnown && (s.ownFireUnit <= 0 || unitMatch));
        const int32_t status = objects.status(row);
        const int32_t enterprise = enterpriseIndexOf(objects.objectNumber(row));

        bool shown = cityShownByTree(s, enterprises, enterprise) && passesAlarmFilter(s.alarmFilter, status);
        shown = shown && passesSearch(s, objects, row, enterprises.cityName(enterprise));
        // Each restricted row that carries the own unit is collected, even when the filters hide
        // it.
        if (restricted) {
            if (!unitMatch)
                shown = false;
            else
                m_ownObjects.push_back(objects.objectNumber(row));
        }
        if (shown)
            m_rows.push_back(row);
        if (counts) {
            ++m_total;
            // Any status above Status_Warning counts as a fire, Status_FireUnconfirmable included.
            if (status == Status_Warning)
                ++m_warnings;
            else if (status > Status_Warning)
                ++m_fires;
        }
    }
    // Sorting runs on the shown rows only, after all counting is done.
    sortRows(objects, enterprises, fireUnits, s.sortColumn);
    updateButtons(s.allCaption);
}

void ObjectList::sortRows(const ObjectSource& objects, const EnterpriseList& enterprises,
                          const FireUnitChooser& fireUnits, int sortColumn)
{
    // Keys point into the source's storage; only the fire-unit columns need texts of their own.
    std::vector<std::string> unitTexts;
    std::vector<SortKey> keys(m_rows.size());
    // Sized once before any key points into it, so the views into it stay valid.
    if (sortColumn >= Col_Unit1 && sortColumn <= Col_Unit3)
        unitTexts.resize(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const int row = m_rows[i];
        const int32_t enterprise = enterpriseIndexOf(objects.objectNumber(row));
        switch (sortColumn) {
        // Status column: prefix '0' for any alarm and '1' for normal, so alarmed objects come
        // first and each group is ordered by name.
        case 1: keys[i] = {objects.status(row) == Status_Normal ? '1' : '0', objects.name(row)}; break;
        case 2: keys[i] = {'0', enterprises.cityName(enterprise)}; break;
        case 4: keys[i] = {'0', enterprises.agencyName(enterprise)}; break;
        case 5: keys[i] = {'0', objects.tel(row)}; break;
        case 6: keys[i] = {'0', objects.address(row)}; break;
        case Col_Unit1: case Col_Unit2: case Col_Unit3:
            unitTexts[i] = fireUnits.cellText(objects.fireUnit(row, sortColumn - Col_Unit1));
            keys[i] = {'0', unitTexts[i]};
            break;
        // Column 0, the name column and any unknown column sort by name.
        default: keys[i] = {'0', objects.name(row)}; break;
        }
    }
    std::vector<uint32_t> order(m_rows.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted rather than rows. The stable sort keeps source order between equal keys,
    // so two objects of the same name stay as the source lists them.
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) {
        if (keys[a].prefix != keys[b].prefix)
            return keys[a].prefix < keys[b].prefix;
        return records::cp1251::compareNoCase(keys[a].text, keys[b].text) < 0;
    });
    std::vector<int> sorted(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = m_rows[order[i]];
    m_rows.swap(sorted);
}

void ObjectList::updateButtons(const std::string& allCaption)
{
    using records::cp1251::fromUtf8;
    // Converted to Windows-1251 once, on the first call.
    static const std::string warning = fromUtf8("Предупреждение");
    static const std::string fire = fromUtf8("Пожар");

    // For example, caption "Все" with 12 counted rows gives "Все-12". Only the warning and fire
    // buttons drop the count when it is zero.
    m_allButton = {allCaption + "-" + std::to_string(m_total), Grey, Quiet};
    if (m_warnings > 0)
        m_warningButton = {warning + "-" + std::to_string(m_warnings), Grey, Blue};
    else
        m_warningButton = {warning, Grey, Quiet};
    if (m_fires > 0)
        m_fireButton = {fire + "-" + std::to_string(m_fires), Red, Red};
    else
        m_fireButton = {fire, Grey, Quiet};
}

std::string ObjectList::cellText(const ObjectSource& objects, const EnterpriseList& enterprises,
                                 const FireUnitChooser& fireUnits, int listRow, int column) const
{
    if (listRow < 0 || listRow >= rowCount())
        return {};
    const int row = m_rows[static_cast<std::size_t>(listRow)];
    const int32_t enterprise = enterpriseIndexOf(objects.objectNumber(row));
    switch (column) {
    // The number column is the 1-based list position, not the object number.
    case Col_Number: return std::to_string(listRow + 1);
    case Col_City: return std::string(enterprises.cityName(enterprise));
    case Col_Name: return std::string(objects.name(row));
    case Col_Agency: return std::string(enterprises.agencyName(enterprise));
    case Col_Tel: return std::string(objects.tel(row));
    case Col_Address: return std::string(objects.address(row));
    case Col_Unit1: case Col_Unit2: case Col_Unit3:
        return fireUnits.cellText(objects.fireUnit(row, column - Col_Unit1));
    // The status column lands here and gets empty text.
    default: return {};
    }
}

} // namespace alarmdesk
