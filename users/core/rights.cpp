/*
 * Reads and flips the module bits of a level's prog and the action bits of its progd, lists each
 * module's action captions, and names modules. moduleByte and actionByte turn 1-based numbers into
 * a byte index, or none out of range. bitSet and flipBit then treat a missing or too-short byte as
 * clear and unchangeable.
 */
#include "rights.h"

#include "records/cp1251.h"

namespace users {
namespace {

constexpr int BitsPerByte = 8;
constexpr int ActionBytesPerModule = 8;

std::optional<std::size_t> moduleByte(int module)
{
    if (module < 1 || module > MaxModule)
        return std::nullopt;
    // Module 10 lies in byte 1, at bit 1.
    return static_cast<std::size_t>(module - 1) / BitsPerByte;
}

std::optional<std::size_t> actionByte(int module, int action)
{
    if (module < 1 || module > MaxModule || action < 1 || action > MaxAction)
        return std::nullopt;
    // Module 2, action 10: byte 1*8 + 1 = 9, bit 1.
    return static_cast<std::size_t>(module - 1) * ActionBytesPerModule + static_cast<std::size_t>(action - 1) / BitsPerByte;
}

bool bitSet(std::string_view bytes, std::optional<std::size_t> byte, int bit)
{
    // A byte past the end of the level's bytes reads as a clear bit.
    return byte && *byte < bytes.size() && ((static_cast<uint8_t>(bytes[*byte]) >> bit) & 1) != 0;
}

bool flipBit(std::string& bytes, std::optional<std::size_t> byte, int bit)
{
    if (!byte || *byte >= bytes.size())
        return false;
    // XOR inverts only the chosen bit.
    bytes[*byte] = static_cast<char>(static_cast<uint8_t>(bytes[*byte]) ^ (1u << bit));
    return true;
}

// A caption is a text-table entry or a fixed text.
struct Caption
{
    // A text of -1 goes with a fixed text; captionText uses fixed whenever it is set.
    int text = -1;
    const char* fixed = nullptr; // UTF-8
};

std::string captionText(const Caption& c, const AdminTexts& texts)
{
    return c.fixed ? records::cp1251::fromUtf8(c.fixed) : texts.text(c.text);
}

// Returns references to function-local statics, so the lists stay valid after the call; an
// action's number is its 1-based place in its list.
const std::vector<Caption>& actionsOf(int module)
{
    using T = AdminTexts;
    static const std::vector<Caption> operatorDesk = {
        {T::Start}, {T::Close}, {T::Alarm}, {T::Faults}, {T::Service}, {T::Check}, {T::StatusEdit},
        {T::OutOfService}, {T::RequestResult}, {T::FireResult}, {T::Devices},
        {-1, "Видеть скрытые объекты"}, {-1, "Обработка заявок"}};
    static const std::vector<Caption> startClose = {{T::Start}, {T::Close}};
    static const std::vector<Caption> accounts = {{T::Start}, {T::Close}, {T::Editing}, {T::Sums},
                                                  {-1, "Операции над основными"}};
    static const std::vector<Caption> cards = {{T::Start}, {T::Close}, {T::Edit}, {-1, "Удаление"}};
    static const std::vector<Caption> startOnly = {{T::Start}};
    static const std::vector<Caption> none;
    switch (module) {
    case 1: return operatorDesk;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 13: case 14: case 15: return startClose;
    case 12: return accounts;
    case 16: return cards;
    case 25: case 34: case 36: case 56: return startOnly;
    // Unlisted modules get the empty list, which actionCount reports as none.
    default: return none;
    }
}

} // namespace

std::vector<uint16_t> decodeModuleSet(std::string_view body)
{
    std::vector<uint16_t> modules;
    // Reads at most 128 bytes; a first byte of 0x05 gives modules 1 and 3.
    for (std::size_t p = 0; p < ModuleSetBytes && p < body.size(); ++p) {
        for (int b = 0; b < BitsPerByte; ++b) {
            if ((static_cast<uint8_t>(body[p]) >> b) & 1)
                modules.push_back(static_cast<uint16_t>(p * BitsPerByte + static_cast<std::size_t>(b) + 1));
        }
    }
    return modules;
}

bool moduleAllowed(std::string_view prog, int module)
{
    return bitSet(prog, moduleByte(module), (module - 1) % BitsPerByte);
}

bool toggleModule(std::string& prog, int module)
{
    return flipBit(prog, moduleByte(module), (module - 1) % BitsPerByte);
}

bool actionAllowed(std::string_view progd, int module, int action)
{
    return bitSet(progd, actionByte(module, action), (action - 1) % BitsPerByte);
}

bool toggleAction(std::string& progd, int module, int action)
{
    return flipBit(progd, actionByte(module, action), (action - 1) % BitsPerByte);
}

std::optional<int> actionCount(int module)
{
    const auto& actions = actionsOf(module);
    if (actions.empty())
        return std::nullopt;
    return static_cast<int>(actions.size());
}

std::string actionCaption(int module, int action, const AdminTexts& texts)
{
    const auto& actions = actionsOf(module);
    // Action 0, or one beyond the list size such as action 3 of module 2, returns empty text.
    if (action < 1 || action > static_cast<int>(actions.size()))
        return {};
    return captionText(actions[static_cast<std::size_t>(action - 1)], texts);
}

std::string moduleName(int module)
{
    struct Name
    {
        int module;
        const char* utf8;
    };
    static constexpr Name names[] = {
        {1, "АРМ дежурного пульта"},       {2, "Сервер сообщений"},
        {3, "Конфигуратор оборудования"},  {4, "Модуль каналов связи"},
        {5, "Управление пользователями"},  {6, "Отчёты"},
        {7, "Редактор карт"},              {8, "Журнал событий"},
        {9, "Монитор каналов"},            {10, "Архив событий"},
        {11, "Договоры"},                  {12, "Расчёты с клиентами"},
        {13, "Справочники"},               {14, "Резервное копирование"},
        {15, "Рассылка сообщений"},        {16, "Карточки объектов"},
        {25, "Видеоконтроль"},             {34, "АРМ ZUV (пожарная охрана)"},
        {36, "АРМ МВД"},                   {56, "Мобильный клиент"},
    };
    // A linear scan of the twenty known modules; the name is converted to Windows-1251 on each
    // call.
    for (const Name& n : names) {
        if (n.module == module)
            return records::cp1251::fromUtf8(n.utf8);
    }
    return {};
}

} // namespace users
