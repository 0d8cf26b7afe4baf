/*
 * Implements the list base: a platform image list whose entries live in an item list it owns, not
 * in the platform's images. Each list operation goes to the item list and then calls Change, which
 * fires OnChange only when the update counter is 0 and the list is not being destroyed. Assign
 * copies the other list's items before the old ones are dropped. Notification drops items whose
 * component is removed. The two free functions move pictures between platform bitmaps and portable
 * pictures through an in-memory BMP stream.
 */
#include <containers/QVXCustomImageList.h>

namespace qvx {

TQVXPicture PictureOfBitmap(const TBitmap& bitmap) {
    // An empty bitmap gives an empty picture without streaming; otherwise the bitmap is saved to
    // memory and its bytes are parsed back by ReadBMP.
    if (bitmap.Empty())
        return TQVXPicture();
    TMemoryStream data;
    bitmap.SaveToStream(data);
    return ReadBMP(std::span<const std::uint8_t>(data.Memory(), std::size_t(data.GetSize())));
}

void AssignPicture(TBitmap& bitmap, const TQVXPicture& picture, bool monochrome) {
    // An empty picture clears the bitmap but still applies the monochrome flag, so a mask stays
    // monochrome even when empty.
    if (picture.Empty()) {
        bitmap.Assign(nullptr);
        bitmap.SetMonochrome(monochrome);
        return;
    }
    TMemoryStream data;
    WriteBMP(data, picture);
    // Rewinding is needed after writing, or LoadFromStream would start reading at the end of the
    // data.
    data.SetPosition(0);
    bitmap.LoadFromStream(data);
    // Monochrome is only ever set here, never cleared: with false, the bitmap keeps the format the
    // BMP loaded as.
    if (monochrome)
        bitmap.SetMonochrome(true);
}

TQVXCustomImageList::TQVXCustomImageList(TComponent* owner, TQVXListItemFactory itemClass,
                                         TQVXListItemClassType listType)
    : TImageList(owner), m_listType(listType), m_list(*this, std::move(itemClass)) {}

TQVXCustomImageList::~TQVXCustomImageList() {
    // No notifications while the items go.
    ++m_updateCount;
    m_list.SetDestroying();
}

void TQVXCustomImageList::EndUpdate(bool notify) {
    // Extra EndUpdate calls at 0 are absorbed rather than wrapping the unsigned counter; with
    // notify false, the last level closes without notifying.
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0 && notify)
        Change();
}

void TQVXCustomImageList::Change() {
    if (m_updateCount == 0 && !IsDestroying())
        OnChange.Fire(this);
}

void TQVXCustomImageList::SetFilePrefix(TQVXPathPrefix prefix) {
    if (prefix == m_prefix)
        return;
    m_prefix = prefix;
    Change();
}

void TQVXCustomImageList::SetSource(TQVXContainerSource source) {
    if (source == m_source)
        return;
    // Outside loading, every item's data is freed before the source changes; while loading, the
    // items are left as read.
    if (!IsLoading())
        m_list.FreeAllData();
    m_source = source;
    Change();
}

void TQVXCustomImageList::SetIndex(int index) {
    // An equal index returns before the bounds check, so the current index passes even if the list
    // has since shrunk below it.
    if (index == m_index)
        return;
    if (index < 0 || index >= GetCount())
        throw EInvalidGraphicOperation(u"List index out of bounds (%d)");
    m_index = index;
}

int TQVXCustomImageList::Add(TQVXListItem* item) {
    // The new item goes at the end, so its index is the count before insertion: with 3 items it
    // gets index 3.
    const int index = GetCount();
    Insert(index, item);
    return index;
}

void TQVXCustomImageList::Insert(int index, TQVXListItem* item) {
    // AcceptsItem is handed to the item list as the filter for the joining item; the base accepts
    // every item, and derived lists narrow it.
    m_list.Insert(index, item,
                  [this](const TQVXListItem* joining) { return AcceptsItem(joining); });
    Change();
}

void TQVXCustomImageList::Delete(int index) {
    m_list.Delete(index);
    Change();
}

void TQVXCustomImageList::Clear() {
    m_list.Clear();
    Change();
}

void TQVXCustomImageList::Move(int oldIndex, int newIndex) {
    // Change fires only when the item list reports that something actually moved.
    if (m_list.Move(oldIndex, newIndex))
        Change();
}

void TQVXCustomImageList::AddList(const TQVXCustomImageList& other) {
    // Copies of the other list's items are appended after the existing ones; the other list is
    // left untouched.
    m_list.Append(m_list.CopiesOf(other.m_list));
    Change();
}

bool TQVXCustomImageList::IsInstanceOfClass(const TPersistent* object) const {
    return dynamic_cast<const TQVXCustomImageList*>(object) != nullptr;
}

bool TQVXCustomImageList::AcceptsItem(const TQVXListItem*) const {
    return true;
}

void TQVXCustomImageList::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TQVXCustomImageList*>(source);
    // Items are copied only when one list's class matches the other in either direction; a null
    // source, a non-list object or an unrelated list goes to the platform image list's Assign.
    if (!other || !(IsInstanceOfClass(other) || other->IsInstanceOfClass(this))) {
        TImageList::Assign(source);
        return;
    }
    if (other == this)
        return;
    InOneUpdate(*this, [&] {
        // The copies are made before the old items go, so a failing copy loses nothing.
        m_list.ReplaceAll(m_list.CopiesOf(other->m_list));
        m_defaultCompressed = other->m_defaultCompressed;
    });
}

void TQVXCustomImageList::Notification(TComponent* component, TOperation operation) {
    TImageList::Notification(component, operation);
    // Only removals matter, and the list notifies only when Forget reports that it held a
    // reference to the component.
    if (operation == TOperation::opRemove && m_list.Forget(component))
        Change();
}

void TQVXCustomImageList::ReadList(TStream& stream, bool withIndex) {
    InOneUpdate(*this, [&] { m_list.Read(stream, withIndex); });
}

void TQVXCustomImageList::WriteList(TStream& stream, bool withIndex) {
    m_list.Write(stream, withIndex);
}

void TQVXCustomImageList::SaveToFile(const String& fileName) {
    // Files carry the index (withIndex true) while SaveToStream and LoadFromStream do not.
    SaveContainerFile(fileName, m_listType, [this](TStream& data) { WriteList(data, true); });
}

void TQVXCustomImageList::LoadFromFile(const String& fileName) {
    LoadContainerFile(fileName, m_listType, FromUtf8(ClassName()),
                      [this](TStream& data) { ReadList(data, true); });
}

void TQVXCustomImageList::GetChildren(const std::function<void(TComponent*)>& proc) const {
    // A local copy of the item pointers is iterated, so proc may change the list without
    // invalidating the loop.
    const std::vector<TQVXListItem*> items = m_list.Items();
    for (TQVXListItem* item : items)
        proc(item);
}

} // namespace qvx
