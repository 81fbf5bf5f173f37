#pragma once
// The object list of the main window: which monitored objects are shown, in which order, and the
// counters and captions of the three alarm filter buttons.
//
// rebuild() runs on every change of a filter, the tree selection, the sort column and the "mes"
// table. Rows are sorted by comparing (prefix, text) pairs in place: no key strings are built.

#include "enterprise_list.h"
#include "fire_unit_chooser.h"
#include "object_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace alarmdesk {

struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class AlarmFilter : int { All = 1, Warnings = 2, Fires = 3 };

// Kinds of region tree nodes; the selected node's kind restricts the list.
enum TreeKind : int { Tree_Enterprise = 0, Tree_City = 1, Tree_Region = 2, Tree_District = 3, Tree_Country = 4 };

inline constexpr int CityMaskSize = 1000000;

struct ObjectListSettings
{
    std::string query1;   // search boxes, Windows-1251 as typed
    std::string query2;
    bool andMode = true;  // "И" checked; otherwise "ИЛИ"
    AlarmFilter alarmFilter = AlarmFilter::All;
    int sortColumn = 1;   // 1 to 9
    int treeKind = Tree_Enterprise; // kind of the selected node; 0 before any selection
    int32_t treeEnterprise = -1;     // the enterprise of a selected enterprise node, else -1
    const std::vector<uint8_t>* cityMask = nullptr; // CityMaskSize bytes, 1 = shown
    int operatorLevel = 0;
    int32_t ownFireUnit = 0;
    std::string allCaption; // text 0 of the text table ("Все")
};

struct AlarmButtonLook
{
    std::string caption; // Windows-1251
    Rgb border;
    Rgb text;
};

class ObjectList
{
public:
    enum Columns { Col_Number, Col_Status, Col_City, Col_Name, Col_Agency, Col_Tel, Col_Address,
                   Col_Unit1, Col_Unit2, Col_Unit3, NUM_COLUMNS };

    void rebuild(const ObjectSource& objects, const EnterpriseList& enterprises,
                 const FireUnitChooser& fireUnits, const ObjectListSettings& settings);

    // Shown rows: the source row of each list row, in list order.
    const std::vector<int>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    int total() const { return m_total; }
    int warnings() const { return m_warnings; }
    int fires() const { return m_fires; }
    const std::vector<int64_t>& ownObjects() const { return m_ownObjects; }

    const AlarmButtonLook& allButton() const { return m_allButton; }
    const AlarmButtonLook& warningButton() const { return m_warningButton; }
    const AlarmButtonLook& fireButton() const { return m_fireButton; }

    // Text of a cell of list row `row` (0-based, without the header); the status column is drawn,
    // its text is empty.
    std::string cellText(const ObjectSource& objects, const EnterpriseList& enterprises,
                         const FireUnitChooser& fireUnits, int row, int column) const;

private:
    void sortRows(const ObjectSource& objects, const EnterpriseList& enterprises,
                  const FireUnitChooser& fireUnits, int sortColumn);
    void updateButtons(const std::string& allCaption);

    std::vector<int> m_rows;
    std::vector<int64_t> m_ownObjects;
    int m_total = 0;
    int m_warnings = 0;
    int m_fires = 0;
    AlarmButtonLook m_allButton, m_warningButton, m_fireButton;
};

} // namespace alarmdesk
