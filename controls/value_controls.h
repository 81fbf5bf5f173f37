#pragma once
// The single-value controls: each shows one field of its table's current record and writes the
// operator's change back while the table edits. The plain and the styled variant of a pair are
// one class.

#include "bound_value.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

#include <string>

namespace controls {

// TGFEdit: the text form of any field; read-only until the table edits.
class TGFEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit TGFEdit(QWidget* parent = nullptr);
    void bind(records::TGFBaseC* table, const std::string& fieldName, std::string formatStr = {});

private:
    void reload();
    void write(const QString& text);

    std::string m_format;
    bool m_loading = false;
    BoundValue m_value;
};

// TGFComboBox / TGFAdvComboBox: a lookup field; the items are the lookup names with their codes.
class TGFComboBox final : public QComboBox
{
    Q_OBJECT
public:
    explicit TGFComboBox(QWidget* parent = nullptr);
    void bind(records::TGFBaseC* table, const std::string& fieldName);

private:
    void fill();
    void reload();

    bool m_loading = false;
    BoundValue m_value;
};
using TGFAdvComboBox = TGFComboBox;

// TGFCheckBox / TGFAdvCheckBox: a boolean field, bit `numberBit` (1 to 8) of a byte field, bit
// `numberBit` of byte `numberByte` of a block field, or element `numberByte` of a boolean array.
class TGFCheckBox final : public QCheckBox
{
    Q_OBJECT
public:
    explicit TGFCheckBox(QWidget* parent = nullptr);
    void bind(records::TGFBaseC* table, const std::string& fieldName, int numberBit = 0, int numberByte = 0);

private:
    void reload();
    void write(bool checked);
    bool bitOf(const std::string& bytes, int byte) const;

    int m_bit = 0;
    int m_byte = 0;
    bool m_loading = false;
    BoundValue m_value;
};
using TGFAdvCheckBox = TGFCheckBox;

// TGFDateTimePicker / TGFAdvDateTimePicker: the date half or the time half of a date-time field.
class TGFDateTimePicker final : public QDateTimeEdit
{
    Q_OBJECT
public:
    enum class Half { Date, Time };
    explicit TGFDateTimePicker(Half half, QWidget* parent = nullptr);
    void bind(records::TGFBaseC* table, const std::string& fieldName);

private:
    void reload();
    void write();

    Half m_half;
    bool m_loading = false;
    BoundValue m_value;
};
using TGFAdvDateTimePicker = TGFDateTimePicker;

} // namespace controls
