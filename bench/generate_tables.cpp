// Writes large, deterministic xBase tables for the benchmarks: a dBASE III table and a Visual FoxPro
// table with a memo file. Text holds cp1252 letters, delimiters, quotes and line breaks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

const char* const kWords[] = {"Müller", "café", "Straße", "naïve", "Ørsted", "façade", "Zoë", "smörgåsbord",
                              "O'Brien", "say \"hi\"", "a,b", "x;y", "tab\there", "line\r\nbreak", "plain",
                              "Corvane", "ledger", "invoice", "Gdańsk", "total"};

// The cp1252 bytes of the UTF-8 words above (Latin letters only; ń has no cp1252 byte and becomes n).
std::string toCp1252(const char* utf8) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
        } else {
            const unsigned cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            out.push_back(cp < 0x100 ? static_cast<char>(cp) : 'n');
            p += 2;
        }
    }
    return out;
}

void put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void append32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void append64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void appendBe32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct FieldDef {
    const char* name;
    char type;
    int length;
    int decimals;
};

std::string header(std::uint8_t version, std::uint32_t records, const std::vector<FieldDef>& fields, bool vfp,
                   std::uint8_t ldid) {
    std::size_t headerLength = 32 + 32 * fields.size() + 1 + (vfp ? 263 : 0);
    std::size_t recordLength = 1;
    for (const auto& f : fields) recordLength += static_cast<std::size_t>(f.length);
    std::string h(headerLength, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    put32(h, 4, records);
    put16(h, 8, static_cast<std::uint16_t>(headerLength));
    put16(h, 10, static_cast<std::uint16_t>(recordLength));
    h[29] = static_cast<char>(ldid);
    std::uint32_t offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t d = 32 + 32 * i;
        std::memcpy(&h[d], fields[i].name, std::strlen(fields[i].name));
        h[d + 11] = fields[i].type;
        if (vfp) put32(h, d + 12, offset);
        h[d + 16] = static_cast<char>(fields[i].length);
        h[d + 17] = static_cast<char>(fields[i].decimals);
        offset += static_cast<std::uint32_t>(fields[i].length);
    }
    h[32 + 32 * fields.size()] = 0x0D;
    return h;
}

void padded(std::string& rec, const std::string& text, int length) {
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length));
    rec.append(text, 0, n);
    rec.append(static_cast<std::size_t>(length) - n, ' ');
}

void rightAligned(std::string& rec, const std::string& text, int length) {
    rec.append(static_cast<std::size_t>(length) - text.size(), ' ');
    rec.append(text);
}

std::string phrase(Random& r, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s.push_back(' ');
        s += toCp1252(kWords[r.below(sizeof kWords / sizeof *kWords)]);
    }
    return s;
}

// A number that fits `width` characters with `decimals` digits after the point, sometimes negative.
std::string number(Random& r, int width, int decimals) {
    const int wholeDigits = width - (decimals ? decimals + 1 : 0) - 1;
    std::uint64_t limit = 1;
    for (int i = 0; i < wholeDigits; ++i) limit *= 10;
    std::string text = (decimals && r.below(5) == 0) ? "-" : "";
    text += std::to_string(r.next() % limit);
    if (decimals) {
        text.push_back('.');
        for (int i = 0; i < decimals; ++i) text.push_back(static_cast<char>('0' + r.below(10)));
    }
    return text;
}

int writeDbase3(const char* path, std::uint32_t records) {
    const std::vector<FieldDef> fields = {{"NAME", 'C', 30, 0},  {"CITY", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2},
                                          {"QTY", 'N', 8, 0},    {"DAY", 'D', 8, 0},   {"PAID", 'L', 1, 0},
                                          {"NOTE", 'C', 60, 0},  {"CODE", 'C', 20, 0}};
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    const std::string h = header(0x03, records, fields, false, 0x03);
    std::fwrite(h.data(), 1, h.size(), f);
    Random r{0x9E3779B97F4A7C15ull};
    std::string chunk;
    for (std::uint32_t i = 0; i < records; ++i) {
        chunk.push_back(r.below(50) == 0 ? '*' : ' ');
        padded(chunk, phrase(r, 3), 30);
        padded(chunk, phrase(r, 1), 20);
        rightAligned(chunk, number(r, 9, 2), 12);
        rightAligned(chunk, number(r, 8, 0), 8);
        char day[16];
        std::snprintf(day, sizeof day, "%04u%02u%02u", 1990 + r.below(35), 1 + r.below(12), 1 + r.below(28));
        chunk += day;
        chunk.push_back("TFYN?"[r.below(5)]);
        padded(chunk, phrase(r, 6), 60);
        padded(chunk, "C-" + std::to_string(i), 20);
        if (chunk.size() >= (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), f);
            chunk.clear();
        }
    }
    chunk.push_back(0x1A);
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

