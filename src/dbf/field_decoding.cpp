#include "dbf/field_decoding.h"

#include "codepage/text_decoder.h"

namespace corvane::dbf {

Decoding decodingOf(char type, std::uint32_t length, std::uint8_t flags, TableFamily family, std::uint8_t decimals) {
    const bool vfp = family == TableFamily::VisualFoxPro;
    const bool dbase7 = family == TableFamily::DBase7;
    // Harbour and xHarbour write their own types and sizes into dBASE III and FoxPro 2 style tables.
    const bool harbour = family == TableFamily::DBase || family == TableFamily::FoxPro;
    auto fixed = [length](Decoding d, std::uint32_t size) { return length == size ? d : Decoding::RawBytes; };
    switch (type) {
    case 'C': return Decoding::Text;
    case 'V': return vfp ? Decoding::VarText : Decoding::Text;
    case 'N':
    case 'F': return Decoding::Number;
    case 'I':
    case '+':
        if (dbase7) return fixed(Decoding::IntBeSorted, 4);
        if (harbour && (length == 1 || length == 2 || length == 3 || length == 4 || length == 8)) {
            if (decimals > 0 && decimals < 20) return Decoding::IntLeScaled;
            return length == 4 ? Decoding::IntLe : Decoding::IntLeSized;
        }
        return fixed(Decoding::IntLe, 4);
    case 'Y': return fixed(Decoding::Currency, 8);
    case 'O': return fixed(Decoding::DoubleBeSorted, 8);
    case 'B':
        if (vfp || (harbour && length == 8)) return fixed(Decoding::DoubleLe, 8);
        return Decoding::MemoBytes;
    case 'D':
        if (harbour && (length == 3 || length == 4)) return Decoding::DateBinary;
        return fixed(Decoding::Date, 8);
    case 'T':
        if (length == 4 && !dbase7) return Decoding::TimeOfDay;
        return fixed(Decoding::DateTime, 8);
    // dBASE 7's @ is a big-endian double; Harbour's @ and = are Visual FoxPro's date-time pair.
    case '@': return fixed(dbase7 ? Decoding::Timestamp7 : Decoding::DateTime, 8);
    case '=': return dbase7 ? Decoding::RawBytes : fixed(Decoding::DateTime, 8);
    case '^': return dbase7 ? Decoding::RawBytes : fixed(Decoding::RowVersion, 8);
    case 'L': return Decoding::Logical;
    case 'M': return (vfp && (flags & 0x04)) ? Decoding::MemoBytes : Decoding::MemoText;
    case 'G':
    case 'P':
    case 'W': return Decoding::MemoBytes;
    case 'Q': return vfp ? Decoding::VarBytes : Decoding::RawBytes;
    default: return Decoding::RawBytes;
    }
}

FieldPlans planFields(const TableHeader& header, codepage::TextDecoder& decoder, const std::string& tableName) {
    const bool vfp = header.family == TableFamily::VisualFoxPro;
    FieldPlans out;
    int nextBit = 0;
    for (const auto& raw : header.fields) {
        if (raw.type == '0') {  // _NullFlags: bookkeeping, never a value of its own
            out.nullFlagsOffset = raw.offset + 1;
            out.nullFlagsLength = raw.length;
            continue;
        }
        Field field;
        field.type = raw.type;
        field.length = raw.length;
        field.decimals = raw.decimals;
        field.flags = raw.flags;
        field.offset = raw.offset;
        decoder.decode(raw.rawName, field.name);

        FieldPlan plan;
        plan.offset = raw.offset + 1;
        plan.length = raw.length;
        plan.decoding = decodingOf(raw.type, raw.length, raw.flags, header.family, raw.decimals);
        plan.decimals = raw.decimals;
        if (plan.decoding == Decoding::RawBytes) {
            out.notes.push_back("field " + field.name + " has type '" + std::string(1, raw.type) + "' of length " +
                                std::to_string(raw.length) + ", which Corvane does not read; its bytes were written as hexadecimal");
        }
        if (vfp) {
            // _NullFlags bits go to fields in order: a varchar/varbinary field's length bit first,
            // then the null bit of a nullable field.
            if (raw.type == 'V' || raw.type == 'Q') plan.varLengthBit = nextBit++;
            if (raw.flags & 0x02) plan.nullBit = nextBit++;
        }
        field.nullBit = plan.nullBit;
        field.varLengthBit = plan.varLengthBit;
        out.fields.push_back(std::move(field));
        out.plans.push_back(plan);
    }
    if (out.nullFlagsOffset == 0) {
        for (std::size_t i = 0; i < out.plans.size(); ++i) {
            // Without _NullFlags no bit says the last byte is a length: the whole field is the value.
            if (out.plans[i].varLengthBit >= 0) {
                out.notes.push_back("field " + out.fields[i].name + " is a variable-length field in a table without _NullFlags; "
                                    "its values were written with all " + std::to_string(out.plans[i].length) + " stored bytes");
            }
            out.plans[i].nullBit = out.plans[i].varLengthBit = -1;
            out.fields[i].nullBit = out.fields[i].varLengthBit = -1;
        }
    } else if (nextBit > static_cast<int>(out.nullFlagsLength * 8)) {
        throw TableError(tableName + ": the _NullFlags field is too short for the table's nullable fields");
    }
    if (out.fields.empty()) throw TableError(tableName + ": the table has no fields");
    return out;
}

}  // namespace corvane::dbf
