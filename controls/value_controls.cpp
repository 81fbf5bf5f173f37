/*
 * Implements the single-value controls, each holding a BoundValue built with callbacks for reload,
 * clear, enabling and, for the combo box, refilling. Values go field to control in reload(), and
 * control to field from the operator's signal. m_loading is raised around every change the code
 * makes itself, so the widget signals it causes do not write back. Writes go only through
 * editableField() and are dropped when it gives null. Dates are OLE automation doubles: whole days
 * from 30 December 1899, with the fraction as the time of day.
 */
#include "value_controls.h"

#include "client/grid_columns.h"
#include "client/qt/qtext.h"
#include "records/fieldgfb.h"
#include "records/fieldtypes.h"

#include <cmath>

namespace controls {

namespace {

bool isLookup(const records::FieldGFB& field)
{
    // Word and byte lookups are treated alike by TGFEdit's completion of typed names.
    return field.Type() == records::gfWordLookup || field.Type() == records::gfByteLookup;
}

// Day 0 of the OLE automation date, so day 1 is 31 December 1899.
const QDate OleEpoch(1899, 12, 30);

QDateTime fromOle(double value)
{
    // Floor, not truncation: 1.5 gives 31.12.1899 12:00:00, and -0.25 gives day -1 with 0.75 of a
    // day, 29.12.1899 18:00:00.
    const double days = std::floor(value);
    const auto ms = static_cast<int>(std::llround((value - days) * 86400000.0));
    return QDateTime(OleEpoch.addDays(static_cast<qint64>(days)), QTime(0, 0).addMSecs(ms));
}

double oleDate(const QDate& date)
{
    // The date half only, as whole days: 31.12.1899 gives 1.0.
    return static_cast<double>(OleEpoch.daysTo(date));
}

double oleTime(const QTime& time)
{
    // The time half only, as a fraction of a day: 06:00 gives 0.25.
    return static_cast<double>(QTime(0, 0).msecsTo(time)) / 86400000.0;
}

} // namespace

// ---- TGFEdit ----

TGFEdit::TGFEdit(QWidget* parent)
    : QLineEdit(parent),
      m_value({[this] { reload(); }, [this] { m_loading = true; clear(); m_loading = false; },
               [this](bool on) { setReadOnly(!on); }, {}})
{
    setReadOnly(true);
    // textEdited fires only for the operator's typing, not for setText, so reload's changes never
    // reach write().
    connect(this, &QLineEdit::textEdited, this, &TGFEdit::write);
}

void TGFEdit::bind(records::TGFBaseC* table, const std::string& fieldName, std::string formatStr)
{
    // Stored before binding, so any reload the bind triggers already uses the new format.
    m_format = std::move(formatStr);
    m_value.bind(table, fieldName);
}

void TGFEdit::reload()
{
    m_loading = true;
    const records::FieldGFB* field = m_value.field();
    QString shown;
    if (field) {
        const int decimals = client::formatDecimals(m_format);
        // Single and double fields with a non-negative decimal count show fixed digits, e.g. 2
        // shows "12.50"; any other field or format shows the field's string form.
        const bool real = field->Type() == records::gfSingle || field->Type() == records::gfDouble;
        shown = real && decimals >= 0 ? QString::number(static_cast<double>(field->AsFloat()), 'f', decimals).trimmed()
                                      : client::toQt(field->AsString());
    }
    setText(shown);
    m_loading = false;
}

void TGFEdit::write(const QString& text)
{
    records::FieldGFB* field = m_value.editableField();
    if (m_loading || isReadOnly() || !field)
        return;
    const std::string typed = client::fromQt(text);
    // The typed text is always stored as a string first; integer types then set the number too,
    // and text that does not parse, such as "12a" or empty, stores 0.
    field->SetAsString(typed);
    bool parsed = false;
    if (field->Type() == records::gfInteger) {
        const int value = text.trimmed().toInt(&parsed);
        field->SetAsInteger(parsed ? value : 0);
    } else if (field->Type() == records::gfInt64) {
        const qlonglong value = text.trimmed().toLongLong(&parsed);
        field->SetAsInt64(parsed ? value : 0);
    } else if (isLookup(*field) && !text.isEmpty()) {
        // The list's own spelling, the caret after what was typed and the rest selected.
        const QString name = client::toQt(field->PendingLookupName());
        // Only when the name is at least as long as the typed text: typing "Al" with pending name
        // "Alpha" sets "Alpha", then the negative length selects back from 5 to 2, leaving "pha"
        // selected and the caret after "Al".
        if (name.size() >= text.size()) {
            m_loading = true;
            setText(name);
            setSelection(name.size(), static_cast<int>(text.size()) - static_cast<int>(name.size()));
            m_loading = false;
        }
    }
}

// ---- TGFComboBox ----

TGFComboBox::TGFComboBox(QWidget* parent)
    : QComboBox(parent),
      m_value({[this] { reload(); }, [this] { m_loading = true; setCurrentIndex(-1); m_loading = false; },
               [this](bool on) { setEnabled(on); }, [this] { fill(); }})
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        records::FieldGFB* field = m_value.editableField();
        // The item's text is written as the field's string; its code, kept as item data, is used
        // only by reload().
        if (!m_loading && field && index >= 0)
            field->SetAsString(client::fromQt(itemText(index)));
    });
}

