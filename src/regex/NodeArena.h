// SPDX-License-Identifier: GPL-3.0-or-later
// NodeArena: the bump allocator that holds one compilation's nodes, node lists and pattern copy.
// Patterns are compiled often (the scraper compiles its field patterns once per listing), so a
// compilation takes its memory from a few blocks and releases it all at once. The arena never
// runs destructors, so it takes only what is trivially destructible (checked when compiling).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvo::regex_detail {

class NodeArena {
public:
    NodeArena() {}  // user-provided: the inline block is never zeroed
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
        return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // A copy of `count` items in the arena.
    template <typename T>
    const T* CopyArray(const T* items, std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (count == 0) return nullptr;
        void* p = Allocate(sizeof(T) * count, alignof(T));
        std::memcpy(p, items, sizeof(T) * count);
        return static_cast<const T*>(p);
    }

private:
    static constexpr std::size_t kInlineSize = 1024;  // enough for most patterns
    static constexpr std::size_t kBlockSize = 4096;

    void* Allocate(std::size_t size, std::size_t align) {
        std::size_t start = (m_used + align - 1) & ~(align - 1);
        if (start + size > m_capacity) {
            const std::size_t blockSize = size + align > kBlockSize ? size + align : kBlockSize;
            // Blocks from new[] are aligned for any fundamental type.
            m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
            m_current = m_blocks.back().get();
            m_capacity = blockSize;
            start = 0;
        }
        m_used = start + size;
        return m_current + start;
    }

    alignas(std::max_align_t) std::byte m_inline[kInlineSize];
    std::byte* m_current = m_inline;
    std::size_t m_used = 0;
    std::size_t m_capacity = kInlineSize;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
};

}  // namespace kelvo::regex_detail
