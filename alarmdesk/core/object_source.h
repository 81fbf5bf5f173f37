#pragma once
// Read access to the monitored objects (server table "mes") by row, as the object list needs it.
//
// The object list is rebuilt from this interface rather than from the table engine directly, so
// the rebuild can be tested and measured on plain columns; the program adapts its "mes" table.

#include <cstdint>
#include <string_view>

namespace alarmdesk {

// Object statuses.
enum ObjectStatus : int32_t {
    Status_Normal = 1,
    Status_Warning = 2,
    Status_Fire = 3,
    Status_FireUnconfirmable = 5, // counts and filters as a fire but cannot be confirmed
};

inline bool isFireStatus(int32_t status) { return status == Status_Fire || status == Status_FireUnconfirmable; }

class ObjectSource
{
public:
    virtual ~ObjectSource() = default;
    virtual int count() const = 0;
    virtual int32_t status(int row) const = 0;
    virtual std::string_view name(int row) const = 0;    // texts are Windows-1251
    virtual std::string_view city(int row) const = 0;    // the record's own "city" field
    virtual std::string_view nameoa(int row) const = 0;
    virtual std::string_view tel(int row) const = 0;
    virtual std::string_view address(int row) const = 0;
    // Fire-unit codes of "mesto", "mesto_2", "mesto_3" (which = 0, 1, 2); 0 = none.
    virtual int32_t fireUnit(int row, int which) const = 0;
    // Whether the table has a "mesto" field (its position is known).
    virtual bool hasFireUnits() const = 0;
    virtual int64_t objectNumber(int row) const = 0; // "abs_abs"
};

// The enterprise index of an object number: its high 32 bits.
inline int32_t enterpriseIndexOf(int64_t objectNumber) { return static_cast<int32_t>(objectNumber >> 32); }

} // namespace alarmdesk
