// ---------------------------------------------------------------------------
// Velmora :: Types :: IdTable
//
// A map from object ids to small values, reached without hashing. An id is
// (owner << 24) | counter, and an owner's counter only grows, so the table is
// an array indexed by the counter: pages of 1024 entries under one directory
// per top byte. A page is made when its first id arrives and dropped when
// its last one goes, so memory follows the ids alive now, not all ever
// issued.
// ---------------------------------------------------------------------------
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::types {

template <typename T>
class IdTable {
public:
    IdTable() = default;
    IdTable(IdTable&&) noexcept = default;
    IdTable& operator=(IdTable&&) noexcept = default;

    // The id's value, or null when it has none.
    T* find(uint32_t id)
    {
        Page* page = pageOf(id);
        const uint32_t at = id & kPageMask;
        return page && page->has(at) ? &page->values[at] : nullptr;
    }
    const T* find(uint32_t id) const { return const_cast<IdTable*>(this)->find(id); }
    bool contains(uint32_t id) const { return find(id) != nullptr; }

    // Inserts or overwrites. May throw std::bad_alloc (a new page), in which
    // case nothing changed.
    T& set(uint32_t id, const T& value)
    {
        std::vector<std::unique_ptr<Page>>& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        if (directory.size() <= pageIndex)
            directory.resize(pageIndex + 1);
        std::unique_ptr<Page>& page = directory[pageIndex];
        if (!page)
            page = std::make_unique<Page>();
        const uint32_t at = id & kPageMask;
        if (!page->has(at)) {
            page->present[at >> 6] |= uint64_t{1} << (at & 63);
            ++page->count;
            ++m_Size;
        }
        return page->values[at] = value;
    }

    // Forgets the id; false when it had no value. Never throws.
    bool erase(uint32_t id) noexcept
    {
        std::vector<std::unique_ptr<Page>>& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        if (pageIndex >= directory.size() || !directory[pageIndex])
            return false;
        Page& page = *directory[pageIndex];
        const uint32_t at = id & kPageMask;
        if (!page.has(at))
            return false;
        page.present[at >> 6] &= ~(uint64_t{1} << (at & 63));
        page.values[at] = T{};
        --m_Size;
        if (--page.count == 0)
            directory[pageIndex].reset();
        return true;
    }

    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    // Drops everything, memory included.
    void clear() noexcept
    {
        for (auto& directory : m_Directories)
            std::vector<std::unique_ptr<Page>>().swap(directory);
        m_Size = 0;
    }

    // Calls visit(id, value) for every entry, in ascending id order.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (uint32_t top = 0; top < 256; ++top) {
            const auto& directory = m_Directories[top];
            for (std::size_t p = 0; p < directory.size(); ++p) {
                const Page* page = directory[p].get();
                if (!page)
                    continue;
                for (uint32_t word = 0; word < kPageSize / 64; ++word) {
                    for (uint64_t bits = page->present[word]; bits != 0; bits &= bits - 1) {
                        const uint32_t at = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                        visit((top << 24) | (static_cast<uint32_t>(p) << kPageBits) | at, page->values[at]);
                    }
                }
            }
        }
    }

private:
    static constexpr uint32_t kPageBits = 10;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    static constexpr uint32_t kPageMask = kPageSize - 1;

    struct Page {
        std::array<T, kPageSize> values{};
        std::array<uint64_t, kPageSize / 64> present{};
        uint32_t count = 0;

        bool has(uint32_t at) const { return (present[at >> 6] >> (at & 63)) & 1u; }
    };

    Page* pageOf(uint32_t id)
    {
        const auto& directory = m_Directories[id >> 24];
        const std::size_t pageIndex = (id & 0xFFFFFFu) >> kPageBits;
        return pageIndex < directory.size() ? directory[pageIndex].get() : nullptr;
    }

    // Per top byte: pages by counter / 1024. A scene's ids all share one top
    // byte, so in practice one directory is in use.
    std::array<std::vector<std::unique_ptr<Page>>, 256> m_Directories;
    std::size_t m_Size = 0;
};

} // namespace velmora::types
