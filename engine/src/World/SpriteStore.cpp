// ---------------------------------------------------------------------------
// Velmora :: World :: SpriteStore (implementation)
// ---------------------------------------------------------------------------
#include "SpriteStore.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

constexpr std::size_t kMaxSprites = SpriteChunk::kMaxSprites;

// Room for `need` entries, growing geometrically so that filling a vector
// one entry at a time stays linear.
template <typename T>
void makeRoom(std::vector<T>& entries, std::size_t need, std::size_t cap = SIZE_MAX)
{
    if (need <= entries.capacity())
        return;
    std::size_t grown = std::max<std::size_t>(entries.capacity() * 2, 8);
    entries.reserve(std::max(need, std::min(grown, cap)));
}

[[noreturn]] void throwNoRecord(uint32_t id)
{
    throw std::out_of_range("[Scene] Object " + std::to_string(id) + " has no sprite record");
}

} // namespace

const Sprite* SpriteStore::find(uint32_t id) const
{
    return const_cast<SpriteStore*>(this)->find(id);
}

Sprite* SpriteStore::find(uint32_t id)
{
    const Location* at = m_Locations.find(id);
    return at ? &m_Chunks[at->chunk].sprites[at->index] : nullptr;
}

Sprite* SpriteStore::findToMove(uint32_t id)
{
    const Location* at = m_Locations.find(id);
    if (!at)
        return nullptr;
    SpriteChunk& chunk = m_Chunks[at->chunk];
    chunk.boundsKnown = false;
    return &chunk.sprites[at->index];
}

const BatchKey& SpriteStore::keyOf(uint32_t id) const
{
    const Location* at = m_Locations.find(id);
    if (!at)
        throwNoRecord(id);
    return m_Chunks[at->chunk].batch->key;
}

std::pair<Sprite*, const BatchKey*> SpriteStore::findWithKey(uint32_t id)
{
    const Location* at = m_Locations.find(id);
    if (!at)
        return {nullptr, nullptr};
    SpriteChunk& chunk = m_Chunks[at->chunk];
    return {&chunk.sprites[at->index], &chunk.batch->key};
}

std::size_t SpriteStore::orderOf(const BatchKey& key) const
{
    return static_cast<std::size_t>(
        std::lower_bound(m_Order.begin(), m_Order.end(), key,
                         [](const SpriteBatch* batch, const BatchKey& k) { return batch->key < k; })
        - m_Order.begin());
}

void SpriteStore::insert(const Sprite& sprite, const BatchKey& key)
{
    // The id's entry first (it may need a new page), then the record. Pages
    // stay where they are, so the entry can be filled in afterwards.
    Location& entry = m_Locations.set(sprite.id, Location{});
    try {
        entry = place(sprite, key);
    } catch (...) {
        m_Locations.erase(sprite.id);
        throw;
    }
}

void SpriteStore::changeKey(uint32_t id, const BatchKey& key)
{
    const Location* found = m_Locations.find(id);
    if (!found)
        throwNoRecord(id);
    const Location from = *found;
    if (m_Chunks[from.chunk].batch->key == key)
        return;
    const Sprite sprite = m_Chunks[from.chunk].sprites[from.index];
    // The copy goes in first; only once that has worked does the old record go.
    const Location to = place(sprite, key);
    bury(from);
    *m_Locations.find(id) = to;
}

bool SpriteStore::erase(uint32_t id) noexcept
{
    const Location* found = m_Locations.find(id);
    if (!found)
        return false;
    const Location at = *found;
    m_Locations.erase(id);
    bury(at);
    return true;
}

