/*
 * Builds the bodies of the server's fixed answers. Texts are kept as UTF-8 and converted to
 * Windows-1251 as they are written; binary bodies are written with ByteWriter. directoryFileBody()
 * writes a length placeholder and patches it once all entries are written. tablesForModule()
 * chooses the table names and tableListBody() joins them with CR LF.
 */
#include "answers.h"

#include "demoworld.h"

#include "records/byteio.h"
#include "records/cp1251.h"

#include <utility>

namespace msgserver {
namespace {

using records::ByteWriter;

// One numbered text; its number becomes the "res<n>" key of its line.
struct Text
{
    int number;
    const char* text; // UTF-8
};

constexpr Text WorkstationTexts[] = {
    {0, "Все"}, {15, "Наименование"}, {105, "Новый"}, {106, "Редактировать"},
    {107, "Воскресенье"}, {108, "Понедельник"}, {109, "Вторник"}, {110, "Среда"},
    {111, "Четверг"}, {112, "Пятница"}, {113, "Суббота"},
};

constexpr Text AdministrationTexts[] = {
    {15, "Наименование"}, {34, "Обработка тревоги"}, {37, "Обработка проверки"},
    {38, "Постановка на обслуживание"}, {61, "Пароль"}, {106, "Редактировать"},
    {119, "Перевод в необслуживаемые"}, {315, "Результат боевой тревоги"},
    {341, "Результат выполнения заявки"}, {475, "Пользователь"}, {554, "Запуск"},
    {555, "Закрытие"}, {556, "Редактирование статуса объекта"}, {557, "Обработка неисправностей"},
    {558, "Редактирование"}, {559, "Суммы"}, {696, "Управление исполнительными устройствами"},
};

// The count written before the administration texts is this constant, not the number of entries in
// AdministrationTexts.
constexpr int AdministrationTextCount = 801;

void appendLines(std::string& out, const Text* begin, const Text* end)
{
    for (const Text* t = begin; t != end; ++t) {
        // Each entry becomes "res" + number + "=" + the text in Windows-1251 + CR LF; for example,
        // number 15 gives a line starting "res15=".
        out += "res" + std::to_string(t->number) + "=";
        out += records::cp1251::fromUtf8(t->text);
        out += "\r\n";
    }
}

// The module numbers whose bits moduleSetBody() sets.
constexpr int KnownModules[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 34, 36, 56};

} // namespace

std::string textTableBody()
{
    std::string out;
    appendLines(out, std::begin(WorkstationTexts), std::end(WorkstationTexts));
    return out;
}

std::string adminTextTableBody()
{
    std::string out;
    ByteWriter(out).i32(AdministrationTextCount);
    appendLines(out, std::begin(AdministrationTexts), std::end(AdministrationTexts));
    return out;
}

std::string moduleSetBody()
{
    std::string out(ModuleSetSize, '\0');
    for (int m : KnownModules)
        out[(m - 1) / 8] = static_cast<char>(out[(m - 1) / 8] | (1 << ((m - 1) % 8)));
    return out;
}

std::vector<std::string> tablesForModule(int16_t module)
{
    // The administration tool finds its tables by position: users, levels, controlled users.
    if (module == Module_Users)
        return {std::string(Table_Users), std::string(Table_Levels), std::string(Table_ControlledUsers)};
    // Any module other than the users module gets the objects table first, then levels and
    // controlled users, then districts, regions and cities.
    return {std::string(Table_Objects), std::string(Table_Levels), std::string(Table_ControlledUsers),
            std::string(Table_Districts), std::string(Table_Regions), std::string(Table_Cities)};
}

std::string tableListBody(const std::vector<std::string>& tables)
{
    std::string out;
    for (const std::string& name : tables)
        out += name + "\r\n";
    return out;
}

std::string directoryFileBody(const Directory& directory)
{
    std::string out;
    ByteWriter w(out);
    w.fixedText(directory.name, records::Name41);
    // Marks the int32 placeholder. It is patched at the end with the byte count after it: width
    // and size bytes plus the entries. For example, code width 1, text size 20 and 3 entries give
    // 2 + 3 × (1 + 21) = 68.
    const std::size_t lengthAt = w.size();
    w.i32(0);
    w.u8(directory.codeWidth);
    w.u8(directory.textSize);
    for (const DirectoryEntry& entry : directory.entries) {
        // A code width of 2 writes a 16-bit code; any other width writes a single byte, keeping
        // only the code's low byte.
        if (directory.codeWidth == 2)
            w.u16(entry.code);
        else
            w.u8(static_cast<uint8_t>(entry.code));
        // Each text slot is one byte longer than textSize.
        w.fixedText(entry.text, directory.textSize + 1u);
    }
    w.patchI32(lengthAt, static_cast<int32_t>(out.size() - lengthAt - 4));
    return out;
}

std::string emptyDirectoryFileBody(std::string_view name)
{
    // The entries list stays empty, so the body is the name, the length, and the width and size
    // bytes; the patched length is 2.
    Directory empty;
    empty.name = std::string(name);
    return directoryFileBody(empty);
}

std::string operatorsBody(const World& world, double now)
{
    std::string out;
    ByteWriter w(out);
    for (const Enterprise& e : world.enterprises()) {
        w.u8(e.linked ? 1 : 0);
        w.i32(e.number);
        // Every station carries the same `now`.
        w.f64(now);
        w.countedText(e.agency);
    }
    return out;
}

std::string profileBody(std::string_view userName, int32_t workplaceLevel)
{
    std::string out;
    ByteWriter w(out);
    w.fixedText(userName, records::Name21);
    // Pads the body to ProfileSize with zeros, then overwrites byte 408 with the low byte of the
    // level.
    w.zeros(ProfileSize - out.size());
    out[ProfileWorkplaceLevel] = static_cast<char>(workplaceLevel);
    return out;
}

std::string loginAcceptedBody(std::string_view userName, int32_t level)
{
    std::string out;
    ByteWriter w(out);
    w.fixedText(userName, records::Name21);
    // Only the low byte of the level is sent.
    w.u8(static_cast<uint8_t>(level));
    return out;
}

} // namespace msgserver
