#include "texttable.h"

#include "records/cp1251.h"

#include <algorithm>
#include <charconv>

namespace client {
namespace {

constexpr std::size_t LineCapacity = 255; // a longer line keeps its first 255 characters
constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;
constexpr std::string_view LineMark = "res";
constexpr int UnparsedNumber = 1;

const std::vector<std::string>& defaults()
{
    static const std::vector<std::string> texts = [] {
        // Only the entries this program shows have defaults; the other slots of the shared
        // numbering belong to other programs of the family and stay empty here.
        struct Default
        {
            int number;
            std::string_view utf8;
        };
        constexpr Default known[] = {
            {TextTable::TextAll, "Все"},
            {TextTable::TextName, "Наименование"},
            {TextTable::TextNew, "Новый"},
            {TextTable::TextEdit, "Редактировать"},
            {107, "Воскресенье"},
            {108, "Понедельник"},
            {109, "Вторник"},
            {110, "Среда"},
            {111, "Четверг"},
            {112, "Пятница"},
            {TextTable::TextSaturday, "Суббота"},
        };
        std::vector<std::string> table(TextTable::Count);
        for (const auto& entry : known)
            table[entry.number] = records::cp1251::fromUtf8(entry.utf8);
        return table;
    }();
    return texts;
}

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The entry number of a line; text that is not a whole decimal number counts as entry 1.
int parseNumber(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return UnparsedNumber;
    return number;
}

} // namespace

TextTable::TextTable() : m_texts(defaults()) {}

const std::string& TextTable::text(int number) const
{
    if (number < 0 || number >= Count) {
        static const std::string none;
        return none;
    }
    return m_texts[number];
}

const std::string& TextTable::defaultText(int number)
{
    if (number < 0 || number >= Count) {
        static const std::string none;
        return none;
    }
    return defaults()[number];
}

void TextTable::reload(std::string_view body)
{
    if (body.empty())
        return;
    m_texts = defaults();
    std::string line;
    line.reserve(LineCapacity);
    for (char c : body) {
        if (c == LineFeed)
            continue;
        if (c != CarriageReturn) {
            if (line.size() < LineCapacity)
                line.push_back(c);
            continue;
        }
        // A line without the mark stays in the buffer in front of the next line.
        if (line.find(LineMark) == std::string::npos)
            continue;
        storeLine(line);
        line.clear();
    }
    m_arrived = true;
}

void TextTable::storeLine(std::string_view line)
{
    line = trim(line);
    line.remove_prefix(std::min(line.size(), LineMark.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return; // no text to store, and no number either: entry 1 keeps what it has
    const int number = parseNumber(line.substr(0, equals));
    if (number < 0 || number >= Count)
        return;
    m_texts[number].assign(line.substr(equals + 1));
}

} // namespace client
