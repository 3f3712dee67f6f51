// ---------------------------------------------------------------------------
// Velmora :: Types :: ChunkedArray
//
// A dense array of records kept in fixed chunks of 2^kChunkBits: growing
// adds a chunk, and never copies what is there nor doubles the room, so
// the memory held follows the records alive (at most a chunk and a spare
// one beyond them) and a record stays where it is until it is erased or
// the last one is moved into its place. A record is reached in two steps:
// its chunk, then its place there.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::types {

template <typename T, unsigned kChunkBits = 8>
class ChunkedArray {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](std::size_t at) { return m_Chunks[at >> kChunkBits][at & (kChunk - 1)]; }
    const T& operator[](std::size_t at) const { return m_Chunks[at >> kChunkBits][at & (kChunk - 1)]; }

    // Appends a default record (the places past the last record always
    // hold one: chunks are made of them, pop_back leaves one behind). May
    // throw std::bad_alloc, changing nothing.
    T& emplace_back()
    {
        if (m_Size == m_Chunks.size() * kChunk) {
            m_Chunks.reserve(m_Chunks.size() + 1);
            m_Chunks.push_back(std::make_unique<T[]>(kChunk));
        }
        return (*this)[m_Size++];
    }
    // Drops the last record, leaving a default one in its place; a chunk
    // beyond the spare one is given back.
    void pop_back() noexcept
    {
        --m_Size;
        (*this)[m_Size] = T{};
        if (m_Chunks.size() * kChunk >= m_Size + 2 * kChunk)
            m_Chunks.pop_back();
    }
    void clear() noexcept
    {
        m_Chunks.clear();
        m_Chunks.shrink_to_fit();
        m_Size = 0;
    }
    // The bytes held for records, for benchmarks.
    std::size_t memoryBytes() const
    {
        return m_Chunks.size() * kChunk * sizeof(T) + m_Chunks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

private:
    std::vector<std::unique_ptr<T[]>> m_Chunks;
    std::size_t m_Size = 0;
};

} // namespace velmora::types
