#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace corvane::codepage {

// Tables built once per code page and shared by every conversion, also across threads. Each call
// site (each `build` type) keeps its own cache.
template <typename Table, typename Build>
const Table* cachedForCodePage(int codePage, Build build) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Table>> tables;
    std::lock_guard lock(mutex);
    auto [it, inserted] = tables.try_emplace(codePage);
    if (inserted) it->second = build(codePage);
    return it->second.get();
}

}  // namespace corvane::codepage
