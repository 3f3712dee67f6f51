// ---------------------------------------------------------------------------
// Velmora :: Collision :: IdList
//
// The ids filed in one grid cell, in the order they were filed. Most cells
// hold one or two ids, so up to kInline of them are kept in the list itself
// (inside the cell's slot) and only a longer list goes to the heap: reading
// a cell then costs one cache line, not a second one somewhere else. The
// heap block is given back when the list empties.
// ---------------------------------------------------------------------------
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace velmora::collision {

class IdList {
public:
    static constexpr uint32_t kInline = 4;

    IdList() noexcept {}
    IdList(const IdList& other) { assign(other.begin(), other.size()); }
    IdList(IdList&& other) noexcept { take(other); }
    IdList& operator=(const IdList& other)
    {
        if (this != &other) {
            IdList copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    IdList& operator=(IdList&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~IdList() { release(); }

    uint32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    const uint32_t* begin() const { return data(); }
    const uint32_t* end() const { return data() + m_Size; }
    uint32_t operator[](std::size_t i) const { return data()[i]; }

    // May throw std::bad_alloc (a longer heap block), leaving the list as it was.
    void push_back(uint32_t id)
    {
        if (m_Size == m_Capacity)
            grow();
        data()[m_Size++] = id;
    }

    // Takes out every copy of the id, the others keeping their order; the
    // number taken out. Never allocates.
    uint32_t remove(uint32_t id) noexcept
    {
        uint32_t* first = data();
        uint32_t* kept = std::remove(first, first + m_Size, id);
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
    uint32_t* data() { return onHeap() ? m_Heap : m_Inline; }
    const uint32_t* data() const { return onHeap() ? m_Heap : m_Inline; }

    void grow()
    {
        const uint32_t capacity = m_Capacity * 2;
        std::unique_ptr<uint32_t[]> block(new uint32_t[capacity]);
        std::memcpy(block.get(), data(), m_Size * sizeof(uint32_t));
        if (onHeap())
            delete[] m_Heap;
        m_Heap = block.release();
        m_Capacity = capacity;
    }

    void assign(const uint32_t* ids, uint32_t count)
    {
        if (count > kInline) {
            m_Heap = new uint32_t[count];
            m_Capacity = count;
        }
        std::memcpy(data(), ids, count * sizeof(uint32_t));
        m_Size = count;
    }

    // Moves the other's ids here (this list holds nothing) and leaves it empty.
    void take(IdList& other) noexcept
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
    uint32_t m_Capacity = kInline; // kInline while the ids are inline
    union {
        uint32_t m_Inline[kInline] = {};
        uint32_t* m_Heap;
    };
};

} // namespace velmora::collision
