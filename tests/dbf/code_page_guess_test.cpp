#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "codepage/code_page_ids.h"
#include "dbf/table_reader.h"
#include "support/encoded_text.h"
#include "support/table_builder.h"

// Tables that name no code page (language driver 0, no .cpg) are read in the code page their text
// shows; where the text does not show one clearly, or the table names one, the guess stays out.
namespace corvane::dbf {
namespace {

using testing::encodedText;
using testing::MemoStyle;
using testing::TableBuilder;
using testing::TempDir;

using Row = std::array<std::string, 3>;

struct Guessed {
    const char* name;
    const char* charset;  // iconv name of the stored bytes; nullptr: stored as written (UTF-8)
    int codePage;
    Row fieldNames;
    std::vector<Row> rows;  // a person, a place, goods
};

void PrintTo(const Guessed& c, std::ostream* os) { *os << c.name; }

const std::vector<Row> kRussian = {
    {"Иванов Иван Петрович", "Москва", "Молоко 3,2%"},
    {"Смирнова Анна Сергеевна", "Санкт-Петербург", "Хлеб ржаной"},
    {"Кузнецов Дмитрий", "Новосибирск", "Масло сливочное"},
    {"Попова Ольга Николаевна", "Екатеринбург", "Сахар-песок"},
    {"Васильев Алексей", "Казань", "Гречка ядрица"},
    {"Фёдорова Юлия", "Нижний Новгород", "Чай чёрный"},
    {"Щукин Эдуард", "Ярославль", "Шоколад горький"},
};

const std::vector<Row> kRussianCapitals = {
    {"ИВАНОВ ИВАН ПЕТРОВИЧ", "МОСКВА", "МОЛОКО 3,2%"},
    {"СМИРНОВА АННА СЕРГЕЕВНА", "САНКТ-ПЕТЕРБУРГ", "ХЛЕБ РЖАНОЙ"},
    {"КУЗНЕЦОВ ДМИТРИЙ", "НОВОСИБИРСК", "МАСЛО СЛИВОЧНОЕ"},
    {"ПОПОВА ОЛЬГА НИКОЛАЕВНА", "ЕКАТЕРИНБУРГ", "САХАР-ПЕСОК"},
    {"ВАСИЛЬЕВ АЛЕКСЕЙ", "КАЗАНЬ", "ГРЕЧКА ЯДРИЦА"},
    {"ФЁДОРОВА ЮЛИЯ", "НИЖНИЙ НОВГОРОД", "ЧАЙ ЧЁРНЫЙ"},
    {"ЩУКИН ЭДУАРД", "ЯРОСЛАВЛЬ", "ШОКОЛАД ГОРЬКИЙ"},
};

const std::vector<Row> kWestern = {
    {"Joan Ferrer i Solé", "Vilafranca del Penedès", "Cava brut"},
    {"Françoise Lefèvre", "Genève", "Fromage de Gruyère"},
    {"José Ibáñez Muñoz", "Málaga", "Aceite de oliva"},
    {"Jürgen Müller", "München", "Weißwurst"},
    {"Ramón Peña", "Córdoba", "Turrón de Jijona"},
    {"Hélène Côté", "Québec", "Crème brûlée"},
    {"Søren Østergaard", "Århus", "Smørrebrød"},
    {"Antònia Puig", "Lleida", "Pa amb tomàquet"},
};

const Row kAsciiNames = {"PERSON", "PLACE", "GOODS"};

std::vector<Guessed> guessedTables() {
    return {
        {"RussianDos", "CP866", 866, {"ФАМИЛИЯ", "ГОРОД", "ТОВАР"}, kRussian},
        {"RussianDosCapitals", "CP866", 866, {"ФАМИЛИЯ", "ГОРОД", "ТОВАР"}, kRussianCapitals},
        {"RussianWindows", "CP1251", 1251, {"ФАМИЛИЯ", "ГОРОД", "ТОВАР"}, kRussian},
        {"WesternDos", "CP850", 850, kAsciiNames, kWestern},
        {"WesternWindows", "CP1252", 1252, kAsciiNames, kWestern},
        {"Thai", "CP874", 874, kAsciiNames,
         {{"สมชาย ใจดี", "กรุงเทพมหานคร", "ข้าวหอมมะลิ"},
          {"สมหญิง รักไทย", "เชียงใหม่", "น้ำปลา"},
          {"ประเสริฐ วงศ์ใหญ่", "ภูเก็ต", "ทุเรียนหมอนทอง"},
          {"วิไล ศรีสุข", "ขอนแก่น", "กาแฟดอยช้าง"},
          {"อนันต์ มั่นคง", "นครราชสีมา", "มะม่วงน้ำดอกไม้"}}},
        {"Big5", "BIG5", 950, kAsciiNames,
         {{"陳大文", "臺北市", "烏龍茶"},
          {"林美玲", "高雄市", "鳳梨酥"},
          {"王小明", "臺中市", "珍珠奶茶"},
          {"張志豪", "新竹縣", "牛肉麵"},
          {"李淑芬", "臺南市", "筆記型電腦"},
          {"黃建國", "花蓮縣", "液晶顯示器"}}},
        {"Gbk", "GBK", 936, kAsciiNames,
         {{"张伟", "北京市", "绿茶"},
          {"王芳", "上海市", "月饼"},
          {"李娜", "广州市", "饺子"},
          {"刘洋", "深圳市", "笔记本电脑"},
          {"陈静", "杭州市", "龙井茶叶"},
          {"杨磊", "成都市", "火锅底料"}}},
        {"ShiftJis", "SHIFT_JIS", 932, kAsciiNames,
         {{"山田太郎", "東京都新宿区", "緑茶"},
          {"鈴木花子", "大阪府大阪市", "味噌"},
          {"佐藤健", "京都府京都市", "醤油"},
          {"高橋一郎", "北海道札幌市", "ノートパソコン"},
          {"田中美咲", "福岡県福岡市", "テレビ"},
          {"伊藤誠", "愛知県名古屋市", "抹茶アイス"}}},
        {"Korean", "CP949", 949, kAsciiNames,
         {{"김철수", "서울특별시", "김치"},
          {"이영희", "부산광역시", "불고기"},
          {"박지성", "인천광역시", "된장찌개"},
          {"최민준", "대구광역시", "노트북"},
          {"정수빈", "광주광역시", "텔레비전"}}},
        {"Utf8", nullptr, codepage::kUtf8CodePage, {"NAME", "ГОРОД", "WARE"},
         {{"Jürgen Müller", "München", "Weißwurst"},
          {"Иванов Иван", "Москва", "Молоко"},
          {"Françoise Lefèvre", "Genève", "Gruyère"},
          {"陳大文", "臺北市", "烏龍茶"}}},
    };
}

std::string stored(const std::string& text, const char* charset) {
    return charset ? encodedText(text, charset) : text;
}

// A dBASE III table with language driver 0 and three 40-byte character fields.
TableBuilder tableOfRows(const Row& names, const std::vector<Row>& rows, const char* charset) {
    TableBuilder b(0x03);
    for (const std::string& name : names) b.field(stored(name, charset), 'C', 40);
    for (const Row& row : rows) b.record({stored(row[0], charset), stored(row[1], charset), stored(row[2], charset)});
    return b;
}

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::vector<Row> readRows(TableReader& reader) {
    std::vector<Row> rows;
    while (reader.next()) {
        Row& row = rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = trimmed(reader.value(i).text);
    }
    return rows;
}

class CodePageGuess : public ::testing::TestWithParam<Guessed> {};

TEST_P(CodePageGuess, ReadsTheTextInThePageItShows) {
    const Guessed& c = GetParam();
    TempDir dir;
    tableOfRows(c.fieldNames, c.rows, c.charset).write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(reader->codePage(), c.codePage);
    EXPECT_EQ(reader->codePageSource(), "guessed from the text");
    ASSERT_EQ(reader->fields().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(reader->fields()[i].name, c.fieldNames[i]);
    EXPECT_EQ(readRows(*reader), c.rows);
    EXPECT_TRUE(reader->warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, CodePageGuess, ::testing::ValuesIn(guessedTables()),
                         [](const ::testing::TestParamInfo<Guessed>& test) { return test.param.name; });

TEST(CodePageGuess, ReadsTextMemos) {
    TempDir dir;
    TableBuilder b(0xF5);
    b.field("CODE", 'C', 8).field("NOTES", 'M', 10);
    for (const Row& row : kRussian)
        b.record({"A-1", b.memo(encodedText(row[0] + ", " + row[1] + ": " + row[2], "CP866"))});
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(reader->codePage(), 866);
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(reader->value(1).text, "Иванов Иван Петрович, Москва: Молоко 3,2%");
}

TEST(CodePageGuess, FindsTextFarIntoABigTable) {
    TempDir dir;
    TableBuilder b(0x03);
    b.field("NAME", 'C', 60);
    for (int i = 0; i < 30'000; ++i) b.record({"customer " + std::to_string(i)});  // 1.8 MB of ASCII
    for (const Row& row : kRussian) b.record({encodedText(row[0] + " " + row[1], "CP866")});
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(reader->codePage(), 866);
}

TEST(CodePageGuess, ForgivesUtf8CutByTheFieldLength) {
    TempDir dir;
    TableBuilder b(0x03);
    b.field("PLACE", 'C', 7);
    for (const char* place : {"Zürich", "Genève", "Москва"}) {
        const std::string text = place;
        b.record({text.substr(0, 7)});  // Москва loses half of its "в"
    }
    b.write(dir / "t.dbf");

    auto reader = TableReader::open(dir / "t.dbf");
    EXPECT_EQ(reader->codePage(), codepage::kUtf8CodePage);
}

// Tables as they are found in the wild: mixed scripts, a record or two, a few words among many ASCII
// ones, and UTF-8 under a single-byte label.
struct Wild {
    const char* name;
    const char* charset;  // iconv name of the stored bytes; nullptr: UTF-8
    std::uint8_t languageDriver;
    std::vector<std::string> fieldNames;
    std::vector<std::vector<std::string>> rows;
    int asciiRowsBefore;  // plain rows ahead of `rows`
    int codePage;
};

void PrintTo(const Wild& c, std::ostream* os) { *os << c.name; }

std::vector<std::vector<std::string>> thaiCatalogue() {
    const char* goods[] = {"รองเท้าวิ่งRX", "เสื้อยืดคอกลมTS-", "กางเกงขาสั้นSP", "หมวกแก๊ปCP",
                           "กระเป๋าสะพายBG-", "นาฬิกาข้อมือWT", "แว่นกันแดดSG", "ถุงเท้ากีฬาSK"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 320; ++i)
        rows.push_back({"P" + std::to_string(10000 + i), goods[i % 8] + std::to_string(100 + i * 7 % 900), "   " + std::to_string(90 + i % 400) + ".00"});
    return rows;
}

std::vector<Wild> wildTables() {
    return {
        {"ThaiRunIntoModelNumbers", "CP874", 0x00, {"CODE", "NAME", "PRICE"}, thaiCatalogue(), 0, 874},
        {"RussianDosOneRecord", "CP866", 0x00, {"SERVICE", "PLAN", "FEE"},
         {{"Местные звонки (голос)", "Тариф Домашний плюс", "Абонентская плата"}}, 0, 866},
        {"JapaneseTwoRecords", "SHIFT_JIS", 0x00, {"PREF", "DISTRICT", "TOWN"},
         {{"静岡県", "田方郡", "函南町"}, {"長野県", "", "小海町"}}, 0, 932},
        {"Utf8FourScripts", nullptr, 0x00, {"NAME", "NAME_LOCAL", "KIND"},
         {{"Athens", "Αθήνα", "πόλη"}, {"Beijing", "北京市", "城市"}, {"Seoul", "서울특별시", "도시"},
          {"Tokyo", "東京都", "都市"}, {"Munich", "München", "Stadt"}},
         0, codepage::kUtf8CodePage},
        {"FewCyrillicRowsAmongAscii", "CP1251", 0x00, {"NAME", "CITY", "NOTE"},
         {{"ООО ТехноСервис LTD", "Санкт-Петербург", "склад N2"}, {"Иванова А.В.", "Тверь", "GSM модем"},
          {"ЗАО Полимер", "Пермь", "ПВХ труба 50mm"}},
         3000, 1251},
        {"Utf8UnderACp1252Label", nullptr, 0x03, {"PROVINCIA", "EDAD", "TEMP"},
         {{"CÓRDOBA", "12 años", "3°"}, {"Neuquén", "7 años", "-1°"}, {"Tucumán", "30 años", "25°"}},
         20, codepage::kUtf8CodePage},
    };
}

class CodePageGuessInTheWild : public ::testing::TestWithParam<Wild> {};

TEST_P(CodePageGuessInTheWild, ReadsTheTextInThePageItShows) {
    const Wild& c = GetParam();
    TempDir dir;
    TableBuilder b(0x03);
    b.languageDriver(c.languageDriver);
    for (const std::string& name : c.fieldNames) b.field(name, 'C', 40);
    for (int i = 0; i < c.asciiRowsBefore; ++i) b.record({"Row " + std::to_string(i), "Plain town", "ok"});
    for (const auto& row : c.rows) {
        std::vector<std::string> cells;
        for (const std::string& cell : row) cells.push_back(stored(cell, c.charset));
        b.record(cells);
    }
    b.write(dir / "t.dbf");

    ReadOptions options;
    options.ansiCodePage = 1252;
    auto reader = TableReader::open(dir / "t.dbf", options);
    EXPECT_EQ(reader->codePage(), c.codePage);
    for (int i = 0; i < c.asciiRowsBefore; ++i) ASSERT_TRUE(reader->next());
    for (const auto& row : c.rows) {
        ASSERT_TRUE(reader->next());
        for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(trimmed(reader->value(i).text), row[i]);
    }
    if (c.languageDriver == 0) {
        EXPECT_EQ(reader->codePageSource(), "guessed from the text");
        EXPECT_TRUE(reader->warnings().empty());
    } else {
        EXPECT_EQ(reader->codePageSource(), "the text is UTF-8; the language driver 0x03 says cp1252");
        EXPECT_EQ(reader->warnings(), (std::vector<std::string>{"the language driver 0x03 says cp1252, but the text is "
                                                                "UTF-8 and was read so; -s cp1252 reads it as cp1252"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, CodePageGuessInTheWild, ::testing::ValuesIn(wildTables()),
                         [](const ::testing::TestParamInfo<Wild>& test) { return test.param.name; });

struct Kept {
    const char* name;
    std::vector<std::string> values;  // stored bytes of one character field
    int ansiCodePage;
    int codePage;
};

void PrintTo(const Kept& c, std::ostream* os) { *os << c.name; }

// Text too plain or too short to tell keeps the code page the options give for language driver 0.
class CodePageGuessStaysOut : public ::testing::TestWithParam<Kept> {};

TEST_P(CodePageGuessStaysOut, KeepsTheDefault) {
    const Kept& c = GetParam();
    TempDir dir;
    TableBuilder b(0x03);
    b.field("NAME", 'C', 40);
    for (const std::string& value : c.values) b.record({value});
    b.write(dir / "t.dbf");

    ReadOptions options;
    options.ansiCodePage = c.ansiCodePage;
    auto reader = TableReader::open(dir / "t.dbf", options);
    EXPECT_EQ(reader->codePage(), c.codePage);
    EXPECT_EQ(reader->codePageSource(), "Windows code page of your language; language driver 0x00 names none");
}

std::string noise() {
    std::string bytes;
    for (unsigned x = 7; bytes.size() < 400;) {
        x = x * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(0x80 | (x >> 16)));
        if (bytes.size() % 7 == 0) bytes.push_back(' ');
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageGuessStaysOut,
    ::testing::Values(Kept{"Ascii", {"Smith, John", "London", "Tea, 500 g"}, 1251, 1251},
                      Kept{"OneAccent", {encodedText("Café Müller", "CP1252"), "Paris"}, 1252, 1252},
                      Kept{"ShortRussian", {encodedText("Иван", "CP866"), "Omsk"}, 1252, 1252},
                      Kept{"ShortThai", {encodedText("ไก่ย่าง", "CP874"), "Bangkok"}, 1252, 1252},
                      Kept{"TwoKanji", {encodedText("東京", "SHIFT_JIS"), "Tokyo"}, 1252, 1252},
                      Kept{"FewAccentsAmongAscii", {encodedText("José", "CP1252"), "Ana", encodedText("Zoë", "CP1252"), "Tom"},
                           1250, 1250},
                      Kept{"Noise", {noise().substr(0, 40), noise().substr(40, 40), noise().substr(80, 40),
                                     noise().substr(120, 40), noise().substr(160, 40)},
                           1252, 1252}),
    [](const ::testing::TestParamInfo<Kept>& test) { return test.param.name; });

// Only UTF-8 beyond doubt overrules a single-byte label: its own page's text, or a stray character
// or two, keeps the label.
TEST(CodePageGuess, ALabelStandsUnlessTheTextIsClearlyUtf8) {
    const struct {
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        {"Cp1252Text", {encodedText("Córdoba", "CP1252"), encodedText("12 años", "CP1252"), encodedText("3°", "CP1252")}},
        {"OneUtf8Character", {"3°", "plain", "text"}},
        {"Ascii", {"plain", "text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TableBuilder b(0x03);
        b.languageDriver(0x03).field("NAME", 'C', 20);
        for (const std::string& value : c.values) b.record({value});
        b.write(dir / "t.dbf");
        auto reader = TableReader::open(dir / "t.dbf");
        EXPECT_EQ(reader->codePage(), 1252);
        EXPECT_EQ(reader->codePageSource(), "language driver 0x03");
        EXPECT_TRUE(reader->warnings().empty());
    }
}

// A language driver, a .cpg file or the user's choice names the code page: the text is not judged.
TEST(CodePageGuess, NeverOverridesANamedCodePage) {
    const struct {
        const char* name;
        std::uint8_t languageDriver;
        const char* cpg;  // nullptr: none
        int codePageOverride;
        int codePage;
        const char* source;
    } cases[] = {
        {"LanguageDriver", 0x03, nullptr, 0, 1252, "language driver 0x03"},
        {"AnsiLanguageDriver", 0x57, nullptr, 0, 1252, "language driver 0x57"},
        {"CpgFile", 0x00, "1251", 0, 1251, ".cpg file"},
        {"Override", 0x00, nullptr, 1252, 1252, "chosen by the user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto b = tableOfRows(kAsciiNames, kRussian, "CP866").languageDriver(c.languageDriver);
        b.write(dir / "t.dbf");
        if (c.cpg) std::ofstream(dir / "t.cpg") << c.cpg;
        ReadOptions options;
        options.codePageOverride = c.codePageOverride;
        auto reader = TableReader::open(dir / "t.dbf", options);
        EXPECT_EQ(reader->codePage(), c.codePage);
        EXPECT_EQ(reader->codePageSource(), c.source);
    }
}

}  // namespace
}  // namespace corvane::dbf
