#pragma once
// Errors of value conversions, and the switch that turns range errors into truncation.
//
// The administration tool reports an out-of-range value to the operator, so its tables raise
// RangeError. The duty workstation must never stop on a value, so its tables keep the low-order
// bytes of the value instead (the text "300" on a byte field stores 44). One flag of the table
// selects the behaviour; every conversion goes through the same code.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace records {

enum class RangeChecks : unsigned char {
    Raise,             // administration tool: out-of-range values raise RangeError
    KeepLowOrderBytes, // duty workstation: out-of-range values are truncated to their width
};

class RangeError : public std::range_error
{
public:
    using std::range_error::range_error;
};

// A text that must be a number and is not (reading a text field as a float).
class ConversionError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The value when it lies in low..high; otherwise RangeError, or its low-order bytes when the
// table keeps them.
template <typename T>
T fitOrTruncate(int64_t value, int64_t low, int64_t high, RangeChecks checks, const char* what)
{
    if ((value < low || value > high) && checks == RangeChecks::Raise)
        throw RangeError(std::string(what) + ": " + std::to_string(value) + " is outside " +
                         std::to_string(low) + ".." + std::to_string(high));
    return static_cast<T>(static_cast<uint64_t>(value));
}

} // namespace records
