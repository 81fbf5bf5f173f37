/*
 * Composes believable site names, street addresses, phone numbers, agency names and person names
 * from fixed word lists. The constructor converts every list and mark from UTF-8 to Windows-1251
 * once, so the composing methods only pick entries with the caller's Random and append them. The
 * methods that take an out string clear it first, while agencyName and personName return new
 * strings.
 */
#include "names.h"

#include "records/cp1251.h"

#include <initializer_list>

namespace msgserver {
namespace {

// The vector is reserved to the list's size, so it fills without reallocating, and the entries
// keep the list's order.
std::vector<std::string> convert(std::initializer_list<const char*> words)
{
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const char* w : words)
        out.push_back(records::cp1251::fromUtf8(w));
    return out;
}

template <typename T>
const T& pickFrom(Random& random, const std::vector<T>& items)
{
    return items[random.below(static_cast<uint32_t>(items.size()))];
}

// Digits are produced lowest first into a small buffer, then appended in reverse: for 105 the
// buffer holds '5','0','1' and "105" is appended. The do-while writes "0" for zero, and twelve
// slots cover any uint32_t.
void appendNumber(std::string& out, uint32_t n)
{
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (len > 0)
        out.push_back(digits[--len]);
}

// A count of 0 or less appends nothing.
void appendDigits(std::string& out, Random& random, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>('0' + random.below(10)));
}

} // namespace

// All conversion happens here, so every later call only concatenates strings that are already in
// Windows-1251.
NameBook::NameBook()
    : m_streets(convert({"Ленина", "Советская", "Мира", "Гагарина", "Пушкина", "Комсомольская",
                         "Молодёжная", "Садовая", "Лесная", "Школьная", "Октябрьская", "Центральная",
                         "Набережная", "Первомайская", "Кирова", "Чкалова", "Калинина", "Победы",
                         "Строителей", "Заводская", "Маяковского", "Фрунзе", "Горького", "Чехова",
                         "Карла Маркса", "Свердлова", "Луговая", "Полевая", "Солнечная", "Новая",
                         "Рабочая", "Пионерская", "Зелёная", "Северная", "Южная", "Лермонтова",
                         "Гоголя", "Тургенева", "Суворова", "Кутузова"})),
      m_streetKinds(convert({"ул. ", "ул. ", "ул. ", "ул. ", "пр-т ", "пер. ", "бул. ", "ш. "})),
      m_quoted(convert({"Ромашка", "Солнышко", "Берёзка", "Радуга", "Звёздочка", "Колокольчик",
                        "Теремок", "Алёнушка", "Галерея", "Меридиан", "Восход", "Орион", "Весна",
                        "Заря", "Гранит", "Факел", "Сигнал", "Вектор", "Север", "Волна", "Уют",
                        "Лотос", "Каскад", "Атлант", "Премьер", "Олимп", "Спектр", "Юбилейный",
                        "Мечта", "Родник", "Янтарь", "Сокол", "Парус", "Калинка", "Надежда"})),
      m_firmStems(convert({"Строй", "Энерго", "Агро", "Техно", "Пром", "Нефте", "Авто", "Тепло",
                           "Мед", "Транс", "Лес", "Хим", "Металл", "Электро", "Водо"})),
      m_firmEnds(convert({"инвест", "сервис", "маш", "комплект", "снаб", "трейд", "холдинг",
                          "ресурс", "монтаж", "лайн", "проект", "систем"})),
      m_guards(convert({"ЧОП «Бастион»", "ЧОО «Щит»", "ООО ЧОП «Гарант»", "ЧОП «Легион»",
                        "ЧОП «Барс»", "ЧОП «Кордон»", "ЧОО «Рубеж»", "ЧОП «Страж»", "ЧОП «Витязь»",
                        "ЧОП «Альянс»", "ООО ЧОО «Форпост»", "ЧОП «Дозор»", "ЧОП «Патруль»",
                        "ЧОП «Эгида»", "ЧОО «Цитадель»", "ЧОП «Редут»"})),
      m_surnames(convert({"Иванов", "Петров", "Смирнов", "Кузнецов", "Попов", "Соколов", "Лебедев",
                          "Козлов", "Новиков", "Морозов", "Волков", "Соловьёв", "Васильев",
                          "Зайцев", "Павлов", "Семёнов", "Голубев", "Виноградов", "Богданов",
                          "Воробьёв", "Фёдоров", "Михайлов", "Беляев", "Тарасов", "Белов"})),
      m_initials(convert({"А.", "Б.", "В.", "Г.", "Д.", "Е.", "И.", "К.", "Л.", "М.", "Н.", "О.",
                          "П.", "Р.", "С.", "Т.", "Ю."})),
      m_no(records::cp1251::fromUtf8("№")),
      m_open(records::cp1251::fromUtf8("«")),
      m_close(records::cp1251::fromUtf8("»")),
      m_house(records::cp1251::fromUtf8(", д. ")),
      m_block(records::cp1251::fromUtf8(", корп. ")),
      m_numbered(convert({"Школа ", "Гимназия ", "Лицей ", "Поликлиника ", "Городская больница ",
                          "Детская библиотека ", "Общежитие ", "Котельная ", "Подстанция ",
                          "Отделение связи "})),
      m_named(convert({"Магазин ", "ТЦ ", "Кафе ", "Аптека ", "Гостиница ", "Кинотеатр ",
                       "Спорткомплекс ", "Дом культуры ", "Бизнес-центр ", "Автосалон ",
                       "Ресторан ", "Пансионат "})),
      m_firmSites(convert({"Склад ООО ", "Офис АО ", "Цех ООО ", "База ООО ", "Гараж ЗАО ",
                           "Производство ООО ", "Административное здание АО "})),
      m_kindergarten(records::cp1251::fromUtf8("Детский сад ")),
      m_guardService(records::cp1251::fromUtf8("ОВО по г. ")),
      m_femaleEnd(records::cp1251::fromUtf8("а"))
{
}

