#pragma once
// Events of monitored objects: the status change that goes with an event, logged for the clients,
// and the event's entry in the day archive at the server's local time.
//
// Everything here works on the world under its lock; `now` is the server's local date-time.

#include "world.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace msgserver {

inline constexpr int32_t Status_Normal = 1;
inline constexpr int32_t Status_Warning = 2;
inline constexpr int32_t Status_Fire = 3;

// The live "mes" row whose "n_abs" is `key`, or whose "abs_abs" is `number`.
std::optional<std::size_t> objectRowByKey(const World& world, int64_t key);
std::optional<std::size_t> objectRowByNumber(const World& world, int64_t number);

int32_t objectStatus(const World& world, std::size_t row);
// Sets the status; the clients are told only when it changed.
void setObjectStatus(World& world, std::size_t row, int32_t status);

// Appends an event of the object to the day archive; false when the day is full.
bool recordObjectEvent(World& world, std::size_t row, uint8_t eventClass, std::string_view description, double now);

// A fire: status 3 and a fire event (one of the fire descriptions, by variant).
void raiseFire(World& world, std::size_t row, double now, uint32_t variant = 0);
// A warning: status 2 and a warning event.
void raiseWarning(World& world, std::size_t row, double now, uint32_t variant = 0);
// Back to normal: status 1 and the restore event that fits what the object was (the end of a
// warning, or a restore after a fire).
void restoreObject(World& world, std::size_t row, double now);
// A fire confirmed by an operator ("Mes_PodTr", or "Mes_PodTrP" by one with an own fire unit): the
// object of that "abs_abs" goes back to status 1 and a confirmation event is archived. False when
// no live object has the number; nothing changes then.
bool confirmFire(World& world, int64_t number, bool byFireUnit, double now);

// Hours between Moscow time, which the server keeps, and the time at the object's city: the
// offset the workstation adds for the source's time column (0 west of Moscow time).
uint8_t sourceHoursOf(const World& world, std::size_t row);

} // namespace msgserver