SpriteStore::Location SpriteStore::place(const Sprite& sprite, const BatchKey& key)
{
    // Spawns come in runs of one key, each with the highest id yet: while
    // the last chunk of the latest batch has room, the record just goes on
    // its end (nothing to find, nothing that can fail).
    if (m_RecentBatch && m_RecentBatch->key == key) {
        const uint32_t tail = m_RecentBatch->chunks.back();
        const std::vector<Sprite>& sprites = m_Chunks[tail].sprites;
        if (sprites.size() < sprites.capacity() && sprite.id > sprites.back().id)
            return fileAt(*m_RecentBatch, tail, sprites.size(), sprite);
    }

    // --- Make room: everything here may throw, and nothing shows yet. ---
    const std::size_t position = orderOf(key);
    const bool batchExists = position < m_Order.size() && m_Order[position]->key == key;
    std::unique_ptr<SpriteBatch> created;
    if (!batchExists) {
        makeRoom(m_Batches, m_Batches.size() + 1);
        makeRoom(m_Order, m_Order.size() + 1);
        created = std::make_unique<SpriteBatch>();
        created->key = key;
    }
    SpriteBatch& batch = batchExists ? *m_Batches[position] : *created;

    // The chunk the record joins: the first whose last id is above it (ids
    // are never equal among live records), else the last one. A spawn has
    // the highest id yet, so that is checked first.
    const bool last = batch.chunks.empty() || sprite.id > m_Chunks[batch.chunks.back()].sprites.back().id;
    const auto later = last ? batch.chunks.end()
                            : std::upper_bound(batch.chunks.begin(), batch.chunks.end(), sprite.id,
                                               [this](uint32_t id, uint32_t chunk) {
                                                   return id < m_Chunks[chunk].sprites.back().id;
                                               });
    std::size_t chunkPosition = static_cast<std::size_t>(later - batch.chunks.begin());
    if (later == batch.chunks.end() && !batch.chunks.empty())
        chunkPosition = batch.chunks.size() - 1;
    const bool appendsChunk = batch.chunks.empty()
                              || (later == batch.chunks.end()
                                  && m_Chunks[batch.chunks.back()].sprites.size() >= kMaxSprites
                                  && sprite.id > m_Chunks[batch.chunks.back()].sprites.back().id);
    // A full chunk with tombstones makes room by squeezing them out; one
    // full of live records is split in two.
    const bool full = !appendsChunk && m_Chunks[batch.chunks[chunkPosition]].sprites.size() >= kMaxSprites;
    const bool squeezes = full && m_Chunks[batch.chunks[chunkPosition]].live < kMaxSprites;
    const bool splits = full && !squeezes;

    std::vector<Sprite> fresh;
    if (appendsChunk || splits) {
        if (m_FreeChunks.empty()) {
            makeRoom(m_Chunks, m_Chunks.size() + 1);
            makeRoom(m_FreeChunks, m_Chunks.capacity());
        }
        makeRoom(batch.chunks, batch.chunks.size() + 1);
        fresh.reserve(splits ? kMaxSprites / 2 + 1 : 8);
    } else if (!squeezes) {
        makeRoom(m_Chunks[batch.chunks[chunkPosition]].sprites,
                 m_Chunks[batch.chunks[chunkPosition]].sprites.size() + 1, kMaxSprites);
    }

    // --- Commit: nothing below allocates. ---
    SpriteBatch* target = &batch;
    if (created) {
        m_Order.insert(m_Order.begin() + static_cast<std::ptrdiff_t>(position), created.get());
        m_Batches.insert(m_Batches.begin() + static_cast<std::ptrdiff_t>(position), std::move(created));
    }

    uint32_t chunk;
    std::size_t index;
    if (appendsChunk) {
        chunk = newChunk(target);
        m_Chunks[chunk].sprites.swap(fresh);
        target->chunks.push_back(chunk);
        index = 0;
    } else {
        chunk = target->chunks[chunkPosition];
        if (squeezes)
            compact(chunk);
        std::vector<Sprite>& sprites = m_Chunks[chunk].sprites;
        index = last ? sprites.size()
                     : static_cast<std::size_t>(std::lower_bound(sprites.begin(), sprites.end(), sprite.id,
                                                                 [](const Sprite& s, uint32_t id) { return s.id < id; })
                                                - sprites.begin());
        if (splits) {
            // The upper half moves to a new chunk right after this one.
            const uint32_t upper = newChunk(target);
            std::vector<Sprite>& lower = m_Chunks[chunk].sprites; // newChunk did not move the pool
            fresh.assign(lower.begin() + kMaxSprites / 2, lower.end());
            lower.resize(kMaxSprites / 2);
            m_Chunks[upper].sprites.swap(fresh);
            uint32_t moved = 0;
            for (const Sprite& s : m_Chunks[upper].sprites)
                moved += s.alive ? 1 : 0;
            m_Chunks[upper].live = moved;
            m_Chunks[chunk].live -= moved;
            m_Chunks[upper].boundsKnown = false;
            target->chunks.insert(target->chunks.begin() + static_cast<std::ptrdiff_t>(chunkPosition) + 1, upper);
            relocate(upper, 0);
            if (index > kMaxSprites / 2) {
                chunk = upper;
                index -= kMaxSprites / 2;
            }
        }
    }
    return fileAt(*target, chunk, index, sprite);
}

