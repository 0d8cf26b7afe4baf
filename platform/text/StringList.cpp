/*
 * Keeps an ordered list of strings, each paired with an object pointer, and offers name=value
 * access, text splitting and joining, stream and file loading, and change events. Each edit calls
 * Changing before it and Changed after it. Between BeginUpdate and EndUpdate, OnChanging fires
 * once and OnChange is held until the outermost EndUpdate. When the list is sorted, AddObject
 * places items by Find's binary search and the Duplicates setting, and Put, InsertObject, Exchange
 * and Move raise instead.
 */
#include <platform/text/StringList.h>

#include <algorithm>
#include <utility>

namespace qvx {

namespace {

// A UTF-8 byte-order mark selects UTF-8 and FF FE selects little-endian UTF-16, with the mark
// dropped; any other bytes are read as ANSI.
String ReadRest(TStream& stream) {
    const std::string bytes = ReadRestBytes(stream);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return FromUtf8(std::string_view(bytes).substr(3));
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        String text;
        text.reserve((bytes.size() - 2) / 2);
        // Bytes pair low-first, and an odd trailing byte is dropped: with 7 bytes, units come from
        // bytes 2-3 and 4-5, and byte 6 is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    return FromAnsi(bytes);
}

} // namespace

// Every search and sort goes through this, so the case setting decides what Find, IndexOf and
// IndexOfName treat as equal.
int TStringList::Compare(StringView a, StringView b) const {
    return m_caseSensitive ? a.compare(b) : CompareText(a, b);
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

void TStringList::CheckUnsorted() const {
    if (m_sorted)
        throw EStringListError(u"Operation not allowed on sorted list");
}

const String& TStringList::Get(int index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].Text;
}

void TStringList::Put(int index, const String& s) {
    CheckUnsorted();
    CheckIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].Text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].Object = object;
    Changed();
}

int TStringList::Add(const String& s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const String& s, TObject* object) {
    // Starting at Count makes an unsorted list append; on a sorted list Find overwrites it with
    // the insertion point. With sorted ["a","c"], adding "b" gets index 1. Adding "a" under
    // dupIgnore returns 0 and inserts nothing. Under any other setting a duplicate goes before its
    // equals.
    int index = Count();
    if (m_sorted && Find(s, index)) {
        if (m_duplicates == TDuplicates::dupIgnore)
            return index;
        if (m_duplicates == TDuplicates::dupError)
            throw EStringListError(u"String list does not allow duplicates");
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::AddStrings(const TStringList& strings) {
    // A copy, so that adding a list to itself does not walk what it grows.
    const std::vector<Item> items = strings.m_items;
    InOneUpdate(*this, [&] {
        for (const Item& item : items)
            AddObject(item.Text, item.Object);
    });
}

void TStringList::Insert(int index, const String& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const String& s, TObject* object) {
    CheckUnsorted();
    // Count itself is allowed and appends; the sorted check runs first, so a sorted list raises
    // whatever the index.
    if (index < 0 || index > Count())
        throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
    InsertItem(index, s, object);
}

// No bounds check here; callers must pass 0..Count.
void TStringList::InsertItem(int index, const String& s, TObject* object) {
    Changing();
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckUnsorted();
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
    Changed();
}

void TStringList::Move(int currentIndex, int newIndex) {
    CheckUnsorted();
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    // Both indices were checked against the old count. After the erase, the insert puts the item
    // exactly at newIndex: [a,b,c] with Move(0,2) gives [b,c,a].
    if (currentIndex == newIndex)
        return;
    Changing();
    Item item = std::move(m_items[static_cast<std::size_t>(currentIndex)]);
    m_items.erase(m_items.begin() + currentIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(item));
    Changed();
}

int TStringList::IndexOf(StringView s) const {
    // A sorted list uses binary search and yields the first equal item; otherwise a linear scan
    // yields the first match.
    if (m_sorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (Compare(m_items[static_cast<std::size_t>(i)].Text, s) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)].Object == object)
            return i;
    }
    return -1;
}

// Names end at the first separator, and lines without one never match. The scan is linear even
// when sorted, because the order follows whole lines.
int TStringList::IndexOfName(StringView name) const {
    for (int i = 0; i < Count(); ++i) {
        const String& text = m_items[static_cast<std::size_t>(i)].Text;
        const std::size_t at = text.find(m_nameValueSeparator);
        if (at != String::npos && Compare(StringView(text).substr(0, at), name) == 0)
            return i;
    }
    return -1;
}

String TStringList::GetName(int index) const {
    const String& text = Get(index);
    const std::size_t at = text.find(m_nameValueSeparator);
    return at == String::npos ? String() : text.substr(0, at);
}

