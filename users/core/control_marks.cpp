/*
 * Maps clicks and records of the controlled-users table to a user's desk-kind marks:
 * controlledRecord scans the table's view for a (user, kind) record, controlMarks asks it once per
 * kind, and toggleControlMark deletes the found record or appends a new one.
 */
#include "control_marks.h"

namespace users {
namespace {

constexpr int UserNameField = 6; // the 7th field
constexpr int KindField = 8;     // the 9th field

} // namespace

std::optional<int> deskKindAt(int x)
{
    // The bounds leave gaps at 21 and 46, so x = 30 gives kind 2 while x = 21 or x = 46 gives
    // none.
    if (x > 0 && x <= 20)
        return 1;
    if (x > 21 && x < 46)
        return 2;
    if (x > 46 && x < 87)
        return 3;
    return std::nullopt;
}

std::optional<int> controlledRecord(const records::TGFBaseC& controlled, std::string_view userName, int kind)
{
    // A table without a 9th field cannot hold any mark.
    if (controlled.FieldCount() <= static_cast<std::size_t>(KindField))
        return std::nullopt;
    const records::FieldGFB& name = controlled.Field(UserNameField);
    const records::FieldGFB& desk = controlled.Field(KindField);
    const auto& view = controlled.View();
    for (std::size_t i = 0; i < view.size(); ++i) {
        // The first match returns its view index plus one, so the third view row gives 3.
        if (desk.IntegerAt(view[i]) == kind && name.TextAt(view[i]) == userName)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::array<bool, DeskKinds> controlMarks(const records::TGFBaseC& controlled, std::string_view userName)
{
    std::array<bool, DeskKinds> marks{};
    for (int kind = 1; kind <= DeskKinds; ++kind)
        marks[static_cast<std::size_t>(kind - 1)] = controlledRecord(controlled, userName, kind).has_value();
    return marks;
}

void toggleControlMark(records::TGFBaseC& controlled, std::string_view userName, int kind, double now)
{
    // Nothing is toggled while the table is being edited.
    if (controlled.Editing())
        return;
    if (const auto position = controlledRecord(controlled, userName, kind)) {
        controlled.SetRecordIndex(*position);
        controlled.DeleteCurrent();
        return;
    }
    if (!controlled.Append())
        return;
    records::FieldGFB* name = controlled.FieldByName("nameuser");
    records::FieldGFB* active = controlled.FieldByName("active");
    records::FieldGFB* desk = controlled.FieldByName("prog");
    records::FieldGFB* last = controlled.FieldByName("lastconn");
    // Cancel drops the appended record when any of the four columns is absent, so no half-filled
    // record is posted.
    if (!name || !active || !desk || !last) {
        controlled.Cancel();
        return;
    }
    name->SetAsString(userName);
    active->SetAsBoolean(false);
    desk->SetAsInteger(kind);
    last->SetAsDateTime(now);
    controlled.Post();
}

} // namespace users