SpriteStore::Location SpriteStore::fileAt(SpriteBatch& batch, uint32_t chunk, std::size_t index,
                                          const Sprite& sprite)
{
    SpriteChunk& into = m_Chunks[chunk];
    into.sprites.insert(into.sprites.begin() + static_cast<std::ptrdiff_t>(index), sprite);
    into.sprites[index].alive = true;
    relocate(chunk, index + 1);
    ++into.live;
    into.boundsKnown = false;
    ++batch.records;
    if (sprite.shape != MeshShape::Quad)
        ++batch.nonQuads;
    m_RecentBatch = &batch;
    return Location{chunk, static_cast<uint32_t>(index)};
}

uint32_t SpriteStore::newChunk(SpriteBatch* batch) noexcept
{
    // Room was made: either a free chunk or capacity for one more.
    uint32_t chunk;
    if (!m_FreeChunks.empty()) {
        chunk = m_FreeChunks.back();
        m_FreeChunks.pop_back();
    } else {
        chunk = static_cast<uint32_t>(m_Chunks.size());
        m_Chunks.emplace_back();
    }
    m_Chunks[chunk] = SpriteChunk{};
    m_Chunks[chunk].batch = batch;
    return chunk;
}

void SpriteStore::relocate(uint32_t chunk, std::size_t from) noexcept
{
    const std::vector<Sprite>& sprites = m_Chunks[chunk].sprites;
    for (std::size_t i = from; i < sprites.size(); ++i) {
        // Tombstones have no entry; a live record of the same id may.
        if (!sprites[i].alive)
            continue;
        if (Location* at = m_Locations.find(sprites[i].id))
            *at = Location{chunk, static_cast<uint32_t>(i)};
    }
}

void SpriteStore::bury(Location at) noexcept
{
    SpriteChunk& chunk = m_Chunks[at.chunk];
    Sprite& sprite = chunk.sprites[at.index];
    sprite.alive = false;
    --chunk.live;
    if (sprite.shape != MeshShape::Quad)
        --chunk.batch->nonQuads;
    // The chunk's box stays a box around what is left.
    if (chunk.live == 0)
        dropChunk(at.chunk);
    else if (chunk.sprites.size() - chunk.live > chunk.live)
        compact(at.chunk);
}

void SpriteStore::compact(uint32_t chunk) noexcept
{
    std::vector<Sprite>& sprites = m_Chunks[chunk].sprites;
    const std::size_t before = sprites.size();
    sprites.erase(std::remove_if(sprites.begin(), sprites.end(), [](const Sprite& s) { return !s.alive; }),
                  sprites.end());
    m_Chunks[chunk].batch->records -= static_cast<uint32_t>(before - sprites.size());
    relocate(chunk, 0);
}

void SpriteStore::dropChunk(uint32_t chunk) noexcept
{
    SpriteChunk& dropped = m_Chunks[chunk];
    SpriteBatch* batch = dropped.batch;
    // Chunks hold ascending id ranges: find this one by its ids. (Ranges
    // meet only where a record moved out and back left a tombstone of the
    // same id behind, so a step or two onwards at most.)
    const uint32_t lastId = dropped.sprites.back().id;
    auto found = std::lower_bound(batch->chunks.begin(), batch->chunks.end(), lastId,
                                  [this](uint32_t c, uint32_t id) { return m_Chunks[c].sprites.back().id < id; });
    while (*found != chunk)
        ++found;
    batch->chunks.erase(found);
    batch->records -= static_cast<uint32_t>(dropped.sprites.size());
    std::vector<Sprite>().swap(dropped.sprites);
    dropped = SpriteChunk{};
    m_FreeChunks.push_back(chunk); // room is kept for every chunk

    if (batch->chunks.empty()) {
        if (m_RecentBatch == batch)
            m_RecentBatch = nullptr;
        const std::size_t position = orderOf(batch->key);
        m_Order.erase(m_Order.begin() + static_cast<std::ptrdiff_t>(position));
        m_Batches.erase(m_Batches.begin() + static_cast<std::ptrdiff_t>(position));
    }
}

SpriteBatches SpriteStore::batches()
{
    return SpriteBatches{m_Order.data(), m_Order.size(), m_Chunks.data()};
}

void SpriteStore::clear() noexcept
{
    m_RecentBatch = nullptr;
    m_Locations.clear();
    std::vector<SpriteChunk>().swap(m_Chunks);
    std::vector<uint32_t>().swap(m_FreeChunks);
    std::vector<std::unique_ptr<SpriteBatch>>().swap(m_Batches);
    std::vector<const SpriteBatch*>().swap(m_Order);
}

} // namespace velmora
