#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace corvane::conversion {

// Bytes on their way into the output: a line being put together, a range of lines, the write
// buffer. Writers ask for room first and then write through a pointer: the room is never
// zero-filled, and it is kept when cleared, so a record costs no allocation and no clearing. Room
// of more than a few megabytes (a huge memo) is given back when cleared.
class OutputBytes {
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
    void push_back(char c) {
        *room(1) = c;
        ++size_;
    }
    // Drops the bytes past the first `n`.
    void shrinkTo(std::size_t n) {
        if (n < size_) size_ = n;
    }
    void clear() {
        size_ = 0;
        if (capacity_ > kKeptBytes) {
            data_.reset();
            capacity_ = 0;
        }
    }

    void swap(OutputBytes& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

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
