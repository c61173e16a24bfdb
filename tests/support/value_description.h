#pragma once

#include <string>

#include "dbf/table_reader.h"
#include "dbf/value.h"

namespace corvane::testing {

// One readable line per value ("text:abc", "date:2024-01-05", "null"), so records compare as strings.
std::string describeValue(const dbf::Value& value);
// The same for field `index` of the reader's current record, a long memo's pieces put together.
std::string describeValue(dbf::TableReader& reader, std::size_t index);

}  // namespace corvane::testing
