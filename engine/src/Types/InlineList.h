// ---------------------------------------------------------------------------
// Velmora :: Types :: InlineList
//
// A list of plain values that keeps its first kInline values in itself and
// moves them to the heap only past that. It is for records read at random
// across a large level (a grid cell's ids, an object's collision boxes):
// most hold one or two values, and those are then read from the record's
// own cache line, without a second miss somewhere else on the heap. The
// heap block is given back when the list empties.
// ---------------------------------------------------------------------------
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace velmora::types {

template <typename T, uint32_t Inline>
class InlineList {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");
    static_assert(Inline > 0);

public:
    static constexpr uint32_t kInline = Inline;

    InlineList() noexcept {}
    InlineList(const InlineList& other) { assign(other.begin(), other.size()); }
    InlineList(InlineList&& other) noexcept { take(other); }
    InlineList& operator=(const InlineList& other)
    {
        if (this != &other) {
            InlineList copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~InlineList() { release(); }

    uint32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_Size; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    // May throw std::bad_alloc (a longer heap block), leaving the list as it was.
    void push_back(const T& value)
    {
        if (m_Size == m_Capacity)
            grow();
        data()[m_Size++] = value;
    }

    // Takes out every value equal to the given one, the others keeping their
    // order; the number taken out. Never allocates.
    uint32_t remove(const T& value) noexcept
    {
        T* first = data();
        T* kept = std::remove(first, first + m_Size, value);
        const uint32_t removed = m_Size - static_cast<uint32_t>(kept - first);
        m_Size -= removed;
        if (m_Size == 0)
            release();
        return removed;
    }

    void clear() noexcept
    {
        m_Size = 0;
        release();
    }

    bool onHeap() const { return m_Capacity > kInline; }

private:
    T* data() { return onHeap() ? m_Heap : m_Inline; }
    const T* data() const { return onHeap() ? m_Heap : m_Inline; }

    void grow()
    {
        const uint32_t capacity = m_Capacity * 2;
        std::unique_ptr<T[]> block(new T[capacity]);
        std::memcpy(block.get(), data(), m_Size * sizeof(T));
        if (onHeap())
            delete[] m_Heap;
        m_Heap = block.release();
        m_Capacity = capacity;
    }

    void assign(const T* values, uint32_t count)
    {
        if (count > kInline) {
            m_Heap = new T[count];
            m_Capacity = count;
        }
        std::memcpy(data(), values, count * sizeof(T));
        m_Size = count;
    }

    // Moves the other's values here (this list holds nothing) and leaves it
    // empty.
    void take(InlineList& other) noexcept
    {
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        if (other.onHeap())
            m_Heap = other.m_Heap;
        else
            std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
        other.m_Size = 0;
        other.m_Capacity = kInline;
    }

    void release() noexcept
    {
        if (onHeap())
            delete[] m_Heap;
        m_Capacity = kInline;
    }

    uint32_t m_Size = 0;
    uint32_t m_Capacity = kInline; // kInline while the values are inline
    union {
        T m_Inline[kInline] = {};
        T* m_Heap;
    };
};

} // namespace velmora::types
