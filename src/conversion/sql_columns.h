#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/table_reader.h"
#include "dbf/value.h"

// The typed column a field becomes in a database, and whether one of its values goes in as written:
// a value the column cannot hold is written as a null instead of failing the whole load.
namespace corvane::conversion {

enum class SqlType : std::uint8_t { Text, Integer, BigInt, Numeric, Double, Date, Timestamp, Boolean, Bytes };

struct SqlColumn {
    SqlType type = SqlType::Text;
    int precision = 0;     // Numeric, Integer and BigInt: the most digits a value has
    int scale = 0;         // Numeric: digits after the point
    bool notNull = false;  // no record can leave the column empty
};

// The column of `field` in a table of header version `version`. Numbers with decimals keep their
// scale, and their precision holds every integer digit the field's width leaves room for; numbers
// without become integer or bigint where every value the width allows fits. NOT NULL only for
// Visual FoxPro integers and currency outside a nullable field: every other type has a blank form.
SqlColumn sqlColumnOf(const dbf::Field& field, std::uint8_t version);

// Whether `value` of a field with column `column` loads as written (a null does, as NULL): a date
// that is no real day or lies outside years 1 to 9999, a number the column's type refuses
// (overflow asterisks, an exponent, digits beyond its precision, a fraction in an integer column),
// a double that is no finite number.
bool fitsSqlColumn(const SqlColumn& column, const dbf::Value& value);

// What the column holds, in words for a warning: "a date", "an integer", ...
const char* sqlTypeWord(SqlType type);

// Per column, values that did not fit and became nulls, with the first record that had one.
struct RefusedValues {
    std::vector<std::uint64_t> count;
    std::vector<std::uint32_t> firstRecord;

    void note(std::size_t column, std::uint32_t record, std::uint64_t values = 1) {
        if (count[column] == 0 || record < firstRecord[column]) firstRecord[column] = record;
        count[column] += values;
    }
    void add(const RefusedValues& other) {
        for (std::size_t k = 0; k < count.size() && k < other.count.size(); ++k)
            if (other.count[k] != 0) note(k, other.firstRecord[k], other.count[k]);
    }
    // One warning per column that had any, naming field fields[columns[k]].
    std::vector<std::string> warnings(const std::vector<dbf::Field>& fields, const std::vector<std::size_t>& columns,
                                      const std::vector<SqlColumn>& types) const;
};

}  // namespace corvane::conversion
