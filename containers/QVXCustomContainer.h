// The item and container bases of the resource containers.
//
//   TQVXListItem               one item: description, 16-bit identifier, compression switch,
//                              and its record (common header plus the kind's own fields)
//   TQVXCustomContainer        an owned, ordered list of items of one kind: list operations,
//                              container streams and container files
//   LoadItemFromContainerFile  one item record from a container file, through its offset table
#pragma once

#include <containers/QVXBaseController.h>
#include <containers/QVXItemList.h>
#include <containers/QVXStreamUtils.h>
#include <core/QVXProcs.h>

#include <functional>
#include <memory>
#include <vector>

namespace qvx {

class TQVXCustomContainer;

class TQVXListItem : public TQVXCustomComponent {
public:
    QVX_CLASS_NAME(TQVXListItem)
    explicit TQVXListItem(TComponent* owner);

    const String& GetDescription() const noexcept { return m_description; }
    void SetDescription(const String& description);
    std::uint16_t GetIdent() const noexcept { return m_ident; }
    void SetIdent(std::uint16_t ident);
    bool GetCompressed() const noexcept { return m_compressed; }
    void SetCompressed(bool compressed);

    // The position in the owner when the owner is a container, else -1.
    int GetListIndex() const;
    // Whether the item holds no data; false in this class.
    virtual bool GetEmpty() const { return false; }

    // One item record at the stream's position. Loading reads the whole record before it
    // changes the item: a record that cannot be read leaves the item as it was, and the
    // stream where it was.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);

    // The record's reader and writer. A reader raises EQVXContainerError for a record that
    // breaks its layout and commits nothing until the whole record has been read.
    virtual void ReadItem(TByteReader& reader);
    virtual void WriteItem(TStream& stream);
    // The flags byte of the record.
    virtual std::uint8_t ItemFlags() const;
    // Drops the payload.
    virtual void FreeData();

    // Copies Compressed, Description and Ident from another item.
    void AssignCommon(const TQVXListItem& source);

    // The inherited change, then the owner's OnChange with this item as sender when the owner
    // is a container.
    void Change() override;

    // Component streaming: the record is the binary property "Internal", always written; and
    // an item read as a child adds itself to its parent container.
    virtual void DefineBinaryProperties(TQVXBinaryProperties& properties);
    virtual void SetParentComponent(TComponent* parent);

protected:
    // The common header; ReadHeader returns it without changing the item.
    TQVXItemHeader ReadHeader(TByteReader& reader) const;
    void WriteHeader(TStream& stream) const;
    // Takes over the header's Compressed, Description and Ident, without notifications.
    void ApplyHeader(const TQVXItemHeader& header);

private:
    String m_description;
    std::uint16_t m_ident = 0;
    bool m_compressed = false;
};

class TQVXCustomContainer : public TQVXBaseController {
public:
    QVX_CLASS_NAME(TQVXCustomContainer)
    // Makes a new item of the container's item class.
    using TItemFactory = TQVXListItemFactory;

    TQVXCustomContainer(TComponent* owner, TItemFactory itemClass, TQVXListItemClassType listType);
    // Frees the items.
    ~TQVXCustomContainer() override;

    bool GetDefaultCompressed() const noexcept { return m_defaultCompressed; }
    void SetDefaultCompressed(bool value) { m_defaultCompressed = value; }
    TQVXPathPrefix GetFilePrefix() const noexcept { return m_prefix; }
    void SetFilePrefix(TQVXPathPrefix prefix);
    TQVXContainerSource GetSource() const noexcept { return m_source; }
    // A new source drops every item's data first (unless loading), then notifies.
    void SetSource(TQVXContainerSource source);
    const String& GetFileName() const noexcept { return m_fileName; }
    void SetFileName(const String& fileName) { m_fileName = fileName; }
    TQVXListItemClassType GetListType() const noexcept { return m_listType; }

    virtual int GetCount() const { return m_list.Count(); }
    virtual bool GetEmpty() const { return m_list.Empty(); }
    // The item at index: EListError "List index out of bounds (n)" outside 0..Count - 1.
    virtual TQVXListItem* GetItem(int index) const;
    TQVXListItem* GetContents(int index) const { return GetItem(index); }
    // The first item whose Description equals name exactly, or null.
    TQVXListItem* GetContentsByName(const String& name) const;

    // Null makes a new item of the container's class, owned by the container; an item that
    // nobody owns becomes the container's. The container frees what it holds (Delete, Clear,
    // its destructor); an item freed elsewhere leaves the list. An item already in this
    // container raises EListError, one of another item class EInvalidOperation. Each sends one
    // change notification.
    int Add(TQVXListItem* item = nullptr);
    void Insert(int index, TQVXListItem* item = nullptr);
    void Delete(int index);
    void Clear();
    void Move(int oldIndex, int newIndex);
    int IndexOf(const TQVXListItem* item) const;
    // Appends a copy (a new item of this container's class, assigned from the source item) of
    // each item of other. All or nothing: when one copy fails no item is added.
    void AddList(const TQVXCustomContainer& other);

    // From another container of this class, or of a class this one derives from: the items
    // and DefaultCompressed (not Source, FileName, FilePrefix). All or nothing.
    void Assign(const TPersistent* source) override;

    // Container stream: count and records. Loading replaces all items only when every record
    // has been read; a failure leaves the items as they were (EQVXContainerError for data that
    // breaks the layout).
    virtual void ReadList(TStream& stream, bool withIndex);
    virtual void WriteList(TStream& stream, bool withIndex);
    void SaveToStream(TStream& stream) { WriteList(stream, false); }
    void LoadFromStream(TStream& stream) { ReadList(stream, false); }
    // Container file: signature, count, offsets, records. The file is written whole once the
    // records are ready, so a record that cannot be written leaves an existing file alone.
    void SaveToFile(const String& fileName);
    // A signature other than this container's raises "Cannot open file %s: <class name>".
    void LoadFromFile(const String& fileName);

    // Component streaming: the items are the container's children.
    void GetChildren(const std::function<void(TComponent*)>& proc) const;

protected:
    // Whether object is an instance of this container's (most derived) class. Each concrete
    // container answers for its own class.
    virtual bool IsInstanceOfClass(const TPersistent* object) const;
    // Whether item is of the container's item class; typed containers answer for theirs.
    virtual bool AcceptsItem(const TQVXListItem* item) const;
    TQVXListItem* NewItem(TComponent* owner) const;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TQVXListItemClassType m_listType;
    TQVXItemList m_list;
    bool m_defaultCompressed = false;
    TQVXPathPrefix m_prefix = ppProgram;
    TQVXContainerSource m_source = sdComponent;
    String m_fileName;
};

// Loads item number index of a container file into item. Without offsets the file's index is
// read first, and a kind other than kind raises "Cannot open file %s: <file name>"; offsets
// given (from ReadContainerIndex) are held to the same layout (CheckContainerOffsets). An
// index outside the table, offsets that break the layout, or a record that does not end where
// the next one begins raise EQVXContainerError; the item is then unchanged. Returns true.
bool LoadItemFromContainerFile(const String& fileName, TQVXListItemClassType kind,
                               const std::vector<std::int32_t>* offsets, TQVXListItem& item,
                               int index);

// Makes a factory of one item class for TQVXCustomContainer.
template <typename Item> TQVXCustomContainer::TItemFactory ListItemClass() {
    return [](TComponent* owner) -> TQVXListItem* { return new Item(owner); };
}

} // namespace qvx
