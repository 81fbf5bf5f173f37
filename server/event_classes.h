#pragma once
// What the class byte of an archive event means, and the descriptions the server writes for each
// class. This is the one place that ties a class to its meaning: the simulator, the control
// channel, confirmations and the generated history all take their classes and texts from here.
//
// The workstation colours events by class: 1 blue; 2 red (fires); 4, 6, 8 maroon (troubles);
// 5, 7, 9 grey (their ends); 10, 12 red (alarms that are not fires); 11, 13 white (returns to
// normal); 14 green (confirmations).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace msgserver {

enum EventClass : uint8_t {
    Event_Armed = 1,           // the station armed the object
    Event_Fire = 2,            // a fire alarm: the object's status becomes 3
    Event_Fault = 4,           // a loop or detector fault
    Event_FaultCleared = 5,
    Event_Tamper = 6,          // a device casing opened
    Event_TamperCleared = 7,
    Event_PowerLost = 8,       // mains power lost, running on battery
    Event_PowerRestored = 9,
    Event_Warning = 10,        // a pre-alarm: the object's status becomes 2
    Event_WarningCleared = 11, // a warning ended: the object is normal again
    Event_LinkLost = 12,       // the object's device stopped reporting
    Event_Restored = 13,       // the object is normal again after a fire or a lost link
    Event_Confirmation = 14,   // an operator confirmed a fire: the object's status becomes 1
};

struct EventClassInfo
{
    uint8_t code = 0;
    const char* meaning = "";               // UTF-8, for logs and help texts
    std::vector<std::string> descriptions;  // Windows-1251, at least one
};

// Every class the server writes, in code order.
std::span<const EventClassInfo> eventClasses();
// The class with this code; nullptr for a code the server does not write itself.
const EventClassInfo* eventClass(uint8_t code);
// One of the class's descriptions (variant modulo their number); empty for an unknown class.
const std::string& eventDescription(uint8_t code, uint32_t variant = 0);

// Fire descriptions that mark a non-alarm (they begin with "О"): the workstation draws them white
// and never sounds them. Only the generated history uses them, now and then.
std::span<const std::string> quietFireDescriptions();

// The descriptions of a confirmation by a duty operator and by an operator with an own fire unit.
const std::string& confirmationDescription(bool byFireUnit);

} // namespace msgserver