String TStringList::GetValueFromIndex(int index) const {
    const String& text = Get(index);
    const std::size_t at = text.find(m_nameValueSeparator);
    return at == String::npos ? String() : text.substr(at + 1);
}

String TStringList::GetValue(StringView name) const {
    const int index = IndexOfName(name);
    return index < 0 ? String() : GetValueFromIndex(index);
}

void TStringList::SetValue(StringView name, const String& value) {
    const int index = IndexOfName(name);
    // An empty value removes the line; for an unknown name it changes nothing.
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    String line = String(name) + m_nameValueSeparator + value;
    if (index < 0) {
        Add(line);
    } else if (m_sorted) {
        // The new line may sort elsewhere.
        BeginUpdate();
        Delete(index);
        Add(line);
        EndUpdate();
    } else {
        Put(index, line);
    }
}

String TStringList::GetText() const {
    // Every line, the last included, ends with CRLF; an empty list gives empty text.
    String text;
    for (const Item& item : m_items) {
        text += item.Text;
        text += u"\r\n";
    }
    return text;
}

void TStringList::SetText(StringView text) {
    InOneUpdate(*this, [&] {
        Clear();
        std::size_t start = 0;
        // CR, LF or CRLF each end one line: "a\r\n\nb" gives "a", "", "b". A final break adds no
        // empty line. On a sorted list, Add's sorting and duplicate rules apply.
        while (start < text.size()) {
            std::size_t end = start;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            Add(String(text.substr(start, end - start)));
            if (end < text.size() && text[end] == u'\r')
                ++end;
            if (end < text.size() && text[end] == u'\n')
                ++end;
            start = end;
        }
    });
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted)
        return;
    // Turning sorting off keeps the current order.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == m_caseSensitive)
        return;
    // The flag changes before the re-sort, so Sort uses the new comparison.
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

void TStringList::Sort() {
    Changing();
    // A stable sort keeps equal items in their existing order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item& a, const Item& b) { return Compare(a.Text, b.Text) < 0; });
    Changed();
}

bool TStringList::Find(StringView s, int& index) const {
    // The list must already be in Compare's order. The index gets the first item not less than s,
    // which is also the insertion point when s is absent.
    auto it = std::lower_bound(
        m_items.begin(), m_items.end(), s,
        [this](const Item& item, StringView key) { return Compare(item.Text, key) < 0; });
    index = static_cast<int>(it - m_items.begin());
    return it != m_items.end() && Compare(it->Text, s) == 0;
}

void TStringList::SaveToStream(TStream& stream) const {
    // No byte-order mark is written, so LoadFromStream reads the bytes back as ANSI.
    const AnsiString bytes = ToAnsi(GetText());
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TStringList::LoadFromStream(TStream& stream) {
    SetText(ReadRest(stream));
}

void TStringList::SaveToFile(const String& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TStringList::LoadFromFile(const String& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TStringList::Assign(const TPersistent* source) {
    const auto* list = dynamic_cast<const TStringList*>(source);
    // Other kinds of source go to the base class. Assigning a list to itself fires no events.
    if (!list) {
        TPersistent::Assign(source);
        return;
    }
    if (list == this)
        return;
    Changing();
    // Sorting and case follow the source, so that its order stays valid.
    m_items = list->m_items;
    m_nameValueSeparator = list->m_nameValueSeparator;
    m_sorted = list->m_sorted;
    m_caseSensitive = list->m_caseSensitive;
    m_duplicates = list->m_duplicates;
    Changed();
}

bool TStringList::Equals(const TStringList& other) const {
    // Only texts are compared, position by position and exact in case; objects and settings are
    // ignored.
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].Text != other.m_items[i].Text)
            return false;
    }
    return true;
}

void TStringList::BeginUpdate() {
    ++m_updateCount;
}

void TStringList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing. Only the outermost one rearms
    // OnChanging and fires one OnChange, and only if an edit happened.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    m_changingFired = false;
    if (m_changedPending) {
        m_changedPending = false;
        OnChange.Fire(this);
    }
}

void TStringList::Changing() {
    // Inside an update, only the first edit fires OnChanging.
    if (m_updateCount > 0) {
        if (m_changingFired)
            return;
        m_changingFired = true;
    }
    OnChanging.Fire(this);
}

void TStringList::Changed() {
    // Inside an update, the event is only marked pending for EndUpdate.
    if (m_updateCount > 0) {
        m_changedPending = true;
        return;
    }
    OnChange.Fire(this);
}

} // namespace qvx
