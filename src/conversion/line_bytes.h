#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace corvane::conversion {

// The bytes of one line while it is put together. Writers ask for room first and then write
// through a pointer: the room is never zero-filled, and it is kept from line to line, so a record
// costs no allocation and no clearing. A line that needed more than a few megabytes (a huge memo)
// gives its room back when cleared.
class LineBytes {
public:
    // Room for `n` more bytes past the end; the pointer stays valid until the next call of room().
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    // Ends the line at `end`, a pointer into the room just asked for.
    void setEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    void append(std::string_view bytes) {
        char* at = room(bytes.size());
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void clear() {
        size_ = 0;
        if (capacity_ > kKeptBytes) {
            data_.reset();
            capacity_ = 0;
        }
    }

    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kKeptBytes = 4 << 20;

    void grow(std::size_t n) {
        std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
        while (capacity - size_ < n) capacity *= 2;
        std::unique_ptr<char[]> bigger(new char[capacity]);  // left uninitialised on purpose
        if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace corvane::conversion
