// ---------------------------------------------------------------------------
// Velmora :: Collision :: PageIds
//
// The grid keeps a level's cells by pages of 4 x 4; a page keeps every id
// that has a home in one of its cells, once, with the mask of those cells
// (bit 4 * (y & 3) + (x & 3)). Most cells hold one object or none, and
// most objects fit in one page: an id then costs one entry (6 bytes) per
// list, where one slot per cell cost 32 bytes or more per cell, used or
// not. A query tests the masks, and reads no id whose cells it does not
// share.
//
// A page's lists outgrow it into blocks of a few sizes, carved from the
// grid's own slabs (PageSlabs): the many small blocks sit together, and
// their coming and going leaves no holes in the heap for the game's next
// objects to be scattered into.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/CellRange.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace velmora::collision {

constexpr int kPageShift = 2;
inline CellKey pageOf(const CellKey& cell) { return {cell.x >> kPageShift, cell.y >> kPageShift}; }
// The cells of the range that lie in the page, as a mask.
inline uint16_t pageMask(const CellRange& range, const CellKey& page)
{
    const int32_t left = page.x * (1 << kPageShift), bottom = page.y * (1 << kPageShift);
    const int32_t x0 = std::max(range.x0, left) - left, x1 = std::min(range.x1, left + 3) - left;
    const int32_t y0 = std::max(range.y0, bottom) - bottom, y1 = std::min(range.y1, bottom + 3) - bottom;
    if (x1 < x0 || y1 < y0)
        return 0;
    const uint32_t row = ((1u << (x1 - x0 + 1)) - 1) << x0;
    uint32_t mask = 0;
    for (int32_t y = y0; y <= y1; ++y)
        mask |= row << (4 * y);
    return static_cast<uint16_t>(mask);
}

// Blocks for pages' entries: `capacity` ids, then as many masks. Size class
// k holds capacityOf(k) entries, each class half as large again as the one
// before. Blocks up to kSlabBytes / 8 come from slabs of kSlabBytes, with a
// free list per class; larger ones from the heap. Slabs are given back by
// clear() only.
class PageSlabs {
public:
    // Up to about 570 million entries in one page.
    static constexpr int kClasses = 48;
    static constexpr std::array<uint32_t, kClasses> kCapacities = [] {
        std::array<uint32_t, kClasses> capacities{};
        uint32_t capacity = 3;
        for (uint32_t& each : capacities) {
            each = capacity;
            capacity += capacity / 2;
        }
        return capacities;
    }();
    static uint32_t capacityOf(int sizeClass) { return kCapacities[static_cast<std::size_t>(sizeClass)]; }
    static int classOf(uint32_t capacity)
    {
        int sizeClass = 0;
        while (capacityOf(sizeClass) < capacity)
            ++sizeClass;
        return sizeClass;
    }
    // A block of capacity ids and as many masks, in whole words.
    static std::size_t blockWords(uint32_t capacity) { return capacity + (capacity + 1) / 2; }
    // Whether blocks of the class come from the heap rather than slabs.
    static bool isLoose(int sizeClass) { return blockWords(capacityOf(sizeClass)) * sizeof(uint32_t) > kSlabBytes / 8; }

    PageSlabs() = default;
    PageSlabs(const PageSlabs&) = delete;
    PageSlabs& operator=(const PageSlabs&) = delete;
    ~PageSlabs() { clear(); }

