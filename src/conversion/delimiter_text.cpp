#include "conversion/delimiter_text.h"

#include <memory>

#include "codepage/code_page_ids.h"
#include "codepage/text_encoder.h"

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

int OutputCodePage(OutputEncoding encoding, const TextSettings& text) {
    switch (encoding) {
    case OutputEncoding::System: return text.systemCodePage;
    case OutputEncoding::Windows: return text.windowsCodePage;
    case OutputEncoding::Utf8:
    case OutputEncoding::Utf8WithBom: break;
    }
    return codepage::kUtf8CodePage;
}

std::string DelimiterProblem(std::string_view delimiter, int codePage) {
    if (codePage == codepage::kUtf8CodePage || delimiter.empty()) return {};
    std::unique_ptr<codepage::TextEncoder> encoder;
    try {
        encoder = codepage::TextEncoder::create(codePage);
    } catch (const std::exception&) {
        return {};  // the conversion says what is wrong with the page itself
    }
    std::string encoded;
    encoder->encode(delimiter, encoded);
    if (encoder->replaced() == 0) return {};
    return "The delimiter \"" + std::string(delimiter) + "\" cannot be written in " +
           codepage::codePageDisplayName(codePage) + ", the output encoding: every delimiter would become \"?\". " +
           "Choose another delimiter or UTF-8.";
}

}  // namespace corvane::conversion
