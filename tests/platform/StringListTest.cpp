/*
 * Exercises the string list in several areas: lines with attached objects and index bounds,
 * name=value lines, sorted lists with their duplicate rules, the stream form and change
 * notification. Text may be set with CR, LF or CRLF breaks. It reads back with CRLF after every
 * line, the last included. Streams are written one byte per character and read according to a byte
 * order mark.
 */
#include <platform/text/StringList.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {
class Tag : public TObject {};
} // namespace

TEST(StringList, LinesObjectsAndBounds) {
    TStringList list;
    Tag a, b;
    EXPECT_EQ(list.Add(u"one"), 0);
    EXPECT_EQ(list.AddObject(u"two", &a), 1);
    list.InsertObject(0, u"zero", &b);
    EXPECT_EQ(list.GetText(), u"zero\r\none\r\ntwo\r\n");
    EXPECT_EQ(list.GetObject(0), &b);
    // Inserting zero at 0 moved two, and its object, to index 2.
    EXPECT_EQ(list.IndexOfObject(&a), 2);
    EXPECT_EQ(list.IndexOf(u"ONE"), 1); // case-insensitive by default
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"ONE"), -1);
    // Move(2, 0) gives two, zero, one. Exchange(0, 2) then gives one, zero, two, and Delete(1)
    // leaves one, two.
    list.Move(2, 0);
    EXPECT_EQ(list[0], u"two");
    list.Exchange(0, 2);
    EXPECT_EQ(list[0], u"one");
    list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.Get(2), EStringListError);
    EXPECT_THROW(list.Get(-1), EStringListError);
    // Index 3 lies past the end of a two-line list.
    EXPECT_THROW(list.Insert(3, u"x"), EStringListError);
}

TEST(StringList, NamesAndValues) {
    TStringList list;
    // The last line has no break after it and still counts, giving four lines. The line without a
    // separator has an empty name.
    list.SetText(u"Width=10\nname=first\r\nnoseparator\rName=second");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetValue(u"NAME"), u"first"); // the first line named so
    EXPECT_EQ(list.GetName(2), u"");
    EXPECT_EQ(list.GetValueFromIndex(0), u"10");
    list.SetValue(u"width", u"20");
    EXPECT_EQ(list[0], u"width=20");
    list.SetValue(u"Height", u"5");
    EXPECT_EQ(list[4], u"Height=5");
    list.SetValue(u"Height", u""); // an empty value deletes the line
    EXPECT_EQ(list.IndexOfName(u"height"), -1);
    list.SetNameValueSeparator(u':');
    list.Add(u"a:b=c");
    // The name ends at the first ':', so the = belongs to the value.
    EXPECT_EQ(list.GetValue(u"a"), u"b=c");
}

TEST(StringList, SortedListsFindAndHandleDuplicates) {
    TStringList list;
    list.SetText(u"pear\napple\nFig\n");
    // Sorting ignores case here, so Fig falls between apple and pear.
    list.SetSorted(true);
    EXPECT_EQ(list.GetText(), u"apple\r\nFig\r\npear\r\n");
    EXPECT_EQ(list.Add(u"APPLE"), 0); // dupIgnore: the existing index
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Add(u"banana"), 1);
    int index = -1;
    // On a miss, index is where the string would go: after apple and banana, before Fig.
    EXPECT_FALSE(list.Find(u"cherry", index));
    EXPECT_EQ(index, 2);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add(u"pear"), EStringListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add(u"pear");
    EXPECT_EQ(list.Count(), 5);
    // With five lines (pear now twice), a sorted list refuses both Insert and Put at an index.
    EXPECT_THROW(list.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(list.Put(0, u"x"), EStringListError);
}

TEST(StringList, StreamFormIsAnsiAndLoadingReadsByteOrderMarks) {
    TStringList list;
    list.SetText(u"caf\u00e9\n\u20ac 5");
    TMemoryStream stream;
    list.SaveToStream(stream);
    // The six bytes of café plus CRLF and the three of € 5 plus CRLF make 11: each character takes
    // one byte.
    ASSERT_EQ(stream.GetSize(), 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 11),
              "caf\xE9\r\n\x80 5\r\n");

    struct Case {
        std::string bytes;
        String text;
    };
    // These cases cover no mark (read one byte per character), a UTF-8 mark, a UTF-16
    // little-endian mark, and empty input.
    const Case cases[] = {
        {"caf\xE9\r\nx", u"caf\u00e9\r\nx\r\n"},
        {"\xEF\xBB\xBF\xE2\x82\xAC\nb", u"\u20ac\r\nb\r\n"},
        {std::string("\xFF\xFE\xAC\x20\x0A\x00", 6), u"\u20ac\r\n"},
        {"", u""},
    };
    for (const Case& c : cases) {
        TMemoryStream in;
        in.WriteBuffer(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
        in.SetPosition(0);
        TStringList loaded;
        loaded.Add(u"old");
        // Loading replaces the old line; empty input leaves the list empty.
        loaded.LoadFromStream(in);
        EXPECT_EQ(loaded.GetText(), c.text);
    }
}

TEST(StringList, UpdatesBatchTheChangeEvents) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = TNotifyEvent([&](TObject*) { ++changing; });
    list.OnChange = TNotifyEvent([&](TObject*) { ++changed; });
    list.Add(u"a");
    EXPECT_EQ(changed, 1);
    list.SetText(u"x\ny\nz");
    // SetText raises one changing and one changed event for all three lines; Add had raised one of
    // each before.
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    TStringList copy;
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(list));
    // Adding a list to itself doubles it: 3 lines become 6.
    copy.AddStrings(copy);
    EXPECT_EQ(copy.Count(), 6);
}
