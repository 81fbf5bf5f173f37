// Value conversions of FieldGFB: text forms, number and truth readings, and the edit setters.

#include "records/cp1251.h"
#include "records/datetime.h"
#include "records/fieldgfb.h"
#include "records/tgfbasec.h"

#include <cmath>
#include <limits>

namespace records {

namespace {

// The bounds are held as int64_t so that 64-bit parsed or passed values compare against them
// without wrapping.
constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t UInt32Max = std::numeric_limits<uint32_t>::max();

// Digits are prepended from the lowest nibble up, and the do-while gives 0 one digit. The text is
// then left-padded to at least four characters, so 0x1A gives "001A" and 0x12345 gives "12345".
std::string hexText(uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text;
}

// A text that parses as a decimal integer, or 0.
int64_t decimalOrZero(std::string_view text)
{
    // A failed parse and a literal "0" give the same result, so callers cannot tell them apart.
    return parseDecimal(text).value_or(0);
}

} // namespace

// Out-of-range handling follows the table's current Checks setting, and the field name goes along
// for any message.
template <typename T>
T FieldGFB::narrow(int64_t value, int64_t low, int64_t high) const
{
    return fitOrTruncate<T>(value, low, high, m_table->Checks(), m_name.c_str());
}

bool FieldGFB::editing() const
{
    return m_table->Editing();
}

int FieldGFB::cursor() const
{
    const int record = m_table->CursorRecord();
    return record >= 1 && record <= m_table->TotalCount() ? record : 0;
}

// This const method writes m_pending. After the edit ends, the first read drops the edit value,
// and from then on stored values are shown.
bool FieldGFB::pendingForRead() const
{
    if (m_pending && !editing())
        m_pending = false; // an edit value outlives its edit only until the first read
    return m_pending;
}

std::string FieldGFB::dateTimeText(double value) const
{
    return formatDateTime(value, m_table->TableLocale());
}

// Truncation of a float that must fit 32 bits signed; the low-order bytes when it does not and
// the table keeps them (no value at all for NaN and infinities).
static int32_t truncated(double value, const FieldGFB& field, RangeChecks checks)
{
    // std::trunc rounds toward zero, so -2.7 becomes -2.
    const double t = std::trunc(value);
    if (t >= double(Int32Min) && t <= double(Int32Max))
        return static_cast<int32_t>(t);
    if (checks == RangeChecks::Raise)
        throw RangeError(field.Name() + ": " + std::to_string(value) + " does not fit 32 bits");
    if (!std::isfinite(t))
        return 0;
    // The value wraps modulo 2^32. For example, -2147483649 leaves fmod as -2147483649, adding
    // 2^32 gives 2147483647, and that is returned. 4294967297.9 truncates to 4294967297 and yields
    // 1.
    double low = std::fmod(t, 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(low));
}

// ---- Getters ----

std::string FieldGFB::AsString() const
{
    // Only stored values are read here; a pending edit value is not consulted.
    const int record = cursor();
    if (record == 0)
        return std::string(RecordNotFoundText);
    return TextAt(record);
}

std::string FieldGFB::TextAt(int record) const
{
    // When the record has no stored value, each case falls back to its type's default, such as 0,
    // "" or "F".
    const std::size_t i = static_cast<std::size_t>(record - 1);
    const bool has = hasValue(record);
    switch (m_type) {
    case gfInteger: return std::to_string(has ? m_values.get<int32_t>(i) : 0);
    case gfByte: return std::to_string(has ? m_values.get<uint8_t>(i) : 0);
    case gfWord: return std::to_string(has ? m_values.get<uint16_t>(i) : 0);
    case gfInt64: return std::to_string(has ? m_values.get<int64_t>(i) : 0);
    case gfText: return has ? slotText(m_values.element(i)) : std::string();
    case gfVarText: return varTextAt(i);
    // Any nonzero byte reads as "T", not only 1.
    case gfBoolean: return has && m_values.get<uint8_t>(i) != 0 ? "T" : "F";
    case gfSingle: return formatSingle(has ? m_values.get<float>(i) : 0.0f, m_table->TableLocale());
    case gfDouble: return formatFloat(has ? m_values.get<double>(i) : 0.0, m_table->TableLocale());
    case gfCardinal: {
        const uint32_t value = has ? m_values.get<uint32_t>(i) : 0;
        // A Cardinal with this particular field name is stored as a time stamp and shown as a
        // date-time.
        if (m_name == FieldName_StampAsCardinal)
            return dateTimeText(timeStampToDateTime(value));
        return std::to_string(value);
    }
    case gfDateTime: {
        const double value = has ? m_values.get<double>(i) : 0.0;
        // A zero or negative date-time shows as empty text. A zero gfTimeStamp, by contrast, is
        // still formatted.
        return value > 0 ? dateTimeText(value) : std::string();
    }
    case gfBlock: {
        std::string text;
        // Each byte is written as an unsigned decimal followed by a space, trailing space
        // included, so bytes 1 and 255 give "1 255 ".
        for (std::size_t k = 0; k < m_size; ++k) {
            text += std::to_string(has ? static_cast<uint8_t>(m_values.element(i)[k]) : 0);
            text += ' ';
        }
        return text;
    }
    // The list name is shown instead of the code; lookupNameOf gives empty text for code 0 or a
    // code not in the list.
    case gfWordLookup: return lookupNameOf(has ? m_values.get<uint16_t>(i) : 0);
    case gfByteLookup: return lookupNameOf(has ? m_values.get<uint8_t>(i) : 0);
    case gfHexInteger: return hexText(has ? m_values.get<uint32_t>(i) : 0);
    case gfBooleanArray: {
        std::string text;
        for (std::size_t k = 0; k < m_size; ++k)
            text += has && m_values.element(i)[k] != 0 ? 'T' : 'F';
        return text;
    }
    case gfTextArray: {
        std::string text;
        // The element has m_size slots of m_elementSize bytes. Each is quoted and followed by a
        // space, so slots "a" and "" give "\"a\" \"\" ".
        for (std::size_t k = 0; k < m_size; ++k) {
            text += '"';
            if (has)
                text += slotText(m_values.element(i).substr(k * m_elementSize, m_elementSize));
            text += "\" ";
        }
        return text;
    }
    case gfTimeStamp: return dateTimeText(timeStampToDateTime(has ? m_values.get<uint32_t>(i) : 0));
    default: return {}; // the variants without a text form
    }
}

// Reads the stored width for each type and widens it to int64_t. Unsigned widths zero-extend, so
// Cardinal 0xFFFFFFFF gives 4294967295, while gfHexInteger is read as int32_t and sign-extends.
// Pending edits are ignored here.
int64_t FieldGFB::IntegerAt(int record) const
{
    if (!hasValue(record))
        return 0;
    const std::size_t i = static_cast<std::size_t>(record - 1);
    switch (m_type) {
    case gfInteger: case gfInteger_10: case gfInteger_12: case gfInteger_14: case gfInteger_19:
    case gfHexInteger:
        return m_values.get<int32_t>(i);
    case gfByte: case gfBoolean: case gfChar: case gfByteLookup:
        return m_values.get<uint8_t>(i);
    case gfWord: case gfWordLookup:
        return m_values.get<uint16_t>(i);
    case gfCardinal: case gfTimeStamp:
        return m_values.get<uint32_t>(i);
    case gfInt64: case gfInt64_20:
        return m_values.get<int64_t>(i);
    default:
        return 0;
    }
}

int32_t FieldGFB::AsInteger() const
{
    const int record = cursor();
    if (record == 0)
        return 0;
    const bool pending = pendingForRead();
    const std::size_t i = static_cast<std::size_t>(record - 1);
    const bool has = hasValue(record);
    switch (m_type) {
    case gfInteger: case gfByte: case gfBoolean: case gfWord:
        // Only these four types, Single, Double and Cardinal honour a pending edit. The edit
        // integer is cut to its low 32 bits.
        return pending ? static_cast<int32_t>(m_edit.integer) : static_cast<int32_t>(IntegerAt(record));
    case gfText: {
        const auto value = parseDecimal(TextAt(record));
        // Text outside the int32 range, or text that is not a number, yields 0 without raising.
        return value && *value >= Int32Min && *value <= Int32Max ? static_cast<int32_t>(*value) : 0;
    }
    case gfWordLookup: case gfByteLookup:
        // Lookup fields return the code, not the name.
        return static_cast<int32_t>(IntegerAt(record));
    case gfSingle:
        return truncated(pending ? m_edit.single : (has ? m_values.get<float>(i) : 0.0f), *this, m_table->Checks());
    case gfDouble:
        return truncated(pending ? m_edit.real : (has ? m_values.get<double>(i) : 0.0), *this, m_table->Checks());
    case gfDateTime:
        // A DateTime gives its whole day count; a pending edit is not used.
        return truncated(has ? m_values.get<double>(i) : 0.0, *this, m_table->Checks());
    case gfCardinal:
        // A Cardinal above Int32Max goes through narrow, so the range-check mode decides the
        // outcome.
        return narrow<int32_t>(pending ? m_edit.integer : IntegerAt(record), 0, Int32Max);
    default:
        return 0;
    }
}

// Unlike AsInteger, unparsable text raises ConversionError here. Only gfSingle consults a pending
// edit.
float FieldGFB::AsFloat() const
{
    const int record = cursor();
    if (record == 0)
        return 0.0f;
    const std::size_t i = static_cast<std::size_t>(record - 1);
    const bool has = hasValue(record);
    switch (m_type) {
    case gfInteger: case gfByte: case gfBoolean: case gfWord: case gfCardinal:
        return static_cast<float>(IntegerAt(record));
    case gfDouble: case gfDateTime:
        return static_cast<float>(has ? m_values.get<double>(i) : 0.0);
    case gfText: {
        const std::string text = TextAt(record);
        const auto value = parseFloat(text, m_table->TableLocale());
        if (!value)
            throw ConversionError(m_name + ": '" + text + "' is not a number");
        return static_cast<float>(*value);
    }
    case gfSingle:
        return pendingForRead() ? m_edit.single : (has ? m_values.get<float>(i) : 0.0f);
    default:
        return 0.0f;
    }
}

bool FieldGFB::AsBoolean() const
{
    const int record = cursor();
    if (record == 0)
        return false;
    switch (m_type) {
    case gfInteger: case gfByte: case gfWord:
        // An integer counts as true only when it is exactly 1, so 2 reads false. gfBoolean below
        // treats any nonzero as true.
        return IntegerAt(record) == 1;
    case gfText:
        // Only the exact text "T" is true; "t" is false.
        return TextAt(record) == "T";
    case gfBoolean:
        return pendingForRead() ? m_edit.integer != 0 : IntegerAt(record) != 0;
    default:
        return false;
    }
}

double FieldGFB::AsDateTime() const
{
    const int record = cursor();
    if (record == 0)
        return 0.0;
    const std::size_t i = static_cast<std::size_t>(record - 1);
    switch (m_type) {
    case gfDateTime:
        if (pendingForRead())
            return m_edit.dateTime;
        return hasValue(record) ? m_values.get<double>(i) : 0.0;
    case gfTimeStamp:
        // A time stamp goes through timeStampToDateTime; only gfDateTime honours a pending edit.
        return timeStampToDateTime(IntegerAt(record));
    default:
        return 0.0;
    }
}

std::string FieldGFB::GetBlock() const
{
    if (m_type != gfBlock && m_type != gfBooleanArray)
        return {};
    // A pending block is returned even when the cursor is on no record.
    if (pendingForRead())
        return m_edit.block;
    const int record = cursor();
    if (record != 0 && hasValue(record))
        return std::string(m_values.element(static_cast<std::size_t>(record - 1)));
    // With no record or no stored value, the result is m_size zero bytes.
    return std::string(m_size, '\0');
}

// ---- Setters ----
//
// Every setter marks the field Pending before it converts. When the conversion raises, the mark
// goes back to what it was: a rejected input must not make the next save send an edit value the
// operator never entered.

namespace {

// Sets the referenced flag on construction. Unless done() is called, the destructor restores the
// earlier value, which covers both an exception from narrow or a parser and an early return in a
// switch default.
class PendingMark
{
public:
    explicit PendingMark(bool& mark) : m_mark(mark), m_before(mark) { m_mark = true; }
    ~PendingMark()
    {
        if (!m_done)
            m_mark = m_before;
    }
    void done() { m_done = true; }

private:
    bool& m_mark;
    bool m_before;
    bool m_done = false;
};

} // namespace

void FieldGFB::SetAsString(std::string_view text)
{
    if (!editing())
        return;
    // Double is handled before any mark is set. An unparsable text, or the value -9999.9999,
    // leaves both the edit value and the flag as they were.
    if (m_type == gfDouble) {
        const auto value = parseFloat(text, m_table->TableLocale());
        if (!value || *value == -9999.9999)
            return; // kept and not marked: the edit line holds no number yet
        m_pending = true;
        m_edit.real = *value;
        return;
    }
    PendingMark mark(m_pending);
    switch (m_type) {
    case gfInteger: {
        const int64_t value = decimalOrZero(text);
        // An out-of-range integer becomes 0, not a clamped value: "3000000000" stores 0.
        m_edit.integer = value >= Int32Min && value <= Int32Max ? value : 0;
        break;
    }
    case gfText: case gfVarText:
        // Text longer than 255 characters is cut to its first 255.
        m_edit.text = std::string(text.substr(0, 255));
        break;
    case gfByte: m_edit.integer = narrow<uint8_t>(decimalOrZero(text), 0, 255); break;
    // Only the exact text "T" sets true.
    case gfBoolean: m_edit.integer = text == "T"; break;
    case gfWord: m_edit.integer = narrow<uint16_t>(decimalOrZero(text), 0, 65535); break;
    case gfSingle:
        m_edit.single = static_cast<float>(parseFloat(text, m_table->TableLocale()).value_or(0.0));
        break;
    case gfCardinal: m_edit.integer = narrow<uint32_t>(decimalOrZero(text), 0, UInt32Max); break;
    case gfDateTime: {
        // An unparsable date gives 0.0. The split date and time parts are kept so that later
        // SetAsDate and SetAsTime calls combine against them.
        const double value = parseDateTime(text, m_table->TableLocale()).value_or(0.0);
        m_edit.dateTime = value;
        m_edit.datePart = oleDatePart(value);
        m_edit.timePart = oleTimePart(value);
        break;
    }
    case gfWordLookup: case gfByteLookup:
        setLookupFromText(text);
        break;
    default:
        return; // no text input for this code: not marked
    }
    mark.done();
}

// Compares names case-insensitively after cp1251 lowering, and the first match wins. When nothing
// matches, the typed text is kept as the name with code 0; writeEditValue sends that name for
// lookup types.
void FieldGFB::setLookupFromText(std::string_view text)
{
    const std::string lowered = cp1251::toLower(text);
    for (std::size_t k = 0; k < m_lookupNames.size(); ++k) {
        if (cp1251::toLower(m_lookupNames[k]) != lowered)
            continue;
        const int64_t code = m_lookupCodes[k];
        m_edit.lookupCode = m_type == gfWordLookup ? narrow<uint16_t>(code, 0, 65535)
                                                   : narrow<uint8_t>(code, 0, 255);
        m_edit.lookupName = m_lookupNames[k];
        return;
    }
    m_edit.lookupName = std::string(text);
    m_edit.lookupCode = 0;
}

// No PendingMark is needed because no case can raise. Out-of-range Byte and Word values, negatives
// included, become the type maximum: -1 gives 255 and 70000 gives 65535. Cardinal and TimeStamp
// turn negatives into 0.
void FieldGFB::SetAsInteger(int32_t value)
{
    if (!editing())
        return;
    switch (m_type) {
    case gfInteger: case gfHexInteger: m_edit.integer = value; break;
    case gfText: m_edit.text = std::to_string(value); break;
    case gfByte: m_edit.integer = value < 0 || value > 255 ? 255 : value; break;
    case gfBoolean: m_edit.integer = value == 1; break;
    case gfWord: m_edit.integer = value < 0 || value > 65535 ? 65535 : value; break;
    case gfSingle: m_edit.single = static_cast<float>(value); break;
    case gfDouble: m_edit.real = value; break;
    case gfCardinal: case gfTimeStamp: m_edit.integer = value < 0 ? 0 : value; break;
    default: return;
    }
    // The flag is reached only after one of the handled types has set its value.
    m_pending = true;
}

void FieldGFB::SetAsInt64(int64_t value)
{
    if (!editing())
        return;
    PendingMark mark(m_pending);
    switch (m_type) {
    case gfInteger: m_edit.integer = narrow<int32_t>(value, Int32Min, Int32Max); break;
    case gfText: m_edit.text = std::to_string(value); break;
    // Unlike SetAsInteger, values clamp at both ends here, so -5 gives 0.
    case gfByte: m_edit.integer = value < 0 ? 0 : value > 255 ? 255 : value; break;
    case gfBoolean: m_edit.integer = value == 1; break;
    case gfWord: m_edit.integer = value < 0 ? 0 : value > 65535 ? 65535 : value; break;
    case gfSingle: m_edit.single = static_cast<float>(value); break;
    case gfDouble: m_edit.real = static_cast<double>(value); break;
    // narrow may raise, and the mark then restores the previous flag.
    case gfCardinal: case gfTimeStamp: m_edit.integer = narrow<uint32_t>(value, 0, UInt32Max); break;
    case gfInt64: m_edit.integer = value; break;
    default: return;
    }
    mark.done();
}

void FieldGFB::SetAsBoolean(bool value)
{
    if (!editing())
        return;
    switch (m_type) {
    // true stores 1 and false stores 0.
    case gfInteger: case gfByte: case gfBoolean: m_edit.integer = value ? 1 : 0; break;
    case gfText: m_edit.text.assign(1, value ? 'T' : 'F'); break;
    default: return;
    }
    m_pending = true;
}

void FieldGFB::SetAsDateTime(double value)
{
    if (!editing())
        return;
    PendingMark mark(m_pending);
    switch (m_type) {
    case gfDateTime:
        m_edit.dateTime = value;
        m_edit.datePart = oleDatePart(value);
        m_edit.timePart = oleTimePart(value);
        break;
    case gfTimeStamp:
        // A date-time that converts to a time stamp outside the uint32 range goes through narrow.
        m_edit.integer = narrow<uint32_t>(dateTimeToTimeStamp(value), 0, UInt32Max);
        break;
    default:
        return;
    }
    mark.done();
}

void FieldGFB::SetAsDate(double value)
{
    if (!editing())
        return;
    PendingMark mark(m_pending);
    switch (m_type) {
    case gfDateTime:
        m_edit.datePart = oleDatePart(value);
        // The date part is replaced while the current edit time part is kept.
        m_edit.dateTime = oleCombine(m_edit.datePart, m_edit.timePart);
        break;
    case gfTimeStamp: {
        // The time stamp is rounded down to whole days of 86400 seconds. For example, 90000 gives
        // 1 day and stores 86400.
        const int64_t days = dateTimeToTimeStamp(oleDatePart(value)) / 86400;
        m_edit.integer = narrow<uint32_t>(days * 86400, 0, UInt32Max);
        break;
    }
    default:
        return;
    }
    mark.done();
}

void FieldGFB::SetAsTime(double value)
{
    if (!editing())
        return;
    switch (m_type) {
    case gfDateTime:
        m_edit.timePart = oleTimePart(value);
        m_edit.dateTime = oleCombine(m_edit.datePart, m_edit.timePart);
        break;
    case gfTimeStamp: {
        const CalendarDateTime t = decodeDateTime(value);
        // The time stamp becomes seconds since midnight only, with the date dropped: 01:02:03
        // stores 3723.
        m_edit.integer = (t.hour * 60 + t.minute) * 60 + t.second;
        break;
    }
    default:
        return;
    }
    m_pending = true;
}

void FieldGFB::SetBlock(std::string_view bytes)
{
    if (!editing() || m_size == 0 || (m_type != gfBlock && m_type != gfBooleanArray))
        return;
    // The block is cut or zero-padded to exactly m_size bytes. With m_size 4, "ab" becomes
    // "ab\0\0".
    m_edit.block.assign(bytes.substr(0, m_size));
    m_edit.block.resize(m_size, '\0');
    m_pending = true;
}

void FieldGFB::SetFilterText(std::string_view text)
{
    // Three forms are kept: the raw text, the cp1251-lowered text and its decimal reading, where
    // non-numeric text gives 0. This setter works whether or not the table is editing.
    m_filterText = std::string(text);
    m_filterLower = cp1251::toLower(text);
    m_filterValue = decimalOrZero(text);
}

} // namespace records
