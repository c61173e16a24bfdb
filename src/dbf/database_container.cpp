#include "dbf/database_container.h"
#include "util/ascii_text.h"

#include <algorithm>
#include <cstdint>

#include "dbf/byte_order.h"
#include "dbf/table_reader.h"

namespace corvane::dbf {

namespace {

std::string trimmed(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return std::string(text.substr(0, end));
}

std::string trimmedLower(std::string_view text) {
    return util::asciiLower(trimmed(text));
}

// The file name part of the path property (id 1) in a table's property bytes: a run of entries, each a
// 4-byte little-endian length (itself included), a 2-byte type, a 1-byte id, then the value.
std::string pathPropertyFileName(std::string_view properties) {
    std::size_t pos = 0;
    while (pos + 7 <= properties.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(properties.data() + pos);
        const std::uint32_t length = loadLe32(p);
        if (length < 7 || length > properties.size() - pos) break;
        if (p[6] == 1) {
            std::string_view path = properties.substr(pos + 7, length - 7);
            path = path.substr(0, path.find('\0'));
            const std::size_t slash = path.find_last_of("\\/:");
            return util::asciiLower(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)));
        }
        pos += length;
    }
    return {};
}

}  // namespace

std::optional<std::vector<std::string>> readLongFieldNames(const std::filesystem::path& containerPath,
                                                           const std::string& tableFileName,
                                                           const std::string& tableStem, int ansiCodePage) {
    ReadOptions options;
    options.ansiCodePage = ansiCodePage;
    auto container = TableReader::openContainer(containerPath, options);
    const auto& fields = container->fields();
    auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (trimmedLower(fields[i].name) == name) return i;
        return std::nullopt;
    };
    const auto objectId = column("objectid"), parentId = column("parentid"), objectType = column("objecttype"),
               objectName = column("objectname"), property = column("property");
    if (!objectId || !parentId || !objectType || !objectName) return std::nullopt;

    const std::string wantedFile = util::asciiLower(tableFileName);
    const std::string wantedName = trimmedLower(tableStem);
    std::optional<std::int64_t> tableId;      // matched by its file path
    std::optional<std::int64_t> namedTableId;  // matched by its name
    std::vector<std::pair<std::int64_t, std::string>> fieldRows;  // parent id, long name
    while (container->next()) {
        const Value type = container->value(*objectType);
        if (type.kind != ValueKind::Text) continue;
        const std::string kind = trimmedLower(type.text);
        if (kind != "table" && kind != "field") continue;
        const Value idValue = container->value(kind == "table" ? *objectId : *parentId);
        if (idValue.kind != ValueKind::Integer) continue;
        const std::int64_t id = idValue.integer;
        const Value nameValue = container->value(*objectName);
        if (nameValue.kind != ValueKind::Text) continue;
        if (kind == "table") {
            if (!namedTableId && trimmedLower(nameValue.text) == wantedName) namedTableId = id;
            if (!tableId && property) {
                const Value properties = container->value(*property);
                if ((properties.kind == ValueKind::Bytes || properties.kind == ValueKind::Text) &&
                    pathPropertyFileName(properties.text) == wantedFile)
                    tableId = id;
            }
        } else {
            fieldRows.emplace_back(id, trimmed(nameValue.text));
        }
    }
    if (!tableId) tableId = namedTableId;
    if (!tableId) return std::nullopt;
    std::vector<std::string> names;
    for (auto& [parent, name] : fieldRows)
        if (parent == *tableId) names.push_back(std::move(name));
    return names;
}

}  // namespace corvane::dbf
