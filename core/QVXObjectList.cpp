/*
 * Keeps a growable array of untyped pointers in a std::realloc block, with m_count used slots out
 * of m_capacity. Adding grows the block through Grow, and removal shifts slots down and may halve
 * it through Shrink; bad indexes throw EQVXListError via Error. Replacing or removing a slot hands
 * the item to OnDelete through DoDelete, and with auto-clear set Put, Delete and Clear also delete
 * it as a TObject. Sorting runs an in-place quicksort over the pointers with the caller's
 * three-way comparison.
 */
#include <core/QVXObjectList.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qvx {

TQVXObjectList::~TQVXObjectList() {
    Clear();
}

// The message carries the offending value, whether an index, a count or a capacity.
void TQVXObjectList::Error(std::int32_t value) {
    throw EQVXListError(u"List index (" + IntToStr(value) + u") out of bounds ");
}

// Capacity 0 releases the block; std::realloc keeps the old block when it fails, so a thrown
// std::bad_alloc leaves contents and capacity as they were.
void TQVXObjectList::Reallocate(std::int32_t capacity) {
    if (capacity == 0) {
        std::free(m_list);
        m_list = nullptr;
    } else {
        void* grown = std::realloc(m_list, static_cast<std::size_t>(capacity) * sizeof(void*));
        if (grown == nullptr)
            throw std::bad_alloc();
        m_list = static_cast<void**>(grown);
    }
    m_capacity = capacity;
}

void TQVXObjectList::SetCapacity(std::int32_t value) {
    if (value < m_count || value > kMaxListSize)
        Error(value);
    if (value != m_capacity)
        Reallocate(value);
}

// Slots exposed by a larger count are set to null; a smaller count just drops the tail slots.
void TQVXObjectList::SetCount(std::int32_t value) {
    if (value < 0 || value > kMaxListSize)
        Error(value);
    if (value > m_capacity)
        SetCapacity(value);
    if (value > m_count)
        std::fill(m_list + m_count, m_list + value, nullptr);
    m_count = value;
}

// Growth is 2 * Count + 1 capped at 1280: from empty the capacity goes 1, 4, 13, 40, and from 640
// entries on it grows by 1280 each time.
void TQVXObjectList::Grow() {
    SetCapacity(m_capacity + std::min(2 * m_count + 1, 1280));
}

std::int32_t TQVXObjectList::Add(void* item) {
    if (m_count == m_capacity)
        Grow();
    m_list[m_count] = item;
    // Returns the index the item got, which is the count before the increment.
    return m_count++;
}

// Makes sure one free slot exists and returns the list itself for chaining.
TQVXObjectList* TQVXObjectList::Expand() {
    if (m_count == m_capacity)
        Grow();
    return this;
}

// An item already present is not added again; its first index is returned.
std::int32_t TQVXObjectList::AddAndCheckDuplicates(void* item) {
    const std::int32_t index = IndexOf(item);
    return index >= 0 ? index : Add(item);
}

void TQVXObjectList::CheckRange(std::int32_t index) const {
    if (index < 0 || index >= m_count)
        Error(index);
}

void* TQVXObjectList::Get(std::int32_t index) const {
    CheckRange(index);
    return m_list[index];
}

// Throws on an empty list rather than returning null.
void* TQVXObjectList::First() const {
    CheckRange(0);
    return m_list[0];
}

void TQVXObjectList::DoDelete(void* item, std::int32_t index) {
    // Runs only with a handler and a non-null item; only the library's Exception is caught, so any
    // other exception from the handler propagates.
    if (!OnDelete || item == nullptr)
        return;
    try {
        OnDelete(this, item);
    } catch (const Exception&) {
        // The library's own failures in a handler do not stop a deletion.
    }
    if (item == nullptr && index >= 0 && index < m_count)
        m_list[index] = nullptr;
}

void TQVXObjectList::FreeObject(std::int32_t index) {
    void* item = m_list[index];
    if (item == nullptr)
        return;
    // The slot is cleared before the delete, so anything the destructor reaches through this list
    // finds null there.
    m_list[index] = nullptr;
    delete static_cast<TObject*>(item);
}

void TQVXObjectList::Put(std::int32_t index, void* item) {
    CheckRange(index);
    // The old item goes through OnDelete, and with auto-clear it is freed too, before the new
    // pointer is stored.
    if (m_list[index] != nullptr) {
        DoDelete(m_list[index], index);
        if (m_autoClearObjects)
            FreeObject(index);
    }
    m_list[index] = item;
}

void TQVXObjectList::Insert(std::int32_t index, void* item) {
    // Index may equal Count, which appends; the memmove then shifts zero slots.
    if (index < 0 || index > m_count)
        Error(index);
    if (m_count == m_capacity)
        Grow();
    std::memmove(m_list + index + 1, m_list + index,
                 static_cast<std::size_t>(m_count - index) * sizeof(void*));
    m_list[index] = item;
    ++m_count;
}

void TQVXObjectList::Shrink() {
    // Halves when under half full: capacity 13 with 5 entries drops to 6, while 6 entries keep 13.
    if (m_count < m_capacity / 2)
        Reallocate(m_capacity / 2);
}

void TQVXObjectList::RemoveSlots(std::int32_t index, std::int32_t count) {
    std::memmove(m_list + index, m_list + index + count,
                 static_cast<std::size_t>(m_count - index - count) * sizeof(void*));
    m_count -= count;
    Shrink();
}

void TQVXObjectList::Delete(std::int32_t index) {
    CheckRange(index);
    if (m_list[index] != nullptr) {
        DoDelete(m_list[index], index);
        if (m_autoClearObjects)
            FreeObject(index);
    }
    RemoveSlots(index, 1);
}

