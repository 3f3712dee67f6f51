// ---------------------------------------------------------------------------
// Velmora :: Collision :: CellTable
//
// The grid's map from cells to their id lists: open addressing with linear
// probing, the lists kept inside the slot, and a short list's ids too. A
// lookup costs one probe into one flat array, where a node-based map chases
// a bucket and a node first, and a list of its own the heap block; with a
// level of many thousands of cells, and the frame's drawing between two
// looks, those are cache misses each. A slot is aligned to its size (32 or
// 64 bytes), so it never straddles two cache lines. Cells are not erased
// one by one (an emptied cell stays, ready for the next visitor);
// dropEmpty() sweeps out all cells whose value is empty() at once.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora::collision {

template <typename Key, typename Value, typename Hash>
class CellTable {
public:
    // `first` and `second`, like a map's entries. A slot whose key has x at
    // the lowest int32 is free: cell coordinates never get there.
    struct alignas(sizeof(Key) + sizeof(Value) <= 32 ? 32 : 64) Slot {
        Key first{std::numeric_limits<int32_t>::min(), 0};
        Value second;
    };
    static_assert(sizeof(Slot) <= 64, "a slot fits in one cache line");

    template <typename SlotType>
    class Iterator {
    public:
        Iterator(SlotType* at, SlotType* end) : m_At(at), m_End(end) { skipFree(); }
        SlotType& operator*() const { return *m_At; }
        SlotType* operator->() const { return m_At; }
        Iterator& operator++()
        {
            ++m_At;
            skipFree();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        void skipFree()
        {
            while (m_At != m_End && isFree(*m_At))
                ++m_At;
        }
        SlotType* m_At;
        SlotType* m_End;
    };
    using iterator = Iterator<Slot>;
    using const_iterator = Iterator<const Slot>;

    iterator begin() { return {m_Slots.data(), m_Slots.data() + m_Slots.size()}; }
    iterator end() { return {m_Slots.data() + m_Slots.size(), m_Slots.data() + m_Slots.size()}; }
    const_iterator begin() const { return {m_Slots.data(), m_Slots.data() + m_Slots.size()}; }
    const_iterator end() const { return {m_Slots.data() + m_Slots.size(), m_Slots.data() + m_Slots.size()}; }

    std::size_t size() const { return m_Size; }
    std::size_t capacity() const { return m_Slots.size(); }
    bool empty() const { return m_Size == 0; }

    iterator find(const Key& key)
    {
        Slot* slot = lookup(key);
        return slot && !isFree(*slot) ? iterator(slot, m_Slots.data() + m_Slots.size()) : end();
    }
    const_iterator find(const Key& key) const
    {
        const Slot* slot = const_cast<CellTable*>(this)->lookup(key);
        return slot && !isFree(*slot) ? const_iterator(slot, m_Slots.data() + m_Slots.size()) : end();
    }
    std::size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }
    const Value& at(const Key& key) const
    {
        const auto found = find(key);
        if (found == end())
            throw std::out_of_range("CellTable::at");
        return found->second;
    }

    Value& operator[](const Key& key)
    {
        if ((m_Size + 1) * 4 > m_Slots.size() * 3)
            grow();
        Slot* slot = lookup(key);
        if (isFree(*slot)) {
            slot->first = key;
            ++m_Size;
        }
        return slot->second;
    }

    void clear()
    {
        m_Slots.clear();
        m_Size = 0;
    }

    // Forgets every cell whose value is empty and shrinks the slots to what
    // is left; the other cells keep their values as they are.
    void dropEmpty()
    {
        std::vector<Slot> old = std::move(m_Slots);
        m_Slots.clear();
        m_Size = 0;
        for (const Slot& slot : old)
            if (!isFree(slot) && !slot.second.empty())
                ++m_Size;
        if (m_Size == 0)
            return;
        std::size_t capacity = kFewestSlots;
        while (capacity * 3 < (m_Size + 1) * 4)
            capacity *= 2;
        m_Slots = std::vector<Slot>(capacity);
        for (Slot& slot : old) {
            if (!isFree(slot) && !slot.second.empty()) {
                Slot* target = lookup(slot.first);
                target->first = slot.first;
                target->second = std::move(slot.second);
            }
        }
    }

private:
    // A table with a few cells stays a few cache lines: walking all of it
    // is then cheaper than looking up many cells one by one.
    static constexpr std::size_t kFewestSlots = 16;

    static bool isFree(const Slot& slot) { return slot.first.x == std::numeric_limits<int32_t>::min(); }

    // The key's slot, or the free slot where it would go; null when empty.
    Slot* lookup(const Key& key)
    {
        if (m_Slots.empty())
            return nullptr;
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_Slots[i];
            if (isFree(slot) || slot.first == key)
                return &slot;
        }
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_Slots);
        m_Slots = std::vector<Slot>(old.empty() ? kFewestSlots : old.size() * 2);
        for (Slot& slot : old) {
            if (!isFree(slot)) {
                Slot* target = lookup(slot.first);
                target->first = slot.first;
                target->second = std::move(slot.second);
            }
        }
    }

    std::vector<Slot> m_Slots; // a power of two in size, at most three quarters used
    std::size_t m_Size = 0;
};

} // namespace velmora::collision
