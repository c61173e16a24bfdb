/*
 * Checks the table reader against a folder of real DBF tables located by testing::corpusDir(), and
 * skips every test when that folder is absent. Each Readable case gives a table's expected field
 * names, type letters and record count, plus cells to check either as whole rows or by field name.
 * The parameterized test reads every record, turns each cell into a string with show(), and
 * compares those strings. Each Refused case expects TableReader::open to throw a TableError with a
 * given message and number. A coverage test walks the folder and fails on any .dbf file that
 * neither list names, so the two lists must change whenever the corpus does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "codepage/code_page_ids.h"
#include "dbf/table_reader.h"
#include "dbf/value.h"
#include "support/table_builder.h"
#include "support/value_description.h"

// Real tables from the wild, checked against what the libraries they came from recorded
// (the corpus's summaries and records) and against values read from the bytes by hand.
namespace corvane::dbf {
namespace {

using Row = std::vector<std::string>;

// Character values lose their padding here so the expectations stay readable; keeping it is
// covered by the reader's own tests.
std::string show(const Value& v, char type) {
    // Character values are compared without their padding, to keep the expectations readable.
    if (v.kind == ValueKind::Text && (type == 'C' || type == 'V')) {
        // Only trailing spaces are cut, so leading blanks stay: "  /  /" is still expected with
        // its two leading spaces. When the text is empty or all spaces, find_last_not_of returns
        // npos and npos + 1 wraps to 0, so the result is just "text:". For example, "Joe   " has
        // its last non-space at index 2, and substr(0, 3) gives "Joe".
        const std::string_view text = v.text;
        return "text:" + std::string(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    // Every other case goes through describeValue untouched, including text from memo fields. That
    // is why memo expectations keep their line breaks, as in "First memo\r\n".
    return testing::describeValue(v);
}

// One cell to compare, found by record index and field key rather than by column position.
struct Check {
    std::size_t record;  // among the records delivered, from 0
    std::string field;   // "name@2" for the second field of that name
    // Written the way show() renders a cell, for example "number:5.2", "date:2005-07-12" or
    // "null".
    std::string expected;
};

// A whole record, with one string per field in field order. The vector must have exactly as many
// entries as the table has fields, or the row comparison fails.
struct FullRow {
    std::size_t record;
    Row values;
};

// One table the reader is expected to open, with the expectations to check against what it
// delivers.
struct Readable {
    std::string file;  // below the corpus folder
    std::vector<std::string> names;
    // One type letter per field, in order, compared with the concatenation of each Field::type.
    std::string types;
    // The exact number of records next() delivers. It is asserted before any row is indexed.
    std::size_t records;
    std::vector<Check> checks = {};
    std::vector<FullRow> rows = {};
    // Copied into ReadOptions before the table is opened. Zero is passed through unchanged.
    int codePageOverride = 0;
    int codePage = 0;                // 0: not checked
    std::optional<bool> warns = {};  // nullopt: not checked
};

// Failure messages name the table rather than dumping the whole case.
void PrintTo(const Readable& c, std::ostream* os) { *os << c.file; }

// One table that TableReader::open must reject with a TableError.
struct Refused {
    std::string file;
    std::string exactly;                 // the whole description, when known
    std::vector<std::string> fragments;  // otherwise parts of it
    // Compared with TableError::number() in every case, so an entry that leaves it out expects 0.
    std::int32_t number = 0;
};

// The full DESC memo of dbase_83 record 0. The \r\n pairs are part of the stored text, since memo
// values reach describeValue without trimming.
const std::string kPetitFours =
    "Our Original assortment...a little taste of heaven for everyone.  Let us\r\nselect a special assortment of our "
    "chocolate and pastel favorites for you.\r\nEach petit four is its own special hand decorated creation. "
    "Multi-layers of\r\nmoist cake with combinations of specialty fillings create memorable cake\r\nconfections. "
    "Varietes include; Luscious Lemon, Strawberry Hearts, White\r\nChocolate, Mocha Bean, Roasted Almond, Triple "
    "Chocolate, Chocolate Hazelnut,\r\nGrand Orange, Plum Squares, Milk chocolate squares, and Raspberry Blanc.";

// The full DESC memo of dbase_83 record 9. The escaped quotes and \r\n line breaks must match the
// memo byte for byte.
const std::string kFruitcake =
    "Once tasted you will understand why we won The\r\nBoston Herald's Fruitcake Taste-off. Judges liked its "
    "generous size,\r\nluscious appearance, moist texture and fruit to cake ratio ... commented one\r\njudge \"It's "
    "a lip Smacker!\" Our signature fruitcake is baked with carefully\r\nselected ingredients that will be savored "
    "until the last moist crumb is\r\ndevoured each golden slice is brimming with Australian glaced "
    "apricots,\r\ntoasted pecans, candied orange peel, and currants, folded gently into a\r\nbrandy butter batter "
    "and slowly baked to perfection and then generously\r\nimbibed with \"Holiday Spirits\". Presented in a gift "
    "tin.  (3lbs. 4oz)";

// Builds a fresh list on each call; both the test instantiation and the coverage test read it. In
// dbase_03 two fields are named Point_ID, so the second one is addressed as "Point_ID@2". Cases
// that set warns check it, while those that leave it as nullopt skip the check.
std::vector<Readable> readableTables() {
    return {
        Readable{
            .file = "dbase_02.dbf",
            .names = {"EMP:NMBR", "LAST", "FIRST", "ADDR", "CITY", "ZIP:CODE", "PHONE", "SSN", "HIREDATE",
                      "TERMDATE", "CLASS", "DEPT", "PAYRATE", "START:PAY"},
            .types = "NCCCCCCCCCCCNN",
            .records = 9,
            .rows = {{0,
                      {"number:2", "text:Stegman", "text:Joe", "text:4421 W 166th ST", "text:LAWNDALE",
                       "text:90260-", "text:370-4846", "text:257-89-9632", "text:07/31/82", "text:  /  /",
                       "text:TEC", "text:TCH", "number:6.000", "number:6.000"}},
                     {8,
                      {"number:11", "text:", "text:", "text:", "text:", "text:     -", "text:   -",
                       "text:   -  -", "text:  /  /", "text:", "text:", "text:", "number:0.000", "number:."}}},
        },
        Readable{
            .file = "dbase_03.dbf",
            .names = {"Point_ID",  "Type",       "Shape",      "Circular_D", "Non_circul", "Flow_prese",
                      "Condition", "Comments",   "Date_Visit", "Time",       "Max_PDOP",   "Max_HDOP",
                      "Corr_Type", "Rcvr_Type",  "GPS_Date",   "GPS_Time",   "Update_Sta", "Feat_Name",
                      "Datafile",  "Unfilt_Pos", "Filt_Pos",   "Data_Dicti", "GPS_Week",   "GPS_Second",
                      "GPS_Height", "Vert_Prec", "Horz_Prec",  "Std_Dev",    "Northing",   "Easting",
                      "Point_ID"},
            .types = "CCCCCCCCDCNNCCDCCCCNNCNNNNNNNNN",
            .records = 14,
            .checks = {{0, "Point_ID", "text:0507121"},
                       {0, "Non_circul", "text:"},
                       {0, "Date_Visit", "date:2005-07-12"},
                       {0, "Time", "text:10:56:30am"},
                       {0, "Max_PDOP", "number:5.2"},
                       {0, "GPS_Second", "number:226625.000"},
                       {0, "Std_Dev", "number:0.897088"},
                       {0, "Easting", "number:2212577.192"},
                       {0, "Point_ID@2", "number:401"},
                       {13, "Point_ID", "text:05071236"},
                       {13, "Condition", "text:Plugged"},
                       {13, "Std_Dev", "null"},
                       {13, "Point_ID@2", "number:436"}},
            .warns = false,
        },
        Readable{
            .file = "dbase_03_cyrillic.dbf",
            .names = {"ШАР", "ПЛОЩА"},
            .types = "CN",
            .records = 2,
            .rows = {{0, {"text:Номер", "number:36.30"}}, {1, {"text:Культ", "number:99.99"}}},
            .codePage = codepage::kUtf8CodePage,
        },
        Readable{
            .file = "dbase_30.dbf",
            .names = {"ACCESSNO",   "ACQVALUE",  "APPNOTES",   "APPRAISOR",  "CABINET",    "CAPTION",
                      "CAT",        "CATBY",     "CATDATE",    "CATTYPE",    "CLASSES",    "COLLECTION",
                      "CONDDATE",   "CONDEXAM",  "CONDITION",  "CONDNOTES",  "CONTAINER",  "COPYRIGHT",
                      "CREATOR",    "CREDIT",    "CURVALMAX",  "CURVALUE",   "DATASET",    "DATE",
                      "DESCRIP",    "DIMNOTES",  "DISPVALUE",  "DRAWER",     "EARLYDATE",  "EVENT",
                      "EXHIBITID",  "EXHIBITNO", "EXHLABEL1",  "EXHLABEL2",  "EXHLABEL3",  "EXHLABEL4",
                      "EXHSTART",   "FILMSIZE",  "FLAGDATE",   "FLAGNOTES",  "FLAGREASON", "FRAME",
                      "FRAMENO",    "GPARENT",   "HOMELOC",    "IMAGEFILE",  "IMAGENO",    "INSCOMP",
                      "INSDATE",    "INSPHONE",  "INSPREMIUM", "INSREP",     "INSVALUE",   "INVNBY",
                      "INVNDATE",   "LATEDATE",  "LEGAL",      "LOANCOND",   "LOANDATE",   "LOANDUE",
                      "LOANID",     "LOANINNO",  "MAINTCYCLE", "MAINTDATE",  "MAINTNOTE",  "MEDIUM",
                      "NEGLOC",     "NEGNO",     "NOTES",      "OBJECTID",   "OBJNAME",    "OLDNO",
                      "ORIGCOPY",   "OTHERNO",   "OUTDATE",    "PARENT",     "PEOPLE",     "PLACE",
                      "POLICYNO",   "PRINTSIZE", "PROCESS",    "PROVENANCE", "PUBNOTES",   "RECAS",
                      "RECDATE",    "RECFROM",   "RELATION",   "RELNOTES",   "ROOM",       "SGFLAG",
                      "SHELF",      "SITE",      "SITENO",     "SLIDENO",    "STATUS",     "STATUSBY",
                      "STATUSDATE", "STERMS",    "STUDIO",     "SUBJECTS",   "TCABINET",   "TCONTAINER",
                      "TDRAWER",    "TEMPAUTHOR", "TEMPBY",    "TEMPDATE",   "TEMPLOC",    "TEMPNOTES",
                      "TEMPREASON", "TEMPUNTIL", "TITLE",      "TITLESORT",  "TROOM",      "TSHELF",
                      "TWALL",      "UDF1",      "UDF10",      "UDF11",      "UDF12",      "UDF13",
                      "UDF14",      "UDF15",     "UDF16",      "UDF17",      "UDF18",      "UDF19",
                      "UDF20",      "UDF21",     "UDF22",      "UDF2",       "UDF3",       "UDF4",
                      "UDF5",       "UDF6",      "UDF7",       "UDF8",       "UDF9",       "UPDATED",
                      "UPDATEDBY",  "VALUEDATE", "WALL",       "WEBINCLUDE", "ZSORTER",    "ZSORTERX",
                      "PPID"},
            .types = "CNMCCCCCDCMCDCCMCMCMNNCCMMCCNCCNMMMMDCTMCCCCCCNCDCCCNCDNMMDDCCCDMCCCMCCCCCDCMCCCCMMCCCCMCCCCCCCC"
                     "DMCMCCCCCDCMCCMCCCCCCCCNNNNNDDDMMCCCCCCCCTCDCLCCC",
            .records = 34,
            .checks = {{0, "ACCESSNO", "text:1999.1"},
                       {0, "ACQVALUE", "null"},
                       {0, "APPNOTES", "null"},
                       {0, "CATDATE", "date:1999-03-05"},
                       {0, "CLASSES", "text:Domestic Life\r\nWeddings\r\n"},
                       {0, "PEOPLE", "text:Hilton, Earl L.\r\nHilton, Ernestine McMillan"},
                       {0, "FLAGDATE", "null"},
                       {0, "UPDATED", "datetime:2006-04-20 61985000"},  // stored 61,984,999 ms
                       {0, "INSVALUE", "number:1000000.00"},
                       {0, "IMAGEFILE", "text:001\\1999.1.1.JPG"},
                       {0, "WEBINCLUDE", "logical:F"},
                       {33, "CURVALMAX", "number:0.00"},
                       {33, "CREDIT", "null"},
                       {33, "DESCRIP", "text:This is a bit of a description for the photo"},
                       {33, "TITLE", "text:Bob is Testing"},
                       {33, "UPDATED", "datetime:2007-02-12 66989000"},
                       {33, "PPID", "text:EE358272-5B1F-4373-8ED2-765047781352"}},
            .warns = false,
        },
        Readable{
            .file = "dbase_32.dbf",
            .names = {"NAME"},
            .types = "V",
            .records = 1,
            .rows = {{0, {"text:Bad Meets Evil"}}},
            .warns = false,
        },
        Readable{
            .file = "dbase_83.dbf",
            .names = {"ID", "CATCOUNT", "AGRPCOUNT", "PGRPCOUNT", "ORDER", "CODE", "NAME", "THUMBNAIL", "IMAGE",
                      "PRICE", "COST", "DESC", "WEIGHT", "TAXABLE", "ACTIVE"},
            .types = "NNNNNCCCCNNMNLL",
            .records = 67,
            .checks = {{66, "CODE", "text:BD02"}, {66, "PRICE", "number:29.75"}},
            .rows = {{0,
                      {"number:87", "number:2", "number:0", "number:0", "number:87", "text:1",
                       "text:Assorted Petits Fours", "text:graphics/00000001/t_1.jpg", "text:graphics/00000001/1.jpg",
                       "number:0.00", "number:0.00", "text:" + kPetitFours, "number:5.51", "logical:T", "logical:T"}},
                     {9,
                      {"number:34", "number:1", "number:0", "number:0", "number:34", "text:AB01",
                       "text:Apricot Brandy Fruitcake", "text:graphics/00000001/t_AB01.jpg",
                       "text:graphics/00000001/AB01.jpg", "number:37.95", "number:37.95", "text:" + kFruitcake,
                       "number:0.00", "logical:F", "logical:T"}}},
            .warns = false,
        },
        Readable{
            .file = "dbase_8b.dbf",
            .names = {"CHARACTER", "NUMERICAL", "DATE", "LOGICAL", "FLOAT", "MEMO"},
            .types = "CNDLFM",
            .records = 10,
            .rows = {{0, {"text:One", "number:1.00", "date:1970-01-01", "logical:T", "number:1.234567890123460000",
                          "text:First memo\r\n"}},
                     {1, {"text:Two", "number:2.00", "date:1970-12-31", "logical:T", "number:2.000000000000000000",
                          "text:Second memo"}},
                     {2, {"text:Three", "number:3.00", "date:1980-01-01", "null", "number:3.000000000000000000",
                          "text:Thierd memo"}},
                     {3, {"text:Four", "number:4.00", "date:1900-01-01", "null", "number:4.000000000000000000",
                          "text:Fourth memo"}},
                     {4, {"text:Five", "number:5.00", "date:1900-12-31", "null", "number:5.000000000000000000",
                          "text:Fifth memo"}},
                     {5, {"text:Six", "number:6.00", "date:1901-01-01", "null", "number:6.000000000000000000",
                          "text:Sixth memo"}},
                     {6, {"text:Seven", "number:7.00", "date:1999-12-31", "null", "number:7.000000000000000000",
                          "text:Seventh memo"}},
                     {7, {"text:Eight", "number:8.00", "date:1919-12-31", "null", "number:8.000000000000000000",
                          "text:Eigth memo"}},
                     {8, {"text:Nine", "number:9.00", "null", "null", "null", "text:Nineth memo"}},
                     {9, {"text:Ten records stored in this database", "number:10.00", "null", "null",
                          "number:0.100000000000000000", "null"}}},
            .warns = false,
        },
        Readable{
            // Catalan names in a DOS code page, with language driver 0: the text shows which.
            .file = "dbase_f5.dbf",
            .names = {"NF",   "SEXE", "NOM",  "COG1", "COG2", "TELEFON", "RENOM", "NFP",  "NFM",  "ARXN",
                      "DATN", "LLON", "MUNN", "COMN", "PROV", "PAIN",    "OFIC",  "ARXB", "DATB", "LLOB",
                      "MUNB", "COMB", "PAIB", "DRIB", "INAB", "OFTB",    "OFNB",  "AXC1", "DTC1", "LLC1",
                      "NFC1", "TCA1", "OTC1", "ONC1", "AXC2", "DTC2",    "LLC2",  "NFC2", "TCA2", "OTC2",
                      "ONC2", "AXC3", "DTC3", "LLC3", "NFC3", "TCA3",    "OTC3",  "ONC3", "ARXD", "DATD",
                      "LLOD", "OFTD", "OFND", "OBS1", "OBS2", "OBS3",    "OBS4",  "OBSE", "GHD"},
            .types = "NCCCCCCNNCDCCCCCCCDCCCCCCCCCDCNCCCCDCNCCCCDCNCCCCDCCCCCCCMC",
            .records = 975,
            .checks = {{0, "NF", "number:1"},
                       {0, "NOM", "text:joan-ramon"},
                       {0, "TELEFON", "text:*77665875"},
                       {0, "DATN", "date:1951-01-13"},
                       {0, "COMN", "text:baix penedès"},
                       {0, "OFIC", "text:químic prof sec"},
                       {0, "NFC1", "number:133"},
                       {0, "LLOD", "text:  -  -"},
                       {0, "DATB", "null"},
                       {0, "OBSE", "null"},
                       {3, "OBSE",
                        "text:josé vicente salvador\r\ncapellà: salvador vidal\r\nen néixer, les castellers li van "
                        "fer un pilar i el van entregar al seu pare."},
                       {974, "NF", "number:975"},
                       {974, "NOM", "text:antònia"},
                       {974, "DATD", "date:2005-05-05"},
                       {974, "OBS1", "text:l'àrea d'herències envia una carta ja que no troben els hereus"}},
            .codePage = 850,
            .warns = false,
        },
        Readable{
            // Deleted flags of 0x00, and field offsets that do not count the flag.
            .file = "mazovia.dbf",
            .names = {"A1", "A2"},
            .types = "CC",
            .records = 2,
            .rows = {{0, {"text:2020-01-04", "text:English"}}, {1, {"text:2020-01-04", "text:Ś╫êëτ⌡ś"}}},
            .codePage = 620,
            .warns = true,
        },
        Readable{
            .file = "more/invalid_value.dbf",
            .names = {"NAME", "BIRTHDATE"},
            .types = "CD",
            .records = 2,
            .rows = {{0, {"text:Alice", "text:NotAYear"}}, {1, {"text:Bob", "date:1980-11-12"}}},
            .warns = true,
        },
        Readable{
            .file = "more/people.dbf",
            .names = {"NAME", "BIRTHDATE"},
            .types = "CD",
            .records = 2,
            .rows = {{0, {"text:Alice", "date:1987-03-01"}}, {1, {"text:Bob", "date:1980-11-12"}}},
            .warns = false,
        },
        Readable{
            .file = "more/memotest.dbf",
            .names = {"NAME", "BIRTHDATE", "MEMO"},
            .types = "CDM",
            .records = 2,
            .rows = {{0, {"text:Alice", "date:1987-03-01", "text:Alice memo"}},
                     {1, {"text:Bob", "date:1980-11-12", "text:Bob memo"}}},
            .warns = false,
        },
        // The container beside these supplies the long names; its name differs in case from the backlink.
        Readable{
            .file = "foxprodb/calls.dbf",
            .names = {"call_id", "contact_id", "call_date", "call_time", "subject", "notes"},
            .types = "IITTCM",
            .records = 16,
            .rows = {{0,
                      {"int:1", "int:1", "datetime:1994-11-21 48939000", "datetime:1899-12-30 48939000",
                       "text:Buy flavored coffees.",
                       "text:Nancy told me about their blends. Thinking about it. Should call back later."}},
                     {15,
                      {"int:16", "int:5", "datetime:1995-01-01 46800000", "datetime:1899-12-30 46800000",
                       "text:Shipment went to wrong address.", "text:Margaret's shipment went to Steven, oops."}}},
            .warns = false,
        },
        Readable{
            .file = "foxprodb/contacts.dbf",
            .names = {"contact_id", "first_name",      "last_name",   "dear",         "address",
                      "city",       "state",           "postalcode",  "region",       "country",
                      "company_name", "title",         "work_phone",  "work_extension", "home_phone",
                      "mobile_phone", "fax_number",    "email_name",  "birthdate",    "last_meeting",
                      "contact_type_id", "referred_by", "notes",      "marital_status", "spouse_name",
                      "spouses_interests", "children_names", "home_town", "contacts_interests"},
            .types = "ICCCCCCCCCCCCCCCCCDTICMCCCCCC",
            .records = 5,
            .checks = {{0, "contact_id", "int:1"},
                       {0, "first_name", "text:Nancy"},
                       {0, "address", "text:507 - 20th Ave. E.\r\nApt. 2A"},
                       {0, "birthdate", "date:1963-04-08"},
                       {0, "last_meeting", "null"},
                       {0, "contact_type_id", "int:2"},
                       {0, "notes",
                        "text:Education includes a B.A. in Psychology from State University (1970.)  She also "
                        "completed \"The Art of the Cold Call.\"  She's got a good taste for flavored coffees."},
                       {0, "contacts_interests", "text:"},
                       {4, "last_name", "text:Buchanan"},
                       {4, "notes", "null"},
                       {4, "home_town", "text:London, UK"}},
            .warns = false,
        },
        Readable{
            .file = "foxprodb/setup.dbf",
            .names = {"key_name", "value"},
            .types = "CI",
            .records = 3,
            .rows = {{0, {"text:CALLS", "int:21"}},
                     {1, {"text:CONTACTS", "int:8"}},
                     {2, {"text:CONTACT_TYPES", "int:2"}}},
            .warns = false,
        },
        Readable{
            .file = "foxprodb/types.dbf",
            .names = {"contact_type_id", "contact_type"},
            .types = "IC",
            .records = 2,
            .rows = {{0, {"int:1", "text:Buyer"}}, {1, {"int:2", "text:Seller"}}},
            .warns = false,
        },
    };
}

// Cases with an empty exactly are checked only by their fragments. The cp1251 and dbase_31 entries
// expect kGenericFailureNumber, and the rest rely on the default of 0.
std::vector<Refused> refusedTables() {
    return {
        {"cp1251.dbf", "", {"Cannot open file", "odb.dbc"}, kGenericFailureNumber},
        {"dbase_31.dbf", "", {"Cannot open file", "northwind.dbc"}, kGenericFailureNumber},
        {"dbase_83_missing_memo.dbf", "dbase_83_missing_memo.dbf: memo file dbase_83_missing_memo.dbt is missing", {}},
        {"more/no_memofile.dbf", "no_memofile.dbf: memo file no_memofile.fpt is missing", {}},
        {"dbase_8c.dbf", "dbase_8c.dbf: memo file dbase_8c.dbt is missing", {}},
        // A header with no field descriptors: nothing to convert.
        {"polygon.dbf", "", {"polygon.dbf", "no fields"}},
    };
}

// Resolves a Check key to a column index. "name@N" picks the Nth field of that name, counting from
// 1, and a plain name picks the first. For "Point_ID@2" in dbase_03, occurrence starts at 2, drops
// to 1 at index 0 and to 0 at index 30, so 30 is returned.
std::size_t fieldIndex(const std::vector<Field>& fields, const std::string& key) {
    // When there is no '@', at is npos and substr(0, npos) takes the whole key as the name.
    const auto at = key.find('@');
    const std::string name = key.substr(0, at);
    // std::stoi throws when the text after '@' is not a number, which ends the test with an
    // exception.
    int occurrence = at == std::string::npos ? 1 : std::stoi(key.substr(at + 1));
    // Because of &&, occurrence only counts down on fields whose name matches, so other fields
    // never use up the count.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name && --occurrence == 0) return i;
    // This failure does not stop the test. Returning 0 means the check then compares against the
    // first column, which usually adds a second, mismatching failure.
    ADD_FAILURE() << "no field " << key;
    return 0;
}

// No members of its own; it only ties the test to the Readable parameter.
class CorpusReadable : public ::testing::TestWithParam<Readable> {};

TEST_P(CorpusReadable, MatchesWhatWasRecorded) {
    // Without the corpus folder every case is skipped rather than failed.
    const auto dir = testing::corpusDir();
    if (!dir) GTEST_SKIP() << "corpus not found";
    const Readable& c = GetParam();
    ReadOptions options;
    options.codePageOverride = c.codePageOverride;
    // The result is used through ->. A table listed here that fails to open throws out of the test
    // body, so the failure names the table through PrintTo.
    auto reader = TableReader::open(*dir / c.file, options);

    // The fields are gathered once and reused for the name and type checks and for every record.
    const auto& fields = reader->fields();
    std::vector<std::string> names;
    std::string types;
    for (const Field& f : fields) {
        names.push_back(f.name);
        types += f.type;
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(types, c.types);

    std::vector<Row> rows;
    // Each next() moves to the following record, and value(i) reads the current one, so the values
    // are rendered before the next call.
    while (reader->next()) {
        Row& row = rows.emplace_back();
        // The field's type letter is passed along so that show() trims only C and V text.
        for (std::size_t i = 0; i < fields.size(); ++i) row.push_back(show(reader->value(i), fields[i].type));
    }
    // ASSERT stops here on a count mismatch, so the rows.at lookups below never run on a short
    // list.
    ASSERT_EQ(rows.size(), c.records);
    // The streamed record index labels the failure, since several rows may be checked.
    for (const FullRow& expected : c.rows) EXPECT_EQ(rows.at(expected.record), expected.values) << expected.record;
    for (const Check& check : c.checks)
        EXPECT_EQ(rows.at(check.record).at(fieldIndex(fields, check.field)), check.expected)
            << check.field << " in record " << check.record;

    // A codePage of 0 means the case does not check the code page.
    if (c.codePage != 0) {
        EXPECT_EQ(reader->codePage(), c.codePage);
    }
    // Tested only when warns holds a value. It compares whether any warning was gathered, not how
    // many or which.
    if (c.warns) {
        EXPECT_EQ(!reader->warnings().empty(), *c.warns);
    }
}

// gtest parameter names may only contain letters, digits and underscores, so "more/people.dbf"
// becomes "more_people_dbf". The cast to unsigned char keeps isalnum defined for bytes above 127.
// gtest rejects duplicate names, so two files differing only in punctuation would clash.
std::string testName(const std::string& file) {
    std::string name = file;
    auto punctuation = [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); };
    std::replace_if(name.begin(), name.end(), punctuation, '_');
    return name;
}

// Each Readable becomes its own test, named after its file.
INSTANTIATE_TEST_SUITE_P(Tables, CorpusReadable, ::testing::ValuesIn(readableTables()),
                         [](const ::testing::TestParamInfo<Readable>& test) { return testName(test.param.file); });

// Each refused table must throw a TableError whose message and number match the case.
TEST(CorpusRefused, TablesThatCannotBeReadSayWhy) {
    const auto dir = testing::corpusDir();
    if (!dir) GTEST_SKIP() << "corpus not found";
    for (const Refused& c : refusedTables()) {
        // Tags every failure in the loop with the file, since all cases share one test.
        SCOPED_TRACE(c.file);
        try {
            // Opened with default options, and the returned reader is discarded.
            TableReader::open(*dir / c.file);
            // Reached only when open returned normally.
            ADD_FAILURE() << "opened";
        } catch (const TableError& e) {
            const std::string what = e.what();
            // An empty exactly means the full message is not known, so only the fragments are
            // checked.
            if (!c.exactly.empty()) {
                EXPECT_EQ(what, c.exactly);
            }
            for (const std::string& fragment : c.fragments)
                EXPECT_NE(what.find(fragment), std::string::npos) << what << " lacks " << fragment;
            // Checked even when the message matched, so a correct text with the wrong number still
            // fails.
            EXPECT_EQ(e.number(), c.number);
        }
    }
}

// A table added to the corpus without expectations here would go untested.
TEST(CorpusCoverage, EveryTableHasExpectations) {
    // As in the other tests, a missing corpus skips this test instead of failing it.
    const auto dir = testing::corpusDir();
    if (!dir) GTEST_SKIP() << "corpus not found";
    std::set<std::string> known;
    for (const Readable& c : readableTables()) known.insert(c.file);
    for (const Refused& c : refusedTables()) known.insert(c.file);
    // The walk is recursive, so tables in subfolders such as more/ and foxprodb/ are included.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*dir)) {
        std::string ext = entry.path().extension().string();
        // The extension is lowercased first, so ".DBF" files count as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (ext != ".dbf") continue;
        // The relative path uses forward slashes on every platform, matching list entries such as
        // "foxprodb/calls.dbf".
        const std::string relative = entry.path().lexically_relative(*dir).generic_string();
        // Only one direction is checked: every file in the folder must appear in a list. A list
        // entry whose file is absent is not reported here.
        EXPECT_TRUE(known.count(relative)) << relative;
    }
}

}  // namespace
}  // namespace corvane::dbf