void TQVXObjectList::DeleteRange(std::int32_t startIndex, std::int32_t endIndex) {
    CheckRange(startIndex);
    CheckRange(endIndex);
    if (endIndex < startIndex)
        Error(endIndex);
    // From the end down, the same order Clear notifies in.
    for (std::int32_t i = endIndex; i >= startIndex; --i)
        DoDelete(m_list[i], i);
    RemoveSlots(startIndex, endIndex - startIndex + 1);
}

std::int32_t TQVXObjectList::Remove(const void* item) {
    const std::int32_t index = IndexOf(item);
    if (index >= 0) {
        DoDelete(m_list[index], index);
        RemoveSlots(index, 1);
    }
    return index;
}

void TQVXObjectList::Clear() {
    // Every item is notified last to first before any is freed; the block is then released, so
    // capacity returns to 0.
    for (std::int32_t i = m_count - 1; i >= 0; --i)
        DoDelete(m_list[i], i);
    if (m_autoClearObjects) {
        for (std::int32_t i = m_count - 1; i >= 0; --i)
            FreeObject(i);
    }
    m_count = 0;
    Reallocate(0);
}

void TQVXObjectList::Exchange(std::int32_t index1, std::int32_t index2) {
    CheckRange(index1);
    CheckRange(index2);
    std::swap(m_list[index1], m_list[index2]);
}

void TQVXObjectList::Move(std::int32_t curIndex, std::int32_t newIndex) {
    if (curIndex == newIndex)
        return;
    CheckRange(curIndex);
    CheckRange(newIndex);
    // Moving forward rotates left: A B C D with Move(0, 2) gives B C A D; moving back rotates the
    // other way.
    if (curIndex < newIndex)
        std::rotate(m_list + curIndex, m_list + curIndex + 1, m_list + newIndex + 1);
    else
        std::rotate(m_list + newIndex, m_list + curIndex, m_list + curIndex + 1);
}

// With A B C D E, MoveRange(3, 4, 1) gives A D E B C and MoveRange(0, 1, 3) gives C A B D E; a
// newStart inside the block throws.
void TQVXObjectList::MoveRange(std::int32_t curStart, std::int32_t curEnd, std::int32_t newStart) {
    if (curStart == newStart)
        return;
    CheckRange(curStart);
    CheckRange(curEnd);
    CheckRange(newStart);
    if (curEnd < curStart)
        Error(curEnd);
    if (curStart <= newStart && newStart <= curEnd)
        Error(newStart);
    if (newStart < curStart) // moving back: the block starts at newStart
        std::rotate(m_list + newStart, m_list + curStart, m_list + curEnd + 1);
    else // moving forward: the block ends just before the entry that was at newStart
        std::rotate(m_list + curStart, m_list + curEnd + 1, m_list + newStart);
}

void TQVXObjectList::Pack() {
    // Runs from the end so that deleting a slot never shifts one not yet visited.
    for (std::int32_t i = m_count - 1; i >= 0; --i) {
        if (m_list[i] == nullptr)
            Delete(i);
    }
}

std::int32_t TQVXObjectList::IndexOf(const void* item) const noexcept {
    for (std::int32_t i = 0; i < m_count; ++i) {
        if (m_list[i] == item)
            return i;
    }
    return -1;
}

std::int32_t TQVXObjectList::IndexOfFrom(std::int32_t startIndex, const void* item) const {
    CheckRange(startIndex);
    for (std::int32_t i = startIndex; i < m_count; ++i) {
        if (m_list[i] == item)
            return i;
    }
    return -1;
}

std::int32_t TQVXObjectList::IndexOfBack(std::int32_t startIndex, const void* item) const {
    // Searches from startIndex down to 0; startIndex itself must be a valid index.
    CheckRange(startIndex);
    for (std::int32_t i = startIndex; i >= 0; --i) {
        if (m_list[i] == item)
            return i;
    }
    return -1;
}

void TQVXObjectList::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXObjectList*>(source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    // Own items go through Clear first; the source's pointers are then copied, not the objects
    // they point to.
    Clear();
    SetCapacity(other->m_capacity);
    SetCount(other->m_count);
    std::copy(other->m_list, other->m_list + other->m_count, m_list);
}

template <typename Compare>
void TQVXObjectList::QuickSort(std::int32_t l, std::int32_t r, Compare& compare) {
    // Partitions around the middle element; the left part recurses and the outer loop takes the
    // right part, so only the left side nests.
    do {
        std::int32_t i = l;
        std::int32_t j = r;
        void* const pivot = m_list[(l + r) >> 1];
        do {
            // The bounds only matter for a comparison that contradicts itself.
            while (compare(m_list[i], pivot) < 0 && i < r)
                ++i;
            while (compare(m_list[j], pivot) > 0 && j > l)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(m_list[i], m_list[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSort(l, j, compare);
        l = i;
    } while (l < r);
}

void TQVXObjectList::Sort(TQVXListSortCompare compare, void* cargo) {
    if (m_list == nullptr || m_count <= 0 || compare == nullptr)
        return;
    // Adapts the three-argument comparison to the two-argument form QuickSort calls, passing cargo
    // each time.
    auto call = [&](void* a, void* b) { return compare(a, b, cargo); };
    QuickSort(0, m_count - 1, call);
}

void TQVXObjectList::SortC(const TQVXListSortCompareEx& compare, void* cargo) {
    if (m_list == nullptr || m_count <= 0 || !compare)
        return;
    auto call = [&](void* a, void* b) { return compare(a, b, cargo); };
    QuickSort(0, m_count - 1, call);
}

} // namespace qvx
