#pragma once
// Local date-times as the protocol carries them: days since 1899-12-30, the fraction being the
// time of day.

namespace msgserver {

// The local date-time now.
double oleNow();

} // namespace msgserver
