#pragma once

#include <string>
#include <string_view>

namespace corvane::testing {

// The bytes of UTF-8 `text` in `charset` (an iconv name: "CP866", "BIG5", "SHIFT_JIS"), for tables
// whose text is stored in a code page. Throws when the text has no form there.
std::string encodedText(std::string_view text, const char* charset);

}  // namespace corvane::testing