    // May throw std::bad_alloc.
    uint32_t* allocate(int sizeClass)
    {
        const std::size_t words = blockWords(capacityOf(sizeClass));
        if (isLoose(sizeClass)) {
            uint32_t* block = new uint32_t[words];
            m_LooseBytes += words * sizeof(uint32_t);
            return block;
        }
        Class& free = m_Classes[static_cast<std::size_t>(sizeClass)];
        if (free.first) {
            uint32_t* block = free.first;
            std::memcpy(&free.first, block, sizeof(uint32_t*)); // the next free block
            m_FreeWords -= words;
            return block;
        }
        if (free.bumpLeft < words) {
            m_Slabs.reserve(m_Slabs.size() + 1);
            m_Slabs.push_back(std::make_unique<uint64_t[]>(kSlabBytes / sizeof(uint64_t)));
            free.bump = reinterpret_cast<uint32_t*>(m_Slabs.back().get());
            free.bumpLeft = kSlabBytes / sizeof(uint32_t);
        }
        uint32_t* block = free.bump;
        free.bump += words;
        free.bumpLeft -= words;
        return block;
    }
    void release(uint32_t* block, int sizeClass) noexcept
    {
        const std::size_t words = blockWords(capacityOf(sizeClass));
        if (isLoose(sizeClass)) {
            m_LooseBytes -= words * sizeof(uint32_t);
            delete[] block;
            return;
        }
        Class& free = m_Classes[static_cast<std::size_t>(sizeClass)];
        std::memcpy(block, &free.first, sizeof(uint32_t*));
        free.first = block;
        m_FreeWords += words;
    }
    // Whether freed blocks waiting for reuse make up a quarter of the
    // slabs: then it pays to pack the blocks in use into fresh ones.
    bool wasteful() const
    {
        const std::size_t freeBytes = m_FreeWords * sizeof(uint32_t);
        return freeBytes > 4 * kSlabBytes && freeBytes * 4 > m_Slabs.size() * kSlabBytes;
    }
    // Takes the other's slabs and blocks, and gives it these.
    void swap(PageSlabs& other) noexcept
    {
        std::swap(m_Classes, other.m_Classes);
        m_Slabs.swap(other.m_Slabs);
        std::swap(m_LooseBytes, other.m_LooseBytes);
        std::swap(m_FreeWords, other.m_FreeWords);
    }
    // Counts loose blocks allocated by the other pool as this one's.
    void adoptLoose(PageSlabs& other) noexcept
    {
        m_LooseBytes += other.m_LooseBytes;
        other.m_LooseBytes = 0;
    }
    // Forgets every block (the pages using them must be dropped too), except
    // loose blocks, which their pages give back themselves.
    void clear() noexcept
    {
        m_Slabs.clear();
        m_Slabs.shrink_to_fit();
        m_Classes = {};
        m_FreeWords = 0;
    }
    std::size_t memoryBytes() const { return m_Slabs.size() * kSlabBytes + m_LooseBytes; }

private:
    static constexpr std::size_t kSlabBytes = 4096;
    struct Class {
        uint32_t* first = nullptr; // free blocks, each holding the next
        uint32_t* bump = nullptr;  // the rest of this class's newest slab
        std::size_t bumpLeft = 0;  // in words
    };
    std::array<Class, kClasses> m_Classes{};
    std::vector<std::unique_ptr<uint64_t[]>> m_Slabs;
    std::size_t m_LooseBytes = 0;
    std::size_t m_FreeWords = 0; // in the free lists
};

// A page's two lists in 24 bytes: the filed entries, then the placed ones,
// in the page itself while there are at most two in all (a lone object,
// filed and placed), else in a block of the grid's PageSlabs: the ids, then
// their masks. Order within a list is not kept (the grid orders what it
// finds itself). The grid owns the blocks: a page is copied as bytes, and
// whoever drops a page with a block gives the block back (release()).
class PageIds {
public:
    PageIds() noexcept : m_Placed(0), m_OnHeap(0) {}

    bool empty() const { return total() == 0; }
    bool onHeap() const { return m_OnHeap; }

    // Calls visit(id) for each filed (placed) id with a cell in `mask`.
    template <typename Visit>
    void forEachFiled(uint16_t mask, Visit&& visit) const { forEachIn(0, m_Filed, mask, visit); }
    template <typename Visit>
    void forEachPlaced(uint16_t mask, Visit&& visit) const { forEachIn(m_Filed, total(), mask, visit); }

    // May throw std::bad_alloc, leaving the lists as they were.
    void addFiled(uint32_t id, uint16_t mask, PageSlabs& slabs)
    {
        reserveOne(slabs);
        uint32_t* ids = idData();
        uint16_t* masks = maskData();
        // The first placed entry goes to the end, the new one takes its place.
        ids[total()] = ids[m_Filed];
        masks[total()] = masks[m_Filed];
        ids[m_Filed] = id;
        masks[m_Filed] = mask;
        ++m_Filed;
    }
    void addPlaced(uint32_t id, uint16_t mask, PageSlabs& slabs)
    {
        reserveOne(slabs);
        idData()[total()] = id;
        maskData()[total()] = mask;
        ++m_Placed;
    }
    // Whether the id was there. Never allocates.
    bool removeFiled(uint32_t id, PageSlabs& slabs) noexcept
    {
        const uint32_t at = find(0, m_Filed, id);
        if (at == m_Filed)
            return false;
        // The last filed entry fills the hole, the last placed one its place.
        moveEntry(m_Filed - 1, at);
        moveEntry(total() - 1, m_Filed - 1);
        --m_Filed;
        shrinkIfSmall(slabs);
        return true;
    }
    bool removePlaced(uint32_t id, PageSlabs& slabs) noexcept
    {
        const uint32_t at = find(m_Filed, total(), id);
        if (at == total())
            return false;
        moveEntry(total() - 1, at);
        --m_Placed;
        shrinkIfSmall(slabs);
        return true;
    }
    void clearFiled(PageSlabs& slabs) noexcept
    {
        for (uint32_t i = 0; i < m_Placed; ++i)
            moveEntry(m_Filed + i, i);
        m_Filed = 0;
        shrinkIfSmall(slabs);
    }
    // For packing blocks: the page's block in a slab (null when it has
    // none or a loose one), and a copy of it to use instead.
    uint32_t* slabBlock(int& sizeClass) const
    {
        if (!onHeap())
            return nullptr;
        sizeClass = PageSlabs::classOf(m_Heap.capacity);
        return PageSlabs::isLoose(sizeClass) ? nullptr : m_Heap.block;
    }
    void useBlock(uint32_t* copy) noexcept { m_Heap.block = copy; }
    // Gives the block back and empties the page.
    void release(PageSlabs& slabs) noexcept
    {
        if (onHeap())
            slabs.release(m_Heap.block, PageSlabs::classOf(m_Heap.capacity));
        *this = PageIds{};
    }

private:
    static constexpr uint32_t kInline = 2;

