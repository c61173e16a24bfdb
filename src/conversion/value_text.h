#pragma once

#include <string>

#include "conversion/text_locale.h"
#include "dbf/value.h"

namespace corvane::conversion {

// Appends the text of one value, as a spreadsheet user expects it under `locale`:
// Null -> nothing; Text -> as is; Number -> the stored digits and scale with the locale's decimal
// separator (anything that is not a plain number is written as stored); Integer -> decimal;
// Currency -> exact, up to 4 decimals, trailing fraction zeros and a bare separator dropped;
// Double -> shortest text that reads back to the same double, plain decimal; Date -> short date;
// DateTime -> short date, one blank, time with seconds; Logical -> True/False;
// Bytes -> upper-case hexadecimal.
void appendValueText(const dbf::Value& value, const TextLocale& locale, std::string& out);

}  // namespace corvane::conversion