void TGFComboBox::bind(records::TGFBaseC* table, const std::string& fieldName)
{
    m_value.bind(table, fieldName);
    // Enabled only while the table edits.
    setEnabled(table && table->Editing());
}

void TGFComboBox::fill()
{
    // m_loading covers clear() and addItem(), which change the current index, before reload()
    // selects the field's item again.
    m_loading = true;
    clear();
    if (records::TGFBaseC* table = m_value.table()) {
        std::vector<records::LookupEntry> list;
        table->FillLookupList(m_value.fieldName(), list);
        for (const records::LookupEntry& entry : list)
            addItem(client::toQt(entry.name), static_cast<uint>(entry.code));
    }
    m_loading = false;
    reload();
}

void TGFComboBox::reload()
{
    m_loading = true;
    const records::FieldGFB* field = m_value.field();
    // Selects the item whose code equals the field's integer; findData gives -1 when no item has
    // that code, leaving the box blank.
    setCurrentIndex(field ? findData(static_cast<uint>(field->AsInteger())) : -1);
    m_loading = false;
}

// ---- TGFCheckBox ----

TGFCheckBox::TGFCheckBox(QWidget* parent)
    : QCheckBox(parent),
      m_value({[this] { reload(); }, [this] { m_loading = true; setChecked(false); m_loading = false; },
               [this](bool on) { setEnabled(on); }, {}})
{
    connect(this, &QCheckBox::clicked, this, &TGFCheckBox::write);
}

void TGFCheckBox::bind(records::TGFBaseC* table, const std::string& fieldName, int numberBit, int numberByte)
{
    m_bit = numberBit;
    m_byte = numberByte;
    m_value.bind(table, fieldName);
    setEnabled(table && table->Editing());
}

bool TGFCheckBox::bitOf(const std::string& bytes, int byte) const
{
    // Bits count 1 to 8 from the least significant: bit 3 of 0x04 is set. Any byte or bit out of
    // range reads as unchecked.
    if (byte < 0 || byte >= static_cast<int>(bytes.size()) || m_bit < 1 || m_bit > 8)
        return false;
    return (static_cast<uint8_t>(bytes[static_cast<std::size_t>(byte)]) >> (m_bit - 1) & 1) != 0;
}