    uint32_t total() const { return m_Filed + m_Placed; }
    uint32_t* idData() { return onHeap() ? m_Heap.block : m_Inline.ids; }
    const uint32_t* idData() const { return onHeap() ? m_Heap.block : m_Inline.ids; }
    uint16_t* maskData()
    {
        return onHeap() ? reinterpret_cast<uint16_t*>(m_Heap.block + m_Heap.capacity) : m_Inline.masks;
    }
    const uint16_t* maskData() const { return const_cast<PageIds*>(this)->maskData(); }

    template <typename Visit>
    void forEachIn(uint32_t first, uint32_t last, uint16_t mask, Visit& visit) const
    {
        const uint32_t* ids = idData();
        const uint16_t* masks = maskData();
        for (uint32_t i = first; i < last; ++i)
            if (masks[i] & mask)
                visit(ids[i]);
    }
    uint32_t find(uint32_t first, uint32_t last, uint32_t id) const
    {
        const uint32_t* ids = idData();
        while (first < last && ids[first] != id)
            ++first;
        return first;
    }
    void moveEntry(uint32_t from, uint32_t to) noexcept
    {
        idData()[to] = idData()[from];
        maskData()[to] = maskData()[from];
    }
    void reserveOne(PageSlabs& slabs)
    {
        const uint32_t count = total();
        if (count < (onHeap() ? m_Heap.capacity : kInline))
            return;
        const int grown = onHeap() ? PageSlabs::classOf(m_Heap.capacity) + 1 : 0;
        if (grown == PageSlabs::kClasses)
            throw std::bad_alloc();
        moveTo(grown, slabs);
    }
    // Back into the page once the entries fit there again, and into a block
    // of a smaller class once they fill a third of theirs.
    void shrinkIfSmall(PageSlabs& slabs) noexcept
    {
        if (!onHeap())
            return;
        if (total() <= kInline) {
            Inline small{};
            std::memcpy(small.ids, m_Heap.block, total() * sizeof(uint32_t));
            std::memcpy(small.masks, maskData(), total() * sizeof(uint16_t));
            slabs.release(m_Heap.block, PageSlabs::classOf(m_Heap.capacity));
            m_Inline = small;
            m_OnHeap = false;
        } else if (total() * 3 <= m_Heap.capacity && m_Heap.capacity > PageSlabs::capacityOf(0)) {
            try {
                moveTo(PageSlabs::classOf(m_Heap.capacity) - 1, slabs);
            } catch (...) {
                // Stays in the larger block.
            }
        }
    }
    void moveTo(int sizeClass, PageSlabs& slabs)
    {
        const uint32_t capacity = PageSlabs::capacityOf(sizeClass);
        uint32_t* block = slabs.allocate(sizeClass);
        std::memcpy(block, idData(), total() * sizeof(uint32_t));
        std::memcpy(reinterpret_cast<uint16_t*>(block + capacity), maskData(), total() * sizeof(uint16_t));
        if (onHeap())
            slabs.release(m_Heap.block, PageSlabs::classOf(m_Heap.capacity));
        m_Heap.block = block;
        m_Heap.capacity = capacity;
        m_OnHeap = true;
    }

    struct Inline {
        uint32_t ids[kInline];
        uint16_t masks[kInline];
    };
    struct Heap {
        uint32_t* block;
        uint32_t capacity;
    };
    uint32_t m_Filed = 0;
    uint32_t m_Placed : 31;
    uint32_t m_OnHeap : 1; // the entries are in m_Heap.block
    union {
        Inline m_Inline = {};
        Heap m_Heap;
    };
};
static_assert(sizeof(PageIds) == 24, "a page slot is 32 bytes with its key");

} // namespace velmora::collision
