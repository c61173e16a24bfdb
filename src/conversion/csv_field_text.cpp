#include "conversion/csv_field_text.h"

namespace corvane::conversion {

CsvFieldText::CsvFieldText(std::string delimiter, bool encloseInQuotes)
    : delimiter_(std::move(delimiter)), quote_(encloseInQuotes) {
    special_['\r'] = special_['\n'] = true;
    if (quote_)
        special_['"'] = true;
    else if (!delimiter_.empty())
        special_[static_cast<unsigned char>(delimiter_.front())] = true;
}

void CsvFieldText::append(std::string_view text, std::string& line) const {
    // Line breaks go before delimiters are looked for, so a break inside a longer delimiter ("a,\r,b"
    // with ",,") must not hide it.
    if (!quote_ && delimiter_.size() > 1 && text.find_first_of("\r\n") != std::string_view::npos) {
        stripped_.clear();
        for (char c : text)
            if (c != '\r' && c != '\n') stripped_.push_back(c);
        text = stripped_;
    }
    if (quote_) line.push_back('"');
    std::size_t runStart = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!special_[c]) {
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            line.append(text.data() + runStart, i - runStart);
            runStart = ++i;
        } else if (quote_) {  // a double quote: keep it and add its twin
            line.append(text.data() + runStart, i + 1 - runStart);
            line.push_back('"');
            runStart = ++i;
        } else if (text.compare(i, delimiter_.size(), delimiter_) == 0) {
            line.append(text.data() + runStart, i - runStart);
            line.push_back(' ');
            i += delimiter_.size();
            runStart = i;
        } else {
            ++i;
        }
    }
    line.append(text.data() + runStart, n - runStart);
    if (quote_) line.push_back('"');
}

}  // namespace corvane::conversion
