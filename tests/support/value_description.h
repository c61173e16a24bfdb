#pragma once

#include <string>

#include "dbf/value.h"

namespace corvane::testing {

// One readable line per value ("text:abc", "date:2024-01-05", "null"), so records compare as strings.
std::string describeValue(const dbf::Value& value);

}  // namespace corvane::testing
