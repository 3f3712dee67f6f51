// ---------------------------------------------------------------------------
// Velmora :: Types :: IdTable
//
// A map from object ids to small values, reached without hashing. An id is
// (owner << 24) | counter, and an owner's counter only grows, so the table is
// indexed by the counter: pages of 1024 ids under one directory per top
// byte, each page with a bit per id saying whether it has a value.
//
// Memory follows the ids alive now, however far apart they are. A page
// keeps only the values it has, packed in id order (a value's place is the
// number of ids before it in the page: a popcount); once it holds more than
// kPackedMost it spreads them out into a full array, where a value's place
// is the id itself, so the common case (ids issued together, living
// together) is read in two steps as a plain array would be. A spread page
// that falls below kPackBelow is packed again, a packed page's room shrinks
// with what it holds, and a page is dropped when its last id goes. A lone id among thousands of dead ones costs one small
// page, not a thousand entries.
//
// Values move when ids of their page are set or erased: a pointer from
// find() or set() lasts until the next set() of a new id or erase().
// ---------------------------------------------------------------------------
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace velmora::types {

template <typename T>
class IdTable {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");
    static_assert(alignof(T) <= 16, "values follow a 16-byte aligned page header");

public:
    IdTable() = default;
    IdTable(IdTable&& other) noexcept { take(other); }
    IdTable& operator=(IdTable&& other) noexcept
    {
        if (this != &other) {
            clear();
            take(other);
        }
        return *this;
    }
    IdTable(const IdTable&) = delete;
    IdTable& operator=(const IdTable&) = delete;
    ~IdTable() { clear(); }

    // The id's value, or null when it has none. Whether the page is packed
    // is read from its directory entry, so a spread page is read as a plain
    // array would be: its presence word, then the value.
    T* find(uint32_t id)
    {
        const std::vector<Entry>& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        if (pageIndex >= directory.size())
            return nullptr;
        // (No page: the entry is the shared empty page, where nothing is present.)
        const Entry entry = directory[pageIndex];
        Page* page = pageAt(entry);
        const uint32_t at = id & kPageMask;
        const uint64_t word = page->present[at >> 6];
        if (!((word >> (at & 63)) & 1u))
            return nullptr;
        if (__builtin_expect(!(entry & kPacked), 1))
            return page->values() + at;
        return page->values() + page->placeOf(at, word & ((uint64_t{1} << (at & 63)) - 1));
    }
    const T* find(uint32_t id) const { return const_cast<IdTable*>(this)->find(id); }
    bool contains(uint32_t id) const { return find(id) != nullptr; }

    // Inserts or overwrites. May throw std::bad_alloc (a new or larger
    // page), in which case nothing changed. Overwriting never allocates.
    T& set(uint32_t id, const T& value)
    {
        std::vector<Entry>& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        if (directory.size() <= pageIndex)
            directory.resize(pageIndex + 1, noPage());
        Entry& slot = directory[pageIndex];
        const uint32_t at = id & kPageMask;
        if (T* existing = find(id))
            return *existing = value;

        // Room first, so that a failed allocation leaves everything as it was.
        if (slot == noPage()) {
            slot = entryOf(Page::make(kFirstCapacity, false));
        } else if (Page* full = pageAt(slot); !full->spread && full->count == full->capacity) {
            Page* grown = regrow(*full, full->count < kPackedMost ? full->capacity * 2 : kPageSize, true);
            replace(slot, grown);
        }
        Page& page = *pageAt(slot);
        T* values = page.values();
        const uint32_t word = at >> 6;
        const uint64_t bit = uint64_t{1} << (at & 63);
        T* placed;
        if (page.spread) {
            placed = values + at;
        } else {
            const uint32_t place = page.placeOf(at, page.present[word] & (bit - 1));
            std::memmove(values + place + 1, values + place, (page.count - place) * sizeof(T));
            for (uint32_t later = word + 1; later < kWords; ++later)
                ++page.before[later];
            placed = values + place;
        }
        page.present[word] |= bit;
        ++page.count;
        ++m_Size;
        return *placed = value;
    }

    // Forgets the id; false when it had no value. Never throws.
    bool erase(uint32_t id) noexcept
    {
        std::vector<Entry>& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        if (pageIndex >= directory.size())
            return false;
        Entry& slot = directory[pageIndex];
        Page& page = *pageAt(slot);
        const uint32_t at = id & kPageMask;
        const uint32_t word = at >> 6;
        const uint64_t bit = uint64_t{1} << (at & 63);
        if (!(page.present[word] & bit)) // never written to the empty page
            return false;
        --m_Size;
        if (page.count == 1) {
            Page::free(&page);
            slot = noPage();
            return true;
        }
        if (!page.spread) {
            T* values = page.values();
            const uint32_t place = page.placeOf(at, page.present[word] & (bit - 1));
            std::memmove(values + place, values + place + 1, (page.count - place - 1) * sizeof(T));
            for (uint32_t later = word + 1; later < kWords; ++later)
                --page.before[later];
        }
        page.present[word] &= ~bit;
        --page.count;
        // Packed again when few are left, and a packed page's room follows
        // what it holds, if there is memory for it (staying as it is does no
        // harm).
        Page* smaller = nullptr;
        if (page.spread && page.count < kPackBelow)
            smaller = regrow(page, kPackedMost, false);
        else if (!page.spread && page.capacity > kFirstCapacity && page.count * 4 <= page.capacity)
            smaller = regrow(page, page.capacity / 2, false);
        if (smaller)
            replace(slot, smaller);
        return true;
    }

    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    // Drops everything, memory included.
    void clear() noexcept
    {
        for (auto& directory : m_Directories) {
            for (Entry entry : directory)
                if (entry != noPage())
                    Page::free(pageAt(entry));
            std::vector<Entry>().swap(directory);
        }
        m_Size = 0;
    }

    // Calls visit(id, value) for every entry, in ascending id order.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (uint32_t top = 0; top < 256; ++top) {
            const auto& directory = m_Directories[top];
            for (std::size_t p = 0; p < directory.size(); ++p) {
                if (directory[p] == noPage())
                    continue;
                const Page* page = pageAt(directory[p]);
                const T* values = page->values();
                uint32_t place = 0;
                for (uint32_t word = 0; word < kWords; ++word) {
                    for (uint64_t bits = page->present[word]; bits != 0; bits &= bits - 1, ++place) {
                        const uint32_t at = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                        visit((top << 24) | (static_cast<uint32_t>(p) << kPageBits) | at,
                              values[page->spread ? at : place]);
                    }
                }
            }
        }
    }

    // Bytes held for the entries (pages and directories), for benchmarks.
    std::size_t memoryBytes() const
    {
        std::size_t bytes = 0;
        for (const auto& directory : m_Directories) {
            bytes += directory.capacity() * sizeof(Entry);
            for (Entry entry : directory)
                if (entry != noPage())
                    bytes += sizeof(Page) + pageAt(entry)->capacity * sizeof(T);
        }
        return bytes;
    }

