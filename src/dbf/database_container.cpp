#include "dbf/database_container.h"
#include "util/ascii_text.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

std::optional<std::vector<std::string>> readLongFieldNames(const std::filesystem::path& containerPath,
                                                           const std::string& tableStem, int ansiCodePage) {
    ReadOptions options;
    options.ansiCodePage = ansiCodePage;
    auto container = TableReader::open(containerPath, options);
    const auto& fields = container->fields();
    auto column = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (trimmedLower(fields[i].name) == name) return i;
        return std::nullopt;
    };
    const auto objectId = column("objectid"), parentId = column("parentid"), objectType = column("objecttype"),
               objectName = column("objectname");
    if (!objectId || !parentId || !objectType || !objectName) return std::nullopt;

    const std::string wanted = trimmedLower(tableStem);
    std::optional<std::int64_t> tableId;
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
            if (!tableId && trimmedLower(nameValue.text) == wanted) tableId = id;
        } else {
            fieldRows.emplace_back(id, trimmed(nameValue.text));
        }
    }
    if (!tableId) return std::nullopt;
    std::vector<std::string> names;
    for (auto& [parent, name] : fieldRows)
        if (parent == *tableId) names.push_back(std::move(name));
    return names;
}

}  // namespace corvane::dbf
