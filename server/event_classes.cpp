/*
 * Builds a table of the event classes the server writes, each with its Windows-1251 descriptions,
 * and answers lookups by class code against it. eventClass searches the table, and
 * eventDescription and confirmationDescription pick a text through it, choosing by variant modulo
 * the number of texts. quietFireDescriptions keeps its own separate list, apart from the class
 * table.
 */
#include "event_classes.h"

#include "records/cp1251.h"

#include <algorithm>
#include <initializer_list>

namespace msgserver {
namespace {

// Each UTF-8 literal is converted to Windows-1251 once, in the order given, so a variant number
// always names the same text.
EventClassInfo make(uint8_t code, const char* meaning, std::initializer_list<const char*> descriptions)
{
    EventClassInfo info{code, meaning, {}};
    for (const char* text : descriptions)
        info.descriptions.push_back(records::cp1251::fromUtf8(text));
    return info;
}

// Fire descriptions sound at the workstation only when they neither begin with "О" nor have "п"
// as their 15th character; every text of class 2 below is chosen so.
const std::vector<EventClassInfo>& table()
{
    // A function-local static is built on the first call, and C++ makes that start thread-safe.
    // Later calls return the same vector, so the pointers and references handed out stay valid for
    // the rest of the program.
    static const std::vector<EventClassInfo> classes = {
        make(Event_Armed, "взятие под охрану", {"Взят под охрану", "Постановка на охрану дежурным"}),
        make(Event_Fire, "пожар",
             {"Пожар", "Пожарная тревога", "Сработка пожарного извещателя", "Пожар в шлейфе 2",
              "Сработка дымового извещателя", "Пожар: ручной извещатель"}),
        make(Event_Fault, "неисправность",
             {"Неисправность шлейфа", "Обрыв шлейфа пожарной сигнализации", "Короткое замыкание шлейфа"}),
        make(Event_FaultCleared, "неисправность устранена", {"Шлейф восстановлен", "Неисправность устранена"}),
        make(Event_Tamper, "вскрытие прибора", {"Вскрытие корпуса прибора", "Вскрыт корпус извещателя"}),
        make(Event_TamperCleared, "прибор закрыт", {"Корпус прибора закрыт"}),
        make(Event_PowerLost, "нет сети 220 В", {"Пропадание сети 220 В", "Переход на резервное питание"}),
        make(Event_PowerRestored, "сеть 220 В восстановлена", {"Восстановление сети 220 В", "Основное питание в норме"}),
        make(Event_Warning, "внимание",
             {"Внимание: сработка одного извещателя", "Внимание: запылённость дымового извещателя",
              "Предварительная тревога"}),
        make(Event_WarningCleared, "норма после внимания", {"Извещатели в норме", "Сброс режима «Внимание»"}),
        make(Event_LinkLost, "нет связи", {"Потеря связи с объектом", "Нет контрольного сигнала от прибора"}),
        make(Event_Restored, "восстановление",
             {"Восстановление пожарных шлейфов", "Связь с объектом восстановлена"}),
        make(Event_Confirmation, "подтверждение",
             {"Подтверждение пожара оператором", "Подтверждение пожара пожарной частью"}),
    };
    return classes;
}

} // namespace

std::span<const EventClassInfo> eventClasses()
{
    return table();
}

const EventClassInfo* eventClass(uint8_t code)
{
    const auto& classes = table();
    // A linear search over the thirteen classes. A code absent from the table, such as 3, gives
    // nullptr.
    const auto it = std::find_if(classes.begin(), classes.end(), [&](const EventClassInfo& c) { return c.code == code; });
    return it == classes.end() ? nullptr : &*it;
}

const std::string& eventDescription(uint8_t code, uint32_t variant)
{
    // A static empty string lets the function return a reference even for an unknown class.
    static const std::string none;
    const EventClassInfo* info = eventClass(code);
    if (!info || info->descriptions.empty())
        return none;
    // The variant wraps around. For the fire class with six texts, variant 7 gives index 1, the
    // second text.
    return info->descriptions[variant % info->descriptions.size()];
}

std::span<const std::string> quietFireDescriptions()
{
    static const std::vector<std::string> texts = {records::cp1251::fromUtf8("Отключение пожарного шлейфа"),
                                                   records::cp1251::fromUtf8("Отмена пожарной тревоги")};
    return texts;
}

const std::string& confirmationDescription(bool byFireUnit)
{
    // Variant 0 is the duty operator's text and variant 1 the fire unit's, following the order of
    // the confirmation texts in the table.
    return eventDescription(Event_Confirmation, byFireUnit ? 1 : 0);
}

} // namespace msgserver
