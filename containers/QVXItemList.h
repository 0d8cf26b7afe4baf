// The item list shared by the resource containers and the image and bitmap lists.
//
//   TQVXListItemFactory   makes a new item of a list's item class
//   TQVXOwnedItems        items made or read but not yet in a list; freed unless handed over
//   TQVXItemList          the ordered items a component owns: editing, copying, reading and
//                         writing the container stream, and the free notifications that let an
//                         item freed elsewhere leave the list
//   SaveContainerFile     signature of a kind and a container stream with offsets
//   LoadContainerFile     the same, checked, handed to the list's reader
#pragma once

#include <containers/QVXStreamUtils.h>

#include <functional>
#include <memory>
#include <vector>

namespace qvx {

class TQVXListItem;

using TQVXListItemFactory = std::function<TQVXListItem*(TComponent* owner)>;

struct TQVXOwnedItems {
    std::vector<std::unique_ptr<TQVXListItem>> Items;
    std::vector<TQVXListItem*> Release();
};

class TQVXItemList {
public:
    // owner is the component the items join; it must forward its Notification to Forget.
    TQVXItemList(TComponent& owner, TQVXListItemFactory itemClass);
    // Frees the items.
    ~TQVXItemList();
    TQVXItemList(const TQVXItemList&) = delete;
    TQVXItemList& operator=(const TQVXItemList&) = delete;

    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    bool Empty() const noexcept { return m_items.empty(); }
    // EListError "List index out of bounds (n)" outside 0..Count - 1.
    TQVXListItem* Get(int index) const;
    // The first item whose Description equals name exactly, or null.
    TQVXListItem* ByName(const String& name) const;
    int IndexOf(const TQVXListItem* item) const;
    const std::vector<TQVXListItem*>& Items() const noexcept { return m_items; }
    // A new item of the list's class, with the given owner (raises when the list has none).
    TQVXListItem* NewItem(TComponent* owner) const;

    // Null makes a new item owned by the list's owner; an item nobody owns becomes the
    // owner's. An index outside 0..Count or an item already in the list raises EListError, an
    // item that accepts refuses EInvalidOperation.
    void Insert(int index, TQVXListItem* item,
                const std::function<bool(const TQVXListItem*)>& accepts = {});
    void Delete(int index);
    void Clear();
    // Answers whether anything moved; indexes outside the list raise EListError.
    bool Move(int oldIndex, int newIndex);
    // Copies (new items of this list's class assigned from each item of other), not yet in
    // the list; a copy that fails frees those made before it.
    TQVXOwnedItems CopiesOf(const TQVXItemList& other) const;
    void Append(TQVXOwnedItems items);
    // Frees the items held and takes the given ones.
    void ReplaceAll(TQVXOwnedItems items);
    // Calls FreeData of every item.
    void FreeAllData();

    // The container stream: count, the offset table when withIndex, the records. Reading
    // makes new items and changes nothing of the list; EQVXContainerError for data that breaks
    // the layout. streamBase is the stream position the reader starts at.
    TQVXOwnedItems ReadItems(TByteReader& reader, bool withIndex, std::int64_t streamBase) const;
    // Reads the whole stream into new items and, only when that succeeded, replaces the list.
    void Read(TStream& stream, bool withIndex);
    void Write(TStream& stream, bool withIndex) const;

    // Drops component from the list when it is an item being freed elsewhere; answers whether
    // it was one.
    bool Forget(TComponent* component);
    // While the owner is destroyed the items leave through the list's destructor only.
    void SetDestroying() noexcept { m_destroying = true; }

private:
    void Adopt(TQVXListItem* item);
    void FreeAll(std::vector<TQVXListItem*>& items);

    TComponent& m_owner;
    TQVXListItemFactory m_itemClass;
    std::vector<TQVXListItem*> m_items;
    bool m_destroying = false;
};

// Writes the signature of kind, then write(stream) (the list with its offset table), and saves
// the whole file only once it is ready, so a failed write leaves an existing file alone.
void SaveContainerFile(const String& fileName, TQVXListItemClassType kind,
                       const std::function<void(TStream&)>& write);
// Loads the file; a signature other than kind's raises "Cannot open file %s: <className>";
// otherwise read(stream) runs from behind the signature, and a container error it raises is
// named after the file.
void LoadContainerFile(const String& fileName, TQVXListItemClassType kind, const String& className,
                       const std::function<void(TStream&)>& read);

// "item i of n", as read errors name a record.
String ItemIndexText(int index, std::size_t count);
// Reads one record into item; a read error of any kind becomes the container's read error,
// prefixed with context.
void ReadItemRecord(TQVXListItem& item, TByteReader& reader, const String& context);

} // namespace qvx
