// TQVXObjectList: an array list of pointers with bounds tests, a delete notification,
// optional ownership of objects and quicksort.
//
//   EQVXListError           "List index (%d) out of bounds " for bad indexes
//   TQVXListDeleteEvent     told that an item leaves the list; setting the item to null takes it
//   TQVXListSortCompare     plain comparison function (item1, item2, cargo)
//   TQVXListSortCompareEx   the same as a method value
//   TQVXObjectList          the list (0-based indexes)
//
// With AutoClearObjects the list owns its entries as objects: each must be a TObject pointer
// stored as such (its address as a TObject*), and is deleted through the virtual destructor.
#pragma once

#include <platform/base/Classes.h>

#include <cstdint>

namespace qvx {

QVX_DECLARE_EXCEPTION(EQVXListError, Exception);

using TQVXListDeleteEvent = TMethod<void(TObject* sender, void*& item)>;
using TQVXListSortCompare = std::int32_t (*)(void* item1, void* item2, void* cargo);
using TQVXListSortCompareEx = TMethod<std::int32_t(void* item1, void* item2, void* cargo)>;

class TQVXObjectList : public TPersistent {
public:
    QVX_CLASS_NAME(TQVXObjectList)
    static constexpr std::int32_t kMaxListSize = 134217727; // 0x7FFFFFF

    TQVXObjectList() = default;
    ~TQVXObjectList() override;

    bool GetAutoClearObjects() const noexcept { return m_autoClearObjects; }
    void SetAutoClearObjects(bool value) noexcept { m_autoClearObjects = value; }
    std::int32_t GetCapacity() const noexcept { return m_capacity; }
    // Raises with value when it is below Count or above kMaxListSize.
    void SetCapacity(std::int32_t value);
    std::int32_t GetCount() const noexcept { return m_count; }
    // Raises with value when it is below 0 or above kMaxListSize; new slots are null.
    void SetCount(std::int32_t value);
    void* const* List() const noexcept { return m_list; }

    std::int32_t Add(void* item);
    virtual void Grow();
    TQVXObjectList* Expand();
    std::int32_t AddAndCheckDuplicates(void* item);
    void CheckRange(std::int32_t index) const;
    virtual void* Get(std::int32_t index) const;
    void* FastGet(std::int32_t index) const { return Get(index); }
    void* operator[](std::int32_t index) const { return Get(index); }
    // Entry 0; raises on an empty list.
    void* First() const;
    // The last entry; null on an empty list.
    void* Last() const noexcept { return m_count > 0 ? m_list[m_count - 1] : nullptr; }
    virtual void Put(std::int32_t index, void* item);
    void Insert(std::int32_t index, void* item);
    virtual void Clear();
    virtual void Delete(std::int32_t index);
    virtual void DeleteRange(std::int32_t startIndex, std::int32_t endIndex);
    std::int32_t Remove(const void* item);
    void Exchange(std::int32_t index1, std::int32_t index2);
    void Move(std::int32_t curIndex, std::int32_t newIndex);
    void MoveRange(std::int32_t curStart, std::int32_t curEnd, std::int32_t newStart);
    void Pack();
    std::int32_t IndexOf(const void* item) const noexcept;
    std::int32_t IndexOfFrom(std::int32_t startIndex, const void* item) const;
    std::int32_t IndexOfBack(std::int32_t startIndex, const void* item) const;

    // From another TQVXObjectList: the pointers are shared, the ownership flag is not copied.
    void Assign(const TPersistent* source) override;

    void Sort(TQVXListSortCompare compare, void* cargo);
    void SortC(const TQVXListSortCompareEx& compare, void* cargo);

    TQVXListDeleteEvent OnDelete;

protected:
    virtual void DoDelete(void* item, std::int32_t index);

private:
    [[noreturn]] static void Error(std::int32_t value);
    void Reallocate(std::int32_t capacity);
    void RemoveSlots(std::int32_t index, std::int32_t count);
    void Shrink();
    void FreeObject(std::int32_t index);
    template <typename Compare> void QuickSort(std::int32_t l, std::int32_t r, Compare& compare);

    bool m_autoClearObjects = false;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    void** m_list = nullptr;
};

} // namespace qvx
