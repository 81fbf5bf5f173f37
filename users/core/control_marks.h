#pragma once
// The "Контроль" marks of the users grid: which desk kinds report a user's connections. The
// controlled-users table (third in the server's list) holds one record per watched (user, kind);
// its 7th field is the user name and its 9th the kind: 1 "ДО", 2 "ZUV", 3 "МВД".

#include "records/tgfbasec.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace users {

inline constexpr int DeskKinds = 3;
// Where each mark's text starts in the cell, in pixels from its left edge.
inline constexpr std::array<int, DeskKinds> MarkOffsets = {2, 21, 46};
inline constexpr std::array<const char*, DeskKinds> MarkTexts = {"ДО", "ZUV", "МВД"}; // UTF-8

// The kind a double-click at `x` pixels into the cell picks; none between and beyond the marks.
std::optional<int> deskKindAt(int x);

// The view position (1-based) of the record for (user, kind); none when there is none.
std::optional<int> controlledRecord(const records::TGFBaseC& controlled, std::string_view userName, int kind);

// The three marks of a user: true where a record exists.
std::array<bool, DeskKinds> controlMarks(const records::TGFBaseC& controlled, std::string_view userName);

// Double-click on a mark: deletes the user's record of that kind, or appends one (not linked,
// last connection now). Either leaves as a block for the server.
void toggleControlMark(records::TGFBaseC& controlled, std::string_view userName, int kind, double now);

} // namespace users
