// The platform's list of strings, portable.
//
//   TDuplicates   what a sorted list does with a string it already holds
//   TStringList   lines with attached objects (not owned), name=value access, sorting,
//                 the text form and the 8-bit stream form, change events
#pragma once

#include <platform/base/Classes.h>
#include <platform/base/Strings.h>
#include <platform/io/Streams.h>

#include <vector>

namespace qvx {

QVX_DECLARE_EXCEPTION(EStringListError, Exception);

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// windows.h makes GetObject a macro for GetObjectW: the member keeps its own name here, and on
// Windows the renamed calls reach it through the aliases below.
#ifdef _WIN32
#pragma push_macro("GetObject")
#undef GetObject
#endif

class TStringList : public TPersistent {
public:
    QVX_CLASS_NAME(TStringList)
    TStringList() = default;

    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    bool Empty() const noexcept { return m_items.empty(); }
    // Indexes outside 0..Count - 1 raise EStringListError "List index out of bounds (n)".
    const String& Get(int index) const;
    const String& operator[](int index) const { return Get(index); }
    // Not allowed on a sorted list (EStringListError), which keeps its order by itself.
    void Put(int index, const String& s);
    TObject* GetObject(int index) const;
#ifdef _WIN32
    TObject* GetObjectW(int index) const {
        return GetObject(index);
    }
    TObject* GetObjectA(int index) const {
        return GetObject(index);
    }
#endif
    void PutObject(int index, TObject* object);

    // Returns the index of the new line: the end, or its sorted place. A sorted list ignores
    // (dupIgnore, returning the existing index) or refuses (dupError) a string it holds.
    int Add(const String& s);
    int AddObject(const String& s, TObject* object);
    void AddStrings(const TStringList& strings);
    // Not allowed on a sorted list.
    void Insert(int index, const String& s);
    void InsertObject(int index, const String& s, TObject* object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int currentIndex, int newIndex);

    // Comparison follows CaseSensitive: by default case-insensitive, as CompareText.
    int IndexOf(StringView s) const;
    int IndexOfObject(const TObject* object) const;
    // The first line whose name part (before NameValueSeparator) equals name.
    int IndexOfName(StringView name) const;

    // The part before the first NameValueSeparator; empty when the line has none.
    String GetName(int index) const;
    // The part after the first NameValueSeparator; empty when the line has none.
    String GetValueFromIndex(int index) const;
    // The value of the first line named name; empty when there is none.
    String GetValue(StringView name) const;
    // Sets the value of the first line named name, or adds name=value; an empty value deletes
    // the line.
    void SetValue(StringView name, const String& value);
    char16_t GetNameValueSeparator() const noexcept {
        return m_nameValueSeparator;
    }
    void SetNameValueSeparator(char16_t separator) {
        m_nameValueSeparator = separator;
    }

    // Every line followed by CR LF.
    String GetText() const;
    // Splits at CR LF, CR or LF; a break at the very end adds no empty last line.
    void SetText(StringView text);

    bool GetSorted() const noexcept {
        return m_sorted;
    }
    // Switching sorting on sorts the lines.
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const noexcept {
        return m_duplicates;
    }
    void SetDuplicates(TDuplicates duplicates) {
        m_duplicates = duplicates;
    }
    bool GetCaseSensitive() const noexcept {
        return m_caseSensitive;
    }
    void SetCaseSensitive(bool caseSensitive);
    void Sort();
    // On a sorted list: whether s is there, and its index or the index it would take.
    bool Find(StringView s, int& index) const;

    // The 8-bit form: the text in Windows-1252, no byte-order mark. Loading replaces the lines
    // with the rest of the stream, read as UTF-8 or UTF-16LE after a byte-order mark, else as
    // Windows-1252.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    void SaveToFile(const String& fileName) const;
    void LoadFromFile(const String& fileName);

    void Assign(const TPersistent* source) override;
    bool Equals(const TStringList& other) const;

    // Changes made between BeginUpdate and the matching EndUpdate fire one OnChanging and one
    // OnChange at most.
    void BeginUpdate();
    void EndUpdate();
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

private:
    struct Item {
        String Text;
        TObject* Object = nullptr;
    };
    int Compare(StringView a, StringView b) const;
    void CheckIndex(int index) const;
    void CheckUnsorted() const;
    void InsertItem(int index, const String& s, TObject* object);
    void Changing();
    void Changed();

    std::vector<Item> m_items;
    char16_t m_nameValueSeparator = u'=';
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    int m_updateCount = 0;
    bool m_changingFired = false;
    bool m_changedPending = false;
};

#ifdef _WIN32
#pragma pop_macro("GetObject")
#endif

} // namespace qvx
