// String lists as container items.
//
//   TQVXStringListItem   a list of strings with description, identifier and compression
//                        switch; its record is the common header and, when the list has
//                        strings, the string-list payload
//   TQVXStringList       the container of string items (kind icStringList, "QVXSLL30")
#pragma once

#include <containers/QVXCustomContainer.h>
#include <platform/text/StringList.h>

namespace qvx {

class TQVXStringListItem : public TQVXListItem {
public:
    QVX_CLASS_NAME(TQVXStringListItem)
    explicit TQVXStringListItem(TComponent* owner);

    TStringList& GetItems() noexcept { return m_strings; }
    const TStringList& GetItems() const noexcept { return m_strings; }
    // Assigns into the owned list.
    void SetItems(const TStringList& strings);

    // From a string list: its strings; from another string item: the common fields and the
    // strings.
    void Assign(const TPersistent* source) override;
    void FreeData() override;
    std::uint8_t ItemFlags() const override;
    void WriteItem(TStream& stream) override;
    void ReadItem(TByteReader& reader) override;
    bool GetEmpty() const override { return m_strings.Empty(); }

private:
    TStringList m_strings;
};

class TQVXStringList : public TQVXCustomContainer {
public:
    QVX_CLASS_NAME(TQVXStringList)
    explicit TQVXStringList(TComponent* owner);

    TQVXStringListItem* GetItems(int index) const;
    TQVXStringListItem* GetItemByName(const String& name) const;

protected:
    bool IsInstanceOfClass(const TPersistent* object) const override;
    bool AcceptsItem(const TQVXListItem* item) const override;
};

} // namespace qvx