int writeVisualFoxPro(const char* path, const char* memoPath, std::uint32_t records) {
    const std::vector<FieldDef> fields = {{"ID", 'I', 4, 0},     {"PRICE", 'Y', 8, 4}, {"STAMP", 'T', 8, 0},
                                          {"RATIO", 'B', 8, 0},  {"QTY", 'N', 10, 2},  {"NAME", 'C', 40, 0},
                                          {"ACTIVE", 'L', 1, 0}, {"NOTES", 'M', 4, 0}};
    std::FILE* f = std::fopen(path, "wb");
    std::FILE* m = std::fopen(memoPath, "wb");
    if (!f || !m) return 1;
    const std::string h = header(0x30, records, fields, true, 0x03);
    std::fwrite(h.data(), 1, h.size(), f);
    constexpr std::uint32_t kBlock = 64;
    std::string memoHeader(512, '\0');
    std::fwrite(memoHeader.data(), 1, memoHeader.size(), m);
    std::uint32_t nextBlock = 512 / kBlock;
    Random r{0xD1B54A32D192ED03ull};
    std::string chunk, memo;
    for (std::uint32_t i = 0; i < records; ++i) {
        chunk.push_back(' ');
        append32(chunk, i + 1);
        append64(chunk, static_cast<std::uint64_t>(static_cast<std::int64_t>(r.next() % 100000000ull) - 20000000));
        append32(chunk, 2440000u + r.below(20000));
        append32(chunk, r.below(86400000));
        const double ratio = static_cast<double>(r.next() % 1000000) / 997.0;
        std::uint64_t bits;
        std::memcpy(&bits, &ratio, sizeof bits);
        append64(chunk, bits);
        rightAligned(chunk, number(r, 7, 2), 10);
        padded(chunk, phrase(r, 4), 40);
        chunk.push_back("TF"[r.below(2)]);
        if (r.below(4) == 0) {
            append32(chunk, 0);
        } else {
            const std::string text = phrase(r, 10 + static_cast<int>(r.below(40)));
            append32(chunk, nextBlock);
            memo.clear();
            appendBe32(memo, 1);
            appendBe32(memo, static_cast<std::uint32_t>(text.size()));
            memo += text;
            const std::size_t blocks = (memo.size() + kBlock - 1) / kBlock;
            memo.resize(blocks * kBlock, '\0');
            std::fwrite(memo.data(), 1, memo.size(), m);
            nextBlock += static_cast<std::uint32_t>(blocks);
        }
        if (chunk.size() >= (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), f);
            chunk.clear();
        }
    }
    chunk.push_back(0x1A);
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    memoHeader.assign(8, '\0');
    std::string next;
    appendBe32(next, nextBlock);
    std::fseek(m, 0, SEEK_SET);
    std::fwrite(next.data(), 1, 4, m);
    const unsigned char blockSize[2] = {0, kBlock};
    std::fseek(m, 6, SEEK_SET);
    std::fwrite(blockSize, 1, 2, m);
    const bool ok = std::fclose(f) == 0;
    return (std::fclose(m) == 0 && ok) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "dbase3") == 0) return writeDbase3(argv[2], static_cast<std::uint32_t>(std::stoul(argv[3])));
    if (argc == 5 && std::strcmp(argv[1], "vfp") == 0)
        return writeVisualFoxPro(argv[2], argv[3], static_cast<std::uint32_t>(std::stoul(argv[4])));
    std::fprintf(stderr, "usage: generate_tables dbase3 OUT.dbf RECORDS | vfp OUT.dbf OUT.fpt RECORDS\n");
    return 2;
}
