/*
 * Keeps a numbered table of CP1251 texts. The defaults come from the shared client text table,
 * with sixteen entries overwritten by this tool's own texts. load replaces the table from a body
 * that starts with a 32-bit count followed by CR-ended "res<n>=<text>" lines.
 */
#include "admin_texts.h"

#include "client/texttable.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <algorithm>
#include <charconv>

namespace users {
namespace {

constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;
constexpr std::string_view LineMark = "res";
constexpr int UnparsedNumber = 1;

// Built once, on the first call. DefaultCount entries are taken from TextTable::defaultText, then
// the own texts overwrite their numbers after conversion from UTF-8 to CP1251. Each own number has
// to be below DefaultCount to index the table.
const std::vector<std::string>& defaults()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> table(AdminTexts::DefaultCount);
        for (int i = 0; i < AdminTexts::DefaultCount; ++i)
            table[static_cast<std::size_t>(i)] = client::TextTable::defaultText(i);
        struct Default
        {
            int number;
            std::string_view utf8;
        };
        constexpr Default own[] = {
            {AdminTexts::Alarm, "Обработка тревоги"},
            {AdminTexts::Check, "Обработка проверки"},
            {AdminTexts::Service, "Постановка на обслуживание"},
            {AdminTexts::Password, "Пароль"},
            {AdminTexts::Edit, "Редактировать"},
            {AdminTexts::OutOfService, "Перевод в необслуживаемые"},
            {AdminTexts::FireResult, "Результат боевой тревоги"},
            {AdminTexts::RequestResult, "Результат выполнения заявки"},
            {AdminTexts::User, "Пользователь"},
            {AdminTexts::Start, "Запуск"},
            {AdminTexts::Close, "Закрытие"},
            {AdminTexts::StatusEdit, "Редактирование статуса объекта"},
            {AdminTexts::Faults, "Обработка неисправностей"},
            {AdminTexts::Editing, "Редактирование"},
            {AdminTexts::Sums, "Суммы"},
            {AdminTexts::Devices, "Управление исполнительными устройствами"},
        };
        for (const Default& d : own)
            table[static_cast<std::size_t>(d.number)] = records::cp1251::fromUtf8(d.utf8);
        return table;
    }();
    return texts;
}

std::string_view trim(std::string_view text)
{
    // Any byte up to and including space counts as blank, control characters included. Bytes of
    // 0x80 and above, such as CP1251 letters, do not, thanks to the unsigned cast.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

AdminTexts::AdminTexts() : m_texts(defaults()) {}

// A number out of range returns a static empty string, so the returned reference stays valid.
const std::string& AdminTexts::defaultText(int number)
{
    static const std::string empty;
    if (number < 0 || number >= DefaultCount)
        return empty;
    return defaults()[static_cast<std::size_t>(number)];
}

const std::string& AdminTexts::text(int number) const
{
    static const std::string empty;
    // Checks against the current size, which load may have changed.
    if (number < 0 || number >= size())
        return empty;
    return m_texts[static_cast<std::size_t>(number)];
}

void AdminTexts::load(std::string_view body)
{
    // An empty body, or one too short to hold the count, leaves the table as it was.
    if (body.empty())
        return;
    records::ByteReader reader(body);
    const int32_t count = reader.i32();
    if (!reader.ok())
        return;
    // The count is clamped to 0..MaxCount, so -5 gives an empty table and every later line is
    // dropped by storeLine's range check. The first min(n, DefaultCount) entries get defaults and
    // the rest stay empty until a line fills them.
    const int n = std::clamp<int32_t>(count, 0, MaxCount);
    m_texts.assign(static_cast<std::size_t>(n), std::string());
    for (int i = 0; i < n && i < DefaultCount; ++i)
        m_texts[static_cast<std::size_t>(i)] = defaultText(i);

    // LF is ignored, CR ends a line; a line keeps at most its first 255 characters.
    std::string line;
    // Scanning starts right after the count.
    for (std::size_t i = reader.pos(); i < body.size(); ++i) {
        const char c = body[i];
        if (c == LineFeed)
            continue;
        if (c == CarriageReturn) {
            storeLine(line);
            line.clear();
            continue;
        }
        // Characters past the capacity are dropped, but the line is still stored at its CR.
        if (line.size() < LineCapacity)
            line.push_back(c);
    }
    // A trailing empty line is skipped.
    if (!line.empty())
        storeLine(line); // a last line without its CR still counts
}

// "res<n>=<text>": the line is trimmed and its first three characters dropped; an index that is
// not a number names text 1.
void AdminTexts::storeLine(std::string_view line)
{
    // For example, "  res12=Hello " trims to "res12=Hello", then becomes "12=Hello", storing
    // "Hello" at 12. The mark may appear anywhere in the line, but the first three characters are
    // cut regardless of where it is.
    if (line.find(LineMark) == std::string_view::npos)
        return;
    line = trim(line);
    if (line.size() < LineMark.size())
        return;
    line.remove_prefix(LineMark.size());
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string_view indexText = line.substr(0, equals);
    // For example, "res 7=x" and "res=x" both fail to parse, so "x" is stored at 1.
    int index = UnparsedNumber;
    int parsed = 0;
    const auto [end, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), parsed);
    if (ec == std::errc() && end == indexText.data() + indexText.size())
        index = parsed;
    // Indices outside the table are ignored. When two lines share an index, the later one wins.
    if (index < 0 || index >= size())
        return;
    // The text keeps any spaces after '='; "res5= x" stores " x".
    m_texts[static_cast<std::size_t>(index)] = std::string(line.substr(equals + 1));
}

} // namespace users
