// ---------------------------------------------------------------------------
// Velmora :: World :: SpriteStore
//
// A scene's sprite records, kept in drawing order at all times: one batch
// per key (z_index, shader, texture), each a list of chunks of ascending ids.
// Spawning appends to its batch's last chunk (ids only grow); killing leaves
// a tombstone, and a chunk squeezes its tombstones out once they are half of
// it; a texture change moves one record into its new batch, at its place by
// id within one chunk. Each of these touches one or two chunks, so a change
// costs the same however many sprites the scene holds, and the next frame
// has nothing to sort or rebuild.
//
// Ids reach their records through an IdTable (pages indexed by the id's
// counter): id -> (chunk, index).
//
// insert() and changeKey() either complete or change nothing (they make
// room first, then commit with steps that cannot fail); erase() never fails.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/DrawData.h"
#include "Types/IdTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

class SpriteStore {
public:
    SpriteStore() = default;
    SpriteStore(const SpriteStore&) = delete;
    SpriteStore& operator=(const SpriteStore&) = delete;

    bool contains(uint32_t id) const { return m_Locations.contains(id); }
    // Live sprites.
    std::size_t size() const { return m_Locations.size(); }

    // The record, or null when the id is not live.
    const Sprite* find(uint32_t id) const;
    Sprite* find(uint32_t id);
    // The record of a sprite about to move, turn or change size (its
    // chunk's box must be measured again), or null.
    Sprite* findToMove(uint32_t id);
    // The key of a live sprite's batch.
    const BatchKey& keyOf(uint32_t id) const;
    // The record and its batch's key in one lookup; {null, null} when the id
    // is not live.
    std::pair<Sprite*, const BatchKey*> findWithKey(uint32_t id);

    // Adds the record (its id must not be live) to the batch of `key`.
    void insert(const Sprite& sprite, const BatchKey& key);
    // Moves a live sprite's record to the batch of `key`.
    void changeKey(uint32_t id, const BatchKey& key);
    // Drops a live sprite; false when the id is not live.
    bool erase(uint32_t id) noexcept;

    // The batches in drawing order, for the renderer.
    SpriteBatches batches();
    std::size_t batchCount() const { return m_Order.size(); }

    // Calls visit(key, sprite) for every live sprite, in drawing order.
    template <typename Visit>
    void forEachInDrawOrder(Visit&& visit) const
    {
        for (const SpriteBatch* batch : m_Order)
            for (uint32_t chunk : batch->chunks)
                for (const Sprite& sprite : m_Chunks[chunk].sprites)
                    if (sprite.alive)
                        visit(batch->key, sprite);
    }

    // Forgets everything, memory included.
    void clear() noexcept;

private:
    struct Location {
        uint32_t chunk = 0;
        uint32_t index = 0;
    };

    // Places a copy of the record into the batch of `key` and returns where
    // it went; records it shifts get their new locations, the record's own
    // id is left to the caller. Makes room first: when it throws, nothing
    // has changed.
    Location place(const Sprite& sprite, const BatchKey& key);
    // place()'s commit: the record goes in at `index` of `chunk`, which has
    // room for it, and the chunk and batch count it.
    Location fileAt(SpriteBatch& batch, uint32_t chunk, std::size_t index, const Sprite& sprite);
    // Turns the record at `at` into a tombstone, and lets its chunk and batch
    // go when they empty.
    void bury(Location at) noexcept;
    void compact(uint32_t chunk) noexcept;
    void relocate(uint32_t chunk, std::size_t from) noexcept;
    void dropChunk(uint32_t chunk) noexcept;
    // The position of the key's batch in m_Order, or where it would go.
    std::size_t orderOf(const BatchKey& key) const;
    uint32_t newChunk(SpriteBatch* batch) noexcept;

    types::IdTable<Location> m_Locations;
    // Chunks are pooled; the free list always has room for every chunk, so
    // giving one back never allocates.
    std::vector<SpriteChunk> m_Chunks;
    std::vector<uint32_t> m_FreeChunks;
    // The batches sorted by key (the drawing order): owned, and as the
    // pointers the renderer reads; the same position in both.
    std::vector<std::unique_ptr<SpriteBatch>> m_Batches;
    std::vector<const SpriteBatch*> m_Order;
    // The batch the latest record went into (null once it is gone).
    SpriteBatch* m_RecentBatch = nullptr;
};

} // namespace velmora
