// The administration tool's texts and the bit arithmetic of module and action rights.

#include "users/core/admin_texts.h"
#include "users/core/rights.h"

#include "records/byteio.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

namespace {

using namespace users;

// Tests AdminTexts, the numbered caption table loaded from a server body, and the rights functions
// that map module and action numbers to bits. A text body is a 32-bit count followed by
// CR-terminated res<n>=text lines in CP1251. Loading sets the size to the count and either fills
// entries or keeps the defaults. Module rights use 128 bytes, one bit for each module from 1 to
// 1024. Action rights use 8192 bytes, eight bytes per module, for actions 1 to 64.
std::string textBody(int32_t count, std::string_view lines)
{
    std::string body;
    records::ByteWriter(body).i32(count);
    body += lines;
    return body;
}

// The tests compare text in UTF-8, while the texts are kept in CP1251.
std::string utf8(const std::string& cp1251) { return records::cp1251::toUtf8(cp1251); }

TEST(AdminTexts, StartFromTheDefaults)
{
    AdminTexts texts;
    // There are 801 defaults with indexes 0 to 800; any index outside that range reads as empty.
    EXPECT_EQ(texts.size(), 801);
    EXPECT_EQ(utf8(texts.text(AdminTexts::Start)), "Запуск");
    EXPECT_EQ(utf8(texts.text(AdminTexts::User)), "Пользователь");
    EXPECT_EQ(utf8(texts.text(0)), "Все"); // the workstation's kind of defaults
    EXPECT_EQ(texts.text(801), "");
    EXPECT_EQ(texts.text(-1), "");
}

TEST(AdminTexts, LinesOfTheServersBody)
{
    struct Case
    {
        const char* name;
        int32_t count;
        std::string lines;
        int index;
        std::string expected; // UTF-8
    };
    const std::string longText(300, 'x');
    // A long line keeps 255 characters including the five of res4=, leaving 250 of the 300 x's. A
    // non-number after res is read as 1. A count of 600 keeps the default text at index 554.
    const Case cases[] = {
        {"res n = text", 10, "res5=Пять\r", 5, "Пять"},
        {"not a number names text 1", 10, "resX=Один\r", 1, "Один"},
        {"no res: ignored", 10, "abc5=Пять\r", 5, ""},
        {"trimmed first", 10, "   res7=Семь  \r", 7, "Семь"},
        {"LF ignored inside a line", 10, "res3=Тр\nи\r", 3, "Три"},
        {"index beyond the count: ignored", 4, "res5=Пять\r", 5, ""},
        {"defaults up to the count", 600, "", 554, "Запуск"},
        {"a last line without CR counts", 10, "res2=Два", 2, "Два"},
        {"a long line keeps 255 characters", 10, "res4=" + longText + "\r", 4, std::string(250, 'x')},
        {"a text above 800 starts empty", 1000, "", 900, ""},
        {"and can be set", 1000, "res900=Девятьсот\r", 900, "Девятьсот"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminTexts texts;
        texts.load(textBody(c.count, records::cp1251::fromUtf8(c.lines)));
        EXPECT_EQ(texts.size(), c.count);
        EXPECT_EQ(utf8(texts.text(c.index)), c.expected);
    }
}

TEST(AdminTexts, AnEmptyOrShortBodyChangesNothing)
{
    AdminTexts texts;
    texts.load(textBody(3, "res1=x\r"));
    ASSERT_EQ(texts.size(), 3);
    texts.load({});
    // Two bytes are shorter than the four-byte count, so this body is ignored like the empty one.
    texts.load(std::string("\x01\x00", 2));
    EXPECT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.text(1), "x");
}

TEST(ModuleSet, BitsBecomeAscendingModuleNumbers)
{
    // Module m is bit (m - 1) % 8 of byte (m - 1) / 8. Byte 0 bit 0 is module 1, and byte 127 bit
    // 7 is module 1024.
    std::string body(128, '\0');
    body[0] = 0x01;
    body[127] = static_cast<char>(0x80);
    EXPECT_EQ(decodeModuleSet(body), (std::vector<uint16_t>{1, 1024}));

    // An all-zero set decodes to no modules. In the short body, 0x06 sets bits 1 and 2 of byte 0,
    // giving modules 2 and 3, and 0x01 in byte 1 gives module 9.
    body.assign(128, '\0');
    EXPECT_TRUE(decodeModuleSet(body).empty());
    // A short body: the missing bytes are zero.
    EXPECT_EQ(decodeModuleSet(std::string("\x06\x01", 2)), (std::vector<uint16_t>{2, 3, 9}));
    // Bytes beyond 128 are not module bits.
    EXPECT_EQ(decodeModuleSet(std::string(128, '\0') + "\xff").size(), 0u);
}

TEST(Rights, ModuleAndActionBitsAsTheLevelStoresThem)
{
    struct Case
    {
        int module;
        int action; // 0: the module right
        std::size_t byte;
        uint8_t bit;
    };
    // Action a of module m is bit (a - 1) % 8 of byte (m - 1) × 8 + (a - 1) / 8. Module 2 action 9
    // gives byte 8 + 1 = 9, bit 0; module 1024 action 64 gives 8184 + 7 = 8191, bit 7.
    const Case cases[] = {
        {1, 0, 0, 0x01}, {8, 0, 0, 0x80}, {9, 0, 1, 0x01}, {34, 0, 4, 0x02}, {1024, 0, 127, 0x80},
        {1, 1, 0, 0x01}, {2, 9, 9, 0x01}, {2, 1, 8, 0x01}, {34, 1, 264, 0x01}, {1, 64, 7, 0x80},
        {1024, 64, 8191, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("module " + std::to_string(c.module) + " action " + std::to_string(c.action));
        // Action cases use the full 8192-byte action array and module cases the 128-byte module
        // array; an action of 0 selects the module form.
        std::string bytes(c.action ? 8192 : 128, '\0');
        EXPECT_TRUE(c.action ? toggleAction(bytes, c.module, c.action) : toggleModule(bytes, c.module));
        std::string expected(bytes.size(), '\0');
        expected[c.byte] = static_cast<char>(c.bit);
        EXPECT_EQ(bytes, expected);
        EXPECT_TRUE(c.action ? actionAllowed(bytes, c.module, c.action) : moduleAllowed(bytes, c.module));
        // Toggling again takes the right back.
        EXPECT_TRUE(c.action ? toggleAction(bytes, c.module, c.action) : toggleModule(bytes, c.module));
        EXPECT_EQ(bytes, std::string(bytes.size(), '\0'));
    }
}

TEST(Rights, BitsBeyondTheStoredBytesAreNeitherSetNorToggled)
{
    // Two bytes hold modules 1 to 16 only. Toggling 17, 0 or 1025 fails and leaves the bytes
    // unchanged.
    std::string prog(2, '\xff');
    EXPECT_TRUE(moduleAllowed(prog, 16));
    EXPECT_FALSE(moduleAllowed(prog, 17));
    EXPECT_FALSE(toggleModule(prog, 17));
    EXPECT_FALSE(toggleModule(prog, 0));
    EXPECT_FALSE(toggleModule(prog, 1025));
    EXPECT_EQ(prog, std::string(2, '\xff'));
    std::string empty;
    EXPECT_FALSE(toggleAction(empty, 1, 1));
    EXPECT_FALSE(actionAllowed(empty, 1, 1));
    // Action 65 is past the 64 actions each module has, even though the bytes for it exist.
    std::string progd(16, '\0');
    EXPECT_FALSE(toggleAction(progd, 1, 65));
}

TEST(Rights, ActionsOfEachModule)
{
    AdminTexts texts;
    struct Case
    {
        int module;
        std::optional<int> count;
        int action;
        const char* caption;
    };
    // actionCount is empty for a module with no action list. A caption is empty for such a module,
    // and for an action past the module's count, as with module 56 action 2.
    const Case cases[] = {
        {1, 13, 1, "Запуск"}, {1, 13, 3, "Обработка тревоги"}, {1, 13, 11, "Управление исполнительными устройствами"},
        {1, 13, 12, "Видеть скрытые объекты"}, {1, 13, 13, "Обработка заявок"},
        {2, 2, 2, "Закрытие"}, {15, 2, 1, "Запуск"}, {12, 5, 5, "Операции над основными"}, {12, 5, 4, "Суммы"},
        {16, 4, 3, "Редактировать"}, {16, 4, 4, "Удаление"}, {34, 1, 1, "Запуск"}, {56, 1, 2, ""},
        {17, std::nullopt, 1, ""}, {1024, std::nullopt, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("module " + std::to_string(c.module));
        EXPECT_EQ(actionCount(c.module), c.count);
        EXPECT_EQ(utf8(actionCaption(c.module, c.action, texts)), c.caption);
    }
    EXPECT_EQ(utf8(moduleName(5)), "Управление пользователями");
    EXPECT_FALSE(moduleName(34).empty());
    EXPECT_TRUE(moduleName(17).empty());
}

} // namespace