void NameBook::objectName(Random& random, std::string& out) const
{
    out.clear();
    // kind 0–2 gives a numbered institution (No. 1–150); 3 gives a kindergarten numbered up to 250
    // with a quoted name; 4–6 give a named place with a quoted name; any other value gives a firm
    // site whose quoted name joins a stem and an ending, such as "Техно" and "снаб".
    const uint32_t kind = random.below(10);
    if (kind < 3) {
        out += pickFrom(random, m_numbered);
        out += m_no;
        appendNumber(out, 1 + random.below(150));
    } else if (kind < 4) {
        out += m_kindergarten;
        out += m_no;
        appendNumber(out, 1 + random.below(250));
        out += ' ';
        out += m_open;
        out += pickFrom(random, m_quoted);
        out += m_close;
    } else if (kind < 7) {
        out += pickFrom(random, m_named);
        out += m_open;
        out += pickFrom(random, m_quoted);
        out += m_close;
    } else {
        out += pickFrom(random, m_firmSites);
        out += m_open;
        out += pickFrom(random, m_firmStems);
        out += pickFrom(random, m_firmEnds);
        out += m_close;
    }
}

void NameBook::streetAddress(Random& random, std::string& out) const
{
    out.clear();
    out += pickFrom(random, m_streetKinds);
    out += pickFrom(random, m_streets);
    out += m_house;
    // Adding 1 keeps house numbers from starting at 0. random.chance(800) picks the narrower range
    // 1–60, otherwise the range is 1–250.
    appendNumber(out, 1 + random.below(random.chance(800) ? 60 : 250));
    if (random.chance(150)) {
        out += m_block;
        appendNumber(out, 1 + random.below(4));
    }
}

void NameBook::phone(Random& random, std::string_view code, std::string& out) const
{
    out.clear();
    out += "8 (";
    out += code;
    out += ") ";
    // Ten digits after the trunk prefix: the city code and the local number.
    const int local = 10 - static_cast<int>(code.size());
    // A three-digit code leaves 7 local digits, written "123-45-67". A four-digit code leaves 6,
    // written "12-34-56". A five-digit code leaves 5, written "1-23-45". When 3 or fewer remain,
    // the last group still has two digits.
    switch (local) {
    case 7:
        appendDigits(out, random, 3);
        out += '-';
        appendDigits(out, random, 2);
        out += '-';
        appendDigits(out, random, 2);
        break;
    case 6:
        appendDigits(out, random, 2);
        out += '-';
        appendDigits(out, random, 2);
        out += '-';
        appendDigits(out, random, 2);
        break;
    default:
        appendDigits(out, random, 1);
        out += '-';
        appendDigits(out, random, 2);
        out += '-';
        appendDigits(out, random, local > 3 ? local - 3 : 2);
    }
}

std::string NameBook::agencyName(Random& random, std::string_view cityName) const
{
    // cityName is appended as given, with no conversion, so it must already be in Windows-1251.
    if (random.chance(200))
        return m_guardService + std::string(cityName);
    return pickFrom(random, m_guards);
}

std::string NameBook::personName(Random& random) const
{
    std::string name = pickFrom(random, m_surnames);
    if (random.chance(400))
        name += m_femaleEnd;
    name += ' ';
    name += pickFrom(random, m_initials);
    name += ' ';
    name += pickFrom(random, m_initials);
    // Windows-1251 uses one byte per character, so cutting at 20 bytes keeps at most 20 characters
    // and never splits one.
    return name.substr(0, 20);
}

} // namespace msgserver