void TGFCheckBox::reload()
{
    m_loading = true;
    bool checked = false;
    if (const records::FieldGFB* field = m_value.field()) {
        switch (field->Type()) {
        case records::gfBoolean: checked = field->AsBoolean(); break;
        // A byte field is tested as a one-byte block at position 0, so numberByte does not apply
        // to it.
        case records::gfByte: checked = bitOf(std::string(1, static_cast<char>(field->AsInteger())), 0); break;
        case records::gfBlock: checked = bitOf(field->GetBlock(), m_byte); break;
        case records::gfBooleanArray: {
            const std::string elements = field->GetBlock();
            // One byte per element; any non-zero byte reads as checked.
            checked = m_byte >= 0 && m_byte < static_cast<int>(elements.size()) && elements[static_cast<std::size_t>(m_byte)] != 0;
            break;
        }
        default: break;
        }
    }
    setChecked(checked);
    m_loading = false;
}

void TGFCheckBox::write(bool checked)
{
    records::FieldGFB* field = m_value.editableField();
    if (m_loading || !field)
        return;
    // Sets or clears bit m_bit: checking bit 2 of 0x01 gives 0x03, unchecking bit 1 of 0x03 gives
    // 0x02.
    const auto withBit = [&](uint8_t byte) {
        const uint8_t mask = static_cast<uint8_t>(1u << (m_bit - 1));
        return static_cast<uint8_t>(checked ? byte | mask : byte & ~mask);
    };
    switch (field->Type()) {
    case records::gfBoolean:
        field->SetAsBoolean(checked);
        break;
    case records::gfByte:
        if (m_bit >= 1 && m_bit <= 8)
            field->SetAsInteger(withBit(static_cast<uint8_t>(field->AsInteger())));
        break;
    case records::gfBlock: {
        std::string block = field->GetBlock();
        if (m_bit < 1 || m_bit > 8 || m_byte < 0 || m_byte >= static_cast<int>(block.size()))
            break; // the Part ignores a byte outside the block and bit 0
        // The whole block is read, one byte changed and the block written back.
        block[static_cast<std::size_t>(m_byte)] = static_cast<char>(withBit(static_cast<uint8_t>(block[static_cast<std::size_t>(m_byte)])));
        field->SetBlock(block);
        break;
    }
    case records::gfBooleanArray: {
        std::string elements = field->GetBlock();
        if (m_byte >= 0 && m_byte < static_cast<int>(elements.size())) {
            elements[static_cast<std::size_t>(m_byte)] = checked ? 1 : 0;
            field->SetBlock(elements);
        }
        break;
    }
    default:
        break;
    }
}

// ---- TGFDateTimePicker ----

TGFDateTimePicker::TGFDateTimePicker(Half half, QWidget* parent)
    : QDateTimeEdit(parent), m_half(half),
      m_value({[this] { reload(); }, [this] { reload(); }, [this](bool on) { setEnabled(on); }, {}})
{
    setDisplayFormat(half == Half::Date ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("HH:mm:ss"));
    // dateTimeChanged also fires for reload's setDateTime; m_loading stops that in write().
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { write(); });
}

void TGFDateTimePicker::bind(records::TGFBaseC* table, const std::string& fieldName)
{
    m_value.bind(table, fieldName);
    setEnabled(table && table->Editing());
}

void TGFDateTimePicker::reload()
{
    m_loading = true;
    const records::FieldGFB* field = m_value.field();
    // A missing or non-date-time field shows day 0, 30.12.1899 00:00:00.
    setDateTime(field && field->Type() == records::gfDateTime ? fromOle(field->AsDateTime()) : fromOle(0));
    m_loading = false;
}

void TGFDateTimePicker::write()
{
    records::FieldGFB* field = m_value.editableField();
    if (m_loading || !field || field->Type() != records::gfDateTime)
        return;
    // Two pickers can share one field; each writes only its own half, leaving the other as it was.
    if (m_half == Half::Time)
        field->SetAsTime(oleTime(time()));
    else
        field->SetAsDate(oleDate(date()));
}

} // namespace controls
