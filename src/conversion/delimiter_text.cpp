#include "conversion/delimiter_text.h"

namespace corvane::conversion {

std::string DelimiterText(conversion::DelimiterChoice choice, const std::string& otherDelimiter) {
    using conversion::DelimiterChoice;
    switch (choice) {
    case DelimiterChoice::Comma: return ",";
    case DelimiterChoice::CommaSpace: return ", ";
    case DelimiterChoice::Semicolon: return ";";
    case DelimiterChoice::Tab: return "\t";
    case DelimiterChoice::OtherText: return otherDelimiter;
    case DelimiterChoice::None: break;
    }
    return {};
}

}  // namespace corvane::conversion