private:
    static constexpr uint32_t kPageBits = 10;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    static constexpr uint32_t kPageMask = kPageSize - 1;
    static constexpr uint32_t kWords = kPageSize / 64;
    // A packed page holds at most this many values, and spreads out past it;
    // a spread page is packed again below kPackBelow (far enough apart that
    // an id coming and going at the edge does not switch it each time).
    static constexpr uint32_t kFirstCapacity = 4;
    static constexpr uint32_t kPackedMost = 256;
    static constexpr uint32_t kPackBelow = 128;

    // Set bits, in a few instructions even where the compiler would call a
    // library function for __builtin_popcountll (no popcnt instruction
    // assumed); inline, it leaves a lookup's common path lean.
    static uint32_t bitCount(uint64_t bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555ull;
        bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<uint32_t>((bits * 0x0101010101010101ull) >> 56);
    }

    // The header, then `capacity` values in the same block.
    struct alignas(16) Page {
        uint32_t count = 0;
        uint32_t capacity = 0;
        bool spread = false;
        // Packed: the ids present before each word of `present`.
        std::array<uint16_t, kWords> before{};
        std::array<uint64_t, kWords> present{};

        T* values() { return reinterpret_cast<T*>(this + 1); }
        const T* values() const { return reinterpret_cast<const T*>(this + 1); }
        uint32_t placeOf(uint32_t at, uint64_t presentBelow) const
        {
            return before[at >> 6] + bitCount(presentBelow);
        }

        // Throws std::bad_alloc, or returns null when `nothrow`.
        static Page* make(uint32_t capacity, bool spread, bool nothrow = false)
        {
            const std::size_t bytes = sizeof(Page) + std::size_t{capacity} * sizeof(T);
            void* memory = nothrow ? ::operator new(bytes, std::nothrow) : ::operator new(bytes);
            if (!memory)
                return nullptr;
            Page* page = new (memory) Page;
            page->capacity = capacity;
            page->spread = spread;
            return page;
        }
        static void free(Page* page) noexcept { ::operator delete(page); }
    };
    // A directory entry: the page's address, its low bit set when the page
    // is packed; the shared empty page (nothing present, never written) for
    // no page, so that a lookup need not test for it.
    using Entry = uintptr_t;
    static inline Page s_NoPage{};
    static Entry noPage() { return reinterpret_cast<Entry>(&s_NoPage); }
    static constexpr Entry kPacked = 1;
    static Page* pageAt(Entry entry) { return reinterpret_cast<Page*>(entry & ~kPacked); }
    static Entry entryOf(Page* page)
    {
        return reinterpret_cast<Entry>(page) | (page->spread ? 0 : kPacked);
    }
    static void replace(Entry& slot, Page* page) noexcept
    {
        Page::free(pageAt(slot));
        slot = entryOf(page);
    }

    // A copy of the page's entries in a new page of `capacity` values
    // (spread when it is a whole page). Throws, or with `mayThrow` false
    // returns null, when there is no memory.
    static Page* regrow(const Page& from, uint32_t capacity, bool mayThrow)
    {
        const bool spread = capacity == kPageSize;
        Page* to = Page::make(capacity, spread, !mayThrow);
        if (!to)
            return nullptr;
        to->count = from.count;
        to->present = from.present;
        const T* source = from.values();
        T* target = to->values();
        if (from.spread == spread) {
            std::memcpy(target, source, std::size_t{from.count} * sizeof(T));
            to->before = from.before;
            return to;
        }
        uint32_t place = 0;
        for (uint32_t word = 0; word < kWords; ++word) {
            to->before[word] = static_cast<uint16_t>(place);
            for (uint64_t bits = from.present[word]; bits != 0; bits &= bits - 1, ++place) {
                const uint32_t at = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                if (spread)
                    target[at] = source[place];
                else
                    target[place] = source[at];
            }
        }
        return to;
    }

    void take(IdTable& other) noexcept
    {
        m_Directories = std::move(other.m_Directories);
        m_Size = other.m_Size;
        for (auto& directory : other.m_Directories)
            directory.clear();
        other.m_Size = 0;
    }

    // Per top byte: pages by counter / 1024. A scene's ids all share one top
    // byte, so in practice one directory is in use.
    std::array<std::vector<Entry>, 256> m_Directories;
    std::size_t m_Size = 0;
};

} // namespace velmora::types
