// Wave lists, string lists and their base: list operations, change notifications, container
// streams and files, single-item loading, damaged files, and the process-wide container.
#include <containers/QVXCont.h>
#include <containers/QVXContainerFile.h>
#include <containers/QVXStringList.h>
#include <containers/QVXWaveList.h>

#include "ContainerFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace qvx;
using namespace qvx::testing;

namespace {

// Takes the whole stream from its start, whatever its position.
Bytes StreamBytes(TMemoryStream& stream) {
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

// The qvx_lists_ prefix keeps these names apart from other tests' files, and Read gives back the
// whole file for byte comparisons.
class TempFile {
public:
    explicit TempFile(const std::string& name)
        : m_name(FromUtf8(::testing::TempDir() + "qvx_lists_" + name)) {}
    // Removed in the destructor, so the file goes even when an ASSERT leaves a test early.
    ~TempFile() { RemoveFile(m_name); }
    const String& Name() const { return m_name; }
    void Write(const Bytes& bytes) const {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
        stream.SaveToFile(m_name);
    }
    Bytes Read() const {
        TMemoryStream stream;
        stream.LoadFromFile(m_name);
        return StreamBytes(stream);
    }

private:
    String m_name;
};

// Rewinds after writing, because WriteBuffer leaves the position at the end and the wave is read
// from the current position.
void LoadWave(TQVXWave& wave, const Bytes& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    stream.SetPosition(0);
    wave.LoadFromStream(stream);
}

// A wave without a memory stream counts as empty bytes here, so a missing wave and an empty one
// compare equal.
Bytes WaveBytes(const TQVXWave& wave) {
    TMemoryStream* data = wave.GetMemoryWave();
    return data ? StreamBytes(*data) : Bytes();
}

// Samples that do not compress: the compressor stores them, so a compressed payload is the
// one-block stored stream the fixtures build by hand.
Bytes NoiseWave(std::size_t count) {
    Bytes wave = PcmWave(1, 8000, 8, count);
    std::uint32_t state = 12345;
    // Bytes from 44 on are overwritten and the first 44 bytes the fixture wrote are kept. The
    // fixed seed gives the same noise in every run.
    for (std::size_t i = 44; i < wave.size(); ++i) {
        // A linear congruential step; only the bits from 23 up are used for each sample byte.
        state = state * 1103515245u + 12345u;
        wave[i] = std::uint8_t(state >> 23);
    }
    return wave;
}

// Counts OnChange calls and remembers the last sender.
struct ChangeCounter {
    int calls = 0;
    TObject* last = nullptr;
    // The handler captures this, so every call made through it is counted in this object.
    TNotifyEvent Event() {
        return [this](TObject* sender) {
            ++calls;
            last = sender;
        };
    }
};

// --- List operations -------------------------------------------------------------------------

TEST(QVXCustomContainer, ListOperationsKeepOrderAndNotifyOnce) {
    TQVXStringList list(nullptr);
    ChangeCounter changes;
    list.OnChange = changes.Event();

    // Add returns the new index and Insert(0) puts the third item in front; each of these three
    // calls is one notification.
    EXPECT_EQ(list.Add(), 0);
    EXPECT_EQ(list.Add(), 1);
    list.Insert(0);
    EXPECT_EQ(changes.calls, 3);
    ASSERT_EQ(list.GetCount(), 3);
    const char16_t* const names[] = {u"a", u"b", u"c"};
    for (int i = 0; i < 3; ++i)
        list.GetItems(i)->SetDescription(names[i]);
    EXPECT_EQ(changes.calls, 6) << "item changes reach the container's OnChange";
    EXPECT_EQ(changes.last, list.GetItems(2)) << "with the item as sender";

    // The counter is reset here, so the 1 below counts only the real move.
    changes.calls = 0;
    list.Move(0, 2); // a b c -> b c a
    EXPECT_EQ(list.GetItems(0)->GetDescription(), u"b");
    EXPECT_EQ(list.GetItems(2)->GetDescription(), u"a");
    list.Move(1, 1);
    EXPECT_EQ(changes.calls, 1) << "moving to the same place changes nothing";

    // After the move the list is b c a, so the item described "c" is at index 1. IndexOf and the
    // item's own ListIndex must agree.
    TQVXStringListItem* c = list.GetItemByName(u"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(list.IndexOf(c), 1);
    EXPECT_EQ(c->GetListIndex(), 1);
    EXPECT_EQ(list.GetItemByName(u"C"), nullptr) << "names compare case-sensitively";

    // Delete and Clear each notify once.
    list.Delete(1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetContentsByName(u"c"), nullptr);
    list.Clear();
    EXPECT_TRUE(list.GetEmpty());
    // Three calls: the move, the Delete and the Clear.
    EXPECT_EQ(changes.calls, 3);
}

TEST(QVXCustomContainer, BadIndexesRaiseTheListBoundsError) {
    TQVXWaveList list(nullptr);
    list.Add();
    // With one item, both -1 and 1 are out of range for reading, deleting and moving.
    for (int bad : {-1, 1}) {
        EXPECT_THROW(list.GetItem(bad), EListError);
        EXPECT_THROW(list.Delete(bad), EListError);
        EXPECT_THROW(list.Move(0, bad), EListError);
    }
    // Insert at 2 is refused when the list holds one item.
    EXPECT_THROW(list.Insert(2), EListError);
    try {
        list.GetContents(5);
        ADD_FAILURE() << "index 5 of 1 item was accepted";
    } catch (const EListError& e) {
        // The message carries the offending index.
        EXPECT_EQ(e.Message(), u"List index out of bounds (5)");
    }
    // None of the refused calls changed the list.
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(QVXCustomContainer, TheContainerOwnsItsItemsAndForgetsThoseFreedElsewhere) {
    TQVXWaveList list(nullptr);
    // An item nobody owns becomes the container's.
    auto* loose = new TQVXWaveListItem(nullptr);
    list.Add(loose);
    // Adding an unowned item makes the list its owner and gives it index 0.
    EXPECT_EQ(loose->Owner(), &list);
    EXPECT_EQ(loose->GetListIndex(), 0);

    // An item another component owns stays owned by it; when that owner goes, the item
    // leaves the list instead of dangling in it.
    ChangeCounter changes;
    list.OnChange = changes.Event();
    {
        TComponent form(nullptr);
        auto* formItem = new TQVXWaveListItem(&form);
        list.Add(formItem);
        EXPECT_EQ(formItem->GetListIndex(), -1) << "its owner is not a container";
        EXPECT_EQ(list.GetCount(), 2);
    }
    // Leaving the scope frees the form and its item, and the list drops that item. That makes two
    // notifications in all, one for the add and one for the removal.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(changes.calls, 2);

    // Freeing an item directly also takes it out of the list.
    delete loose;
    EXPECT_EQ(list.GetCount(), 0);

    // And when the container goes first, it frees the form's item, which leaves the form.
    TComponent form(nullptr);
    {
        TQVXWaveList shortLived(nullptr);
        shortLived.Add(new TQVXWaveListItem(&form));
        // The item stays among the form's components while the list holds it.
        EXPECT_EQ(form.ComponentCount(), 1);
    }
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(QVXCustomContainer, RefusesDuplicatesAndItemsOfAnotherClass) {
    TQVXWaveList list(nullptr);
    TQVXListItem* item = list.GetItem(list.Add());
    // Adding the same item twice raises EListError.
    EXPECT_THROW(list.Add(item), EListError);
    auto strings = std::make_unique<TQVXStringListItem>(nullptr);
    // A string item in a wave list raises EInvalidOperation. The unique_ptr frees it, since the
    // list never took it.
    EXPECT_THROW(list.Add(strings.get()), EInvalidOperation);
    // Neither refused add changed the count.
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(QVXCustomContainer, AssignCopiesItemsAndDefaultCompressedButNotTheSource) {
    TQVXWaveList source(nullptr);
    source.SetDefaultCompressed(true);
    source.SetFileName(u"waves.wvl");
    source.SetSource(sdFile);
    auto* item = source.GetItems(source.Add());
    item->SetDescription(u"ding");
    item->SetIdent(42);
    item->SetCompressed(true);
    LoadWave(item->GetWave(), PcmWave(2, 22050, 16, 64));

    TQVXWaveList copy(nullptr);
    // The copy starts with one item, which Assign must replace.
    copy.Add();
    ChangeCounter changes;
    copy.OnChange = changes.Event();
    copy.Assign(&source);
    // The whole Assign is a single notification.
    EXPECT_EQ(changes.calls, 1);
    ASSERT_EQ(copy.GetCount(), 1);
    // The copy gets a new item, not the source's, with the same fields and wave bytes.
    EXPECT_NE(copy.GetItems(0), item);
    EXPECT_EQ(copy.GetItems(0)->GetDescription(), u"ding");
    EXPECT_EQ(copy.GetItems(0)->GetIdent(), 42);
    EXPECT_TRUE(copy.GetItems(0)->GetCompressed());
    EXPECT_EQ(WaveBytes(copy.GetItems(0)->GetWave()), WaveBytes(item->GetWave()));
    EXPECT_TRUE(copy.GetDefaultCompressed());
    // Source and file name are not copied: the copy has sdComponent and no file name.
    EXPECT_EQ(copy.GetSource(), sdComponent);
    EXPECT_EQ(copy.GetFileName(), u"");

    // AddList appends the source's item after the one already copied.
    copy.AddList(source);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.Assign(&copy);
    EXPECT_EQ(copy.GetCount(), 2) << "assigning itself changes nothing";
}

TEST(QVXCustomContainer, AssignRefusesOtherClassesAndLosesNothing) {
    TQVXWaveList waves(nullptr);
    waves.Add();
    TQVXStringList strings(nullptr);
    strings.Add();
    try {
        waves.Assign(&strings);
        ADD_FAILURE() << "a string list was assigned to a wave list";
    } catch (const EConvertError& e) {
        // The message names both classes.
        EXPECT_EQ(e.Message(), u"Cannot assign a TQVXStringList to a TQVXWaveList");
    }
    EXPECT_EQ(waves.GetCount(), 1);

    // A container of a base class holding a foreign item: the copy fails part-way, and the
    // waves stay as they were.
    TQVXCustomContainer base(nullptr, ListItemClass<TQVXStringListItem>(), icStringList);
    base.Add();
    // Both Assign and AddList raise EConvertError and leave the single wave item in place.
    EXPECT_THROW(waves.Assign(&base), EConvertError);
    EXPECT_EQ(waves.GetCount(), 1);
    EXPECT_THROW(waves.AddList(base), EConvertError);
    EXPECT_EQ(waves.GetCount(), 1);
}

TEST(QVXCustomContainer, ANewSourceDropsTheItemsDataUnlessLoading) {
    TQVXStringList list(nullptr);
    auto* item = list.GetItems(list.Add());
    item->GetItems().Add(u"x");
    ChangeCounter changes;
    list.OnChange = changes.Event();

    // Between BeginLoading and Loaded, a new source keeps the strings and sends no notification.
    list.BeginLoading();
    list.SetSource(sdFile);
    EXPECT_EQ(item->GetItems().Count(), 1);
    list.Loaded();
    // After Loaded, changing the source to sdPath empties the item's strings and notifies once.
    list.SetSource(sdPath);
    EXPECT_EQ(item->GetItems().Count(), 0);
    EXPECT_EQ(changes.calls, 1) << "silent while loading, one notification after";
    // Setting the same source again, or the prefix ppProgram, sends no notification here; ppFixed
    // sends one.
    list.SetSource(sdPath);
    list.SetFilePrefix(ppProgram);
    EXPECT_EQ(changes.calls, 1);
    list.SetFilePrefix(ppFixed);
    EXPECT_EQ(changes.calls, 2);
}

TEST(QVXCustomContainer, ChildrenAndParentForComponentStreaming) {
    TQVXStringList list(nullptr);
    list.Add();
    list.Add();
    int children = 0;
    // GetChildren hands out the items in list order.
    list.GetChildren([&](TComponent* child) {
        EXPECT_EQ(list.IndexOf(dynamic_cast<TQVXListItem*>(child)), children);
        ++children;
    });
    EXPECT_EQ(children, 2);

    auto* streamed = new TQVXStringListItem(nullptr);
    // Setting the same parent twice adds the item once, at the end.
    streamed->SetParentComponent(&list);
    streamed->SetParentComponent(&list);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOf(streamed), 2);
}

// --- Records ---------------------------------------------------------------------------------

TEST(QVXWaveListItem, RecordsAreHeaderAndPayload) {
    const Bytes wave = PcmWave(1, 8000, 8, 10);
    struct Case {
        bool compressed;
        String description;
        std::uint16_t ident;
        bool withWave;
        Bytes expected;
    };
    // Bytes{0} and Bytes{1} are just the flag byte. 14 is 2 | 4 | 8, for a description, an ident
    // and a payload, and 8 alone is a payload with nothing else.
    const Case cases[] = {
        {false, u"", 0, false, Bytes{0}},
        {true, u"", 0, false, Bytes{1}},
        {false, u"ding", 3, true, ByteBuilder().Append(Header(14, "ding", 3)).Append(Framed(wave))},
        {false, u"", 0, true, ByteBuilder().Append(Header(8)).Append(Framed(wave))},
    };
    for (const Case& c : cases) {
        TQVXWaveListItem item(nullptr);
        item.SetCompressed(c.compressed);
        item.SetDescription(c.description);
        item.SetIdent(c.ident);
        if (c.withWave)
            LoadWave(item.GetWave(), wave);
        // An item is empty exactly when it has no wave.
        EXPECT_EQ(item.GetEmpty(), !c.withWave);
        TMemoryStream stream;
        item.SaveToStream(stream);
        EXPECT_EQ(StreamBytes(stream), c.expected);

        TQVXWaveListItem read(nullptr);
        LoadWave(read.GetWave(), PcmWave(2, 1, 8, 4)); // replaced, or emptied without a wave
        stream.SetPosition(0);
        read.LoadFromStream(stream);
        EXPECT_EQ(read.GetCompressed(), c.compressed);
        EXPECT_EQ(read.GetDescription(), c.description);
        EXPECT_EQ(read.GetIdent(), c.ident);
        EXPECT_EQ(WaveBytes(read.GetWave()), c.withWave ? wave : Bytes());
        // The record is read up to its last byte.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    }
}

TEST(QVXStringListItem, RecordsAreHeaderAndPayload) {
    TQVXStringListItem item(nullptr);
    item.SetIdent(2);
    EXPECT_TRUE(item.GetEmpty());
    TMemoryStream empty;
    item.SaveToStream(empty);
    EXPECT_EQ(StreamBytes(empty), Header(4, "", 2)) << "no strings: the header only";

    item.GetItems().Add(u"line one");
    item.GetItems().Add(u"zwei \u00e4pfel");
    TMemoryStream full;
    item.SaveToStream(full);
    // Flag 12 is 4 | 8: the ident, then a payload holding the two lines.
    EXPECT_EQ(StreamBytes(full),
              ByteBuilder().Append(Header(12, "", 2)).Append(Framed(TwoLines())));

    TQVXStringListItem read(nullptr);
    read.GetItems().Add(u"old");
    empty.SetPosition(0);
    // A record without strings must clear strings that were already there.
    read.LoadFromStream(empty);
    EXPECT_TRUE(read.GetItems().Empty()) << "a record without strings clears the list";
    full.SetPosition(0);
    read.LoadFromStream(full);
    EXPECT_TRUE(read.GetItems().Equals(item.GetItems()));

    // A list the 8-bit form cannot hold is refused before anything is written.
    item.GetItems().Add(u"\u263A");
    TMemoryStream refused;
    EXPECT_THROW(item.SaveToStream(refused), EWriteError);
    // The refused save wrote nothing.
    EXPECT_EQ(refused.GetSize(), 0);
}

TEST(QVXListItem, TheInternalPropertyIsTheRecord) {
    TQVXStringListItem item(nullptr);
    item.SetDescription(u"greeting");
    item.GetItems().Add(u"hello");
    TQVXBinaryProperties properties;
    // One binary property, "Internal", marked as stored.
    item.DefineBinaryProperties(properties);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].Name, u"Internal");
    EXPECT_TRUE(properties[0].Stored);

    TMemoryStream written, record;
    properties[0].Write(written);
    item.SaveToStream(record);
    // Its writer produces the same bytes as SaveToStream.
    EXPECT_EQ(StreamBytes(written), StreamBytes(record));

    TQVXStringListItem read(nullptr);
    TQVXBinaryProperties readProperties;
    read.DefineBinaryProperties(readProperties);
    written.SetPosition(0);
    // Reading the property back sets the description and strings of a fresh item.
    readProperties[0].Read(written);
    EXPECT_EQ(read.GetDescription(), u"greeting");
    EXPECT_EQ(read.GetItems().Get(0), u"hello");
}

TEST(QVXListItem, AFailedRecordLeavesItemAndStreamAlone) {
    TQVXWaveListItem item(nullptr);
    item.SetDescription(u"keep");
    LoadWave(item.GetWave(), PcmWave(1, 8000, 8, 8));
    const Bytes before = WaveBytes(item.GetWave());
    // Flag 10 is 2 | 8, with the description "new". The bad records are: a length of 1000 with one
    // byte after it, a length of -4, four bytes that are not a RIFF wave, and a description length
    // of 9 with only three characters.
    const Bytes records[] = {
        ByteBuilder().Append(Header(10, "new")).I32(1000).U8(1), // length past the end
        ByteBuilder().Append(Header(10, "new")).I32(-4),         // negative length
        ByteBuilder().Append(Header(10, "new")).Append(Framed(Bytes{'R', 'I', 'F', 'X'})),
        ByteBuilder().U8(2).U8(9).Text("cut"), // description cut off
    };
    for (const Bytes& bytes : records) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
        stream.SetPosition(0);
        EXPECT_ANY_THROW(item.LoadFromStream(stream));
        // After each failure the stream is back at 0, and the description and wave are the ones
        // from before.
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(item.GetDescription(), u"keep");
        EXPECT_EQ(WaveBytes(item.GetWave()), before);
    }
}

// --- Containers in streams and files ---------------------------------------------------------

void FillWaves(TQVXWaveList& list, bool compressed) {
    // The third wave is noise, so a compressed list stores it as a single stored block.
    const Bytes waves[] = {PcmWave(1, 8000, 8, 100), PcmWave(2, 44100, 16, 400), NoiseWave(300)};
    for (int i = 0; i < 3; ++i) {
        auto* item = list.GetItems(list.Add());
        item->SetDescription(u"wave " + IntToStr(i));
        item->SetIdent(std::uint16_t(100 + i));
        item->SetCompressed(compressed);
        LoadWave(item->GetWave(), waves[i]);
    }
    // That makes four items in all; the last has no wave and is saved as its header alone.
    list.Add(); // and one without a wave
}

// Item 0 gets no lines, item 1 gets no description and 10 lines, item 2 gets 20 lines; each line
// carries ü in its 8-bit form.
void FillStrings(TQVXStringList& list, bool compressed) {
    for (int i = 0; i < 3; ++i) {
        auto* item = list.GetItems(list.Add());
        item->SetDescription(i == 1 ? u"" : u"text " + IntToStr(i));
        item->SetIdent(std::uint16_t(i));
        item->SetCompressed(compressed);
        for (int line = 0; line < 10 * i; ++line)
            item->GetItems().Add(u"line " + IntToStr(line) + u" \u00fc");
    }
}

// Compares items pairwise, wave bytes included.
void ExpectSameWaves(const TQVXWaveList& a, const TQVXWaveList& b) {
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        EXPECT_EQ(a.GetItems(i)->GetDescription(), b.GetItems(i)->GetDescription());
        EXPECT_EQ(a.GetItems(i)->GetIdent(), b.GetItems(i)->GetIdent());
        EXPECT_EQ(a.GetItems(i)->GetCompressed(), b.GetItems(i)->GetCompressed());
        EXPECT_EQ(WaveBytes(a.GetItems(i)->GetWave()), WaveBytes(b.GetItems(i)->GetWave()));
    }
}

void ExpectSameStrings(const TQVXStringList& a, const TQVXStringList& b) {
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        EXPECT_EQ(a.GetItems(i)->GetDescription(), b.GetItems(i)->GetDescription());
        EXPECT_EQ(a.GetItems(i)->GetIdent(), b.GetItems(i)->GetIdent());
        EXPECT_EQ(a.GetItems(i)->GetCompressed(), b.GetItems(i)->GetCompressed());
        EXPECT_TRUE(a.GetItems(i)->GetItems().Equals(b.GetItems(i)->GetItems()));
    }
}

TEST(QVXWaveList, RoundTripsThroughStreamFileAndSingleItems) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        TQVXWaveList list(nullptr);
        FillWaves(list, compressed);

        TMemoryStream stream;
        list.SaveToStream(stream);
        TQVXWaveList fromStream(nullptr);
        stream.SetPosition(0);
        fromStream.LoadFromStream(stream);
        ExpectSameWaves(list, fromStream);
        // Loading stops exactly where the saved list ended.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());

        TempFile file(compressed ? "waves-c.wvl" : "waves.wvl");
        list.SaveToFile(file.Name());
        TQVXWaveList fromFile(nullptr);
        fromFile.LoadFromFile(file.Name());
        ExpectSameWaves(list, fromFile);

        // The file is the stream behind the signature and the offset table.
        const Bytes bytes = file.Read();
        const Bytes streamBytes = StreamBytes(stream);
        // The stream starts with the 4-byte count. The file has the 9 signature bytes, the same
        // count, and four 4-byte offsets for the four items.
        ASSERT_EQ(bytes.size(), 9 + streamBytes.size() + 4 * 4);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), Signature("QVXWVL30"));
        // The file's records start at 29 = 9 + 4 + 16, and the stream's start at 4, after its
        // count.
        EXPECT_EQ(Bytes(bytes.begin() + 29, bytes.end()),
                  Bytes(streamBytes.begin() + 4, streamBytes.end()));

        std::int32_t count = 0;
        std::vector<std::int32_t> offsets;
        ASSERT_EQ(ReadContainerIndex(file.Name(), count, &offsets), icWave);
        ASSERT_EQ(count, 4);
        // The first record lies right after the 16-byte table.
        EXPECT_EQ(offsets[0], 29);
        for (int i = 0; i < count; ++i) {
            TQVXWaveListItem single(nullptr);
            // Once with the offsets given, once reading them again.
            EXPECT_TRUE(LoadItemFromContainerFile(file.Name(), icWave, i % 2 ? &offsets : nullptr,
                                                  single, i));
            EXPECT_EQ(single.GetIdent(), list.GetItems(i)->GetIdent());
            EXPECT_EQ(single.GetDescription(), list.GetItems(i)->GetDescription());
            EXPECT_EQ(WaveBytes(single.GetWave()), WaveBytes(list.GetItems(i)->GetWave()));
        }
    }
}

TEST(QVXStringList, RoundTripsThroughStreamFileAndSingleItems) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        TQVXStringList list(nullptr);
        FillStrings(list, compressed);

        TMemoryStream stream;
        list.SaveToStream(stream);
        TQVXStringList fromStream(nullptr);
        stream.SetPosition(0);
        fromStream.LoadFromStream(stream);
        ExpectSameStrings(list, fromStream);

        TempFile file(compressed ? "strings-c.sll" : "strings.sll");
        list.SaveToFile(file.Name());
        TQVXStringList fromFile(nullptr);
        fromFile.LoadFromFile(file.Name());
        ExpectSameStrings(list, fromFile);

        for (int i = 0; i < list.GetCount(); ++i) {
            TQVXStringListItem single(nullptr);
            // Each item loads alone, with the loader reading the offsets itself.
            LoadItemFromContainerFile(file.Name(), icStringList, nullptr, single, i);
            EXPECT_TRUE(single.GetItems().Equals(list.GetItems(i)->GetItems()));
        }
    }
}

TEST(QVXWaveList, WritesTheLayoutByteForByte) {
    const Bytes small = PcmWave(1, 8000, 8, 6);
    const Bytes noise = NoiseWave(200);
    TQVXWaveList list(nullptr);
    TempFile file("layout.wvl");
    list.SaveToFile(file.Name());
    EXPECT_EQ(file.Read(), ContainerFile("QVXWVL30", {})) << "empty: signature and 0, no table";

    auto* first = list.GetItems(list.Add());
    first->SetDescription(u"a");
    LoadWave(first->GetWave(), small);
    auto* second = list.GetItems(list.Add());
    second->SetIdent(513);
    second->SetCompressed(true);
    LoadWave(second->GetWave(), noise);
    list.Add();
    list.SaveToFile(file.Name());
    // Flag 10 is 2 | 8 for "a" with a plain payload. 13 is 1 | 4 | 8 for the compressed item with
    // ident 513, whose noise is stored in one block. The third item is the bare flag byte 0.
    EXPECT_EQ(
        file.Read(),
        ContainerFile("QVXWVL30",
                      {ByteBuilder().Append(Header(10, "a")).Append(Framed(small)),
                       ByteBuilder().Append(Header(13, "", 513)).Append(StoredBlockStream(noise)),
                       Header(0)}));
}

TEST(QVXWaveList, ReadsFilesBuiltByHand) {
    const Bytes wave = PcmWave(2, 44100, 16, 40);
    TempFile file("hand.wvl");
    // Flag 15 sets compression, description, ident and payload.
    file.Write(ContainerFile(
        "QVXWVL30", {ByteBuilder().Append(Header(15, "Bell", 7)).Append(StoredBlockStream(wave))}));
    std::int32_t count = 0;
    std::vector<std::int32_t> offsets;
    EXPECT_EQ(ReadContainerIndex(file.Name(), count, &offsets), icWave);
    // 17 = 9 signature bytes, 4 count bytes and one 4-byte offset.
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{17})) << "one item starts at offset 17";

    TQVXWaveList list(nullptr);
    list.LoadFromFile(file.Name());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItems(0)->GetDescription(), u"Bell");
    EXPECT_EQ(list.GetItems(0)->GetIdent(), 7);
    EXPECT_TRUE(list.GetItems(0)->GetCompressed());
    EXPECT_EQ(list.GetItems(0)->GetWave().GetSampleRate(), 44100);
    // The compressed payload gives back the wave's bytes unchanged.
    EXPECT_EQ(WaveBytes(list.GetItems(0)->GetWave()), wave);
}

TEST(QVXCustomContainer, LoadingReplacesTheItemsWithOneNotification) {
    TQVXStringList source(nullptr);
    FillStrings(source, false);
    TMemoryStream stream;
    source.SaveToStream(stream);

    TQVXStringList list(nullptr);
    // The list starts with one item, which loading must replace.
    list.Add();
    ChangeCounter changes;
    list.OnChange = changes.Event();
    stream.SetPosition(0);
    list.LoadFromStream(stream);
    // Loading three items sends one notification, and each new item is owned by the list.
    EXPECT_EQ(changes.calls, 1);
    EXPECT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetItems(i)->Owner(), &list);
}

TEST(QVXCustomContainer, LoadFromFileRefusesAnotherKindsSignature) {
    TempFile file("strings-as-waves.sll");
    file.Write(ContainerFile("QVXSLL30", {}));
    TQVXWaveList list(nullptr);
    list.Add();
    try {
        list.LoadFromFile(file.Name());
        ADD_FAILURE() << "a string list loaded as waves";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Cannot open file %s: TQVXWaveList");
    }
    // The refused load leaves the item that was added before it.
    EXPECT_EQ(list.GetCount(), 1);

    TQVXWaveListItem item(nullptr);
    try {
        LoadItemFromContainerFile(file.Name(), icWave, nullptr, item, 0);
        ADD_FAILURE() << "a string list item loaded as a wave";
    } catch (const Exception& e) {
        // The single-item loader's message ends with the file's name.
        EXPECT_EQ(e.Message(), u"Cannot open file %s: " + file.Name());
    }
}

// Damaged wave-list files: each must raise the container's read error, leave a loaded
// container as it was, and be refused by single-item loading as well.
TEST(QVXWaveList, DamagedFilesAreRefusedAndLeaveTheContainerAlone) {
    const Bytes wave = PcmWave(1, 8000, 8, 16);
    const Bytes good = ByteBuilder().Append(Header(10, "ok")).Append(Framed(wave));
    const Bytes goodFile = ContainerFile("QVXWVL30", {good, good});
    // Writes a 32-bit value over four bytes of the good file, starting at at.
    auto patch = [&](std::size_t at, std::int64_t value) {
        Bytes b = goodFile;
        const Bytes v = ByteBuilder().I32(value);
        std::copy(v.begin(), v.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    // The first record starts at 21 (9 + 4 + two 4-byte offsets), and the second follows it.
    const std::size_t secondRecord = 21 + good.size();
    struct Case {
        const char* what;
        Bytes file;
    };
    // The patches hit the count at 9, the offsets at 13 and 17, and the payload length 4 bytes
    // into a record, after the 4-byte header of "ok". 0x40000002 times 4 wraps to 8 in 32 bits,
    // the size of the real two-entry table. Offset 9 points at the count.
    const Case cases[] = {
        {"signature's length byte not 8",
         [&] {
             Bytes b = goodFile;
             b[0] = 7;
             return b;
         }()},
        {"negative count", patch(9, -1)},
        {"count past the file", patch(9, 1000)},
        {"4N overflowing 32 bits", patch(9, 0x40000002)},
        {"offset outside the file", patch(17, 1 << 20)},
        {"offset inside the table", patch(13, 9)},
        {"payload length past the end", patch(21 + 4, 1 << 24)},
        {"negative payload length", patch(secondRecord + 4, -1)},
        {"wave length past the end",
         ContainerFile("QVXWVL30",
                       {ByteBuilder().Append(Header(8)).I32(100).Append(Bytes(40, 0))})},
        {"compressed total past the end",
         ContainerFile("QVXWVL30", {ByteBuilder().Append(Header(9)).I32(5000).I32(1)})},
        {"record cut off", Bytes(goodFile.begin(), goodFile.end() - 10)},
        {"description past the end", ContainerFile("QVXWVL30", {ByteBuilder().U8(2).U8(200)})},
    };
    TempFile file("damaged.wvl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.Write(c.file);
        TQVXWaveList list(nullptr);
        list.Add();
        auto* kept = list.GetItems(0);
        kept->SetDescription(u"kept");
        ChangeCounter changes;
        list.OnChange = changes.Event();
        // Every case must raise EReadError; the second load checks that it is the container's own
        // EQVXContainerError.
        EXPECT_THROW(list.LoadFromFile(file.Name()), EReadError);
        try {
            list.LoadFromFile(file.Name());
        } catch (const EQVXContainerError&) {
        } catch (const Exception& e) {
            ADD_FAILURE() << "not the container's read error: " << e.what();
        }
        // The earlier item is still the same object with the same description. No notification
        // went out, and the update state was unwound.
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetItems(0), kept);
        EXPECT_EQ(kept->GetDescription(), u"kept");
        EXPECT_EQ(changes.calls, 0);
        EXPECT_FALSE(list.IsUpdating());

        // The same bytes read by ReadList behind the signature, as LoadFromFile reads them.
        if (c.file.size() > 9 && c.file[0] == 8) {
            TMemoryStream stream;
            stream.WriteBuffer(c.file.data(), std::int64_t(c.file.size()));
            stream.SetPosition(9);
            bool refused = false;
            try {
                list.ReadList(stream, true);
            } catch (const EQVXContainerError&) {
                refused = true;
            }
            EXPECT_TRUE(refused);
            EXPECT_EQ(list.GetCount(), 1);
        }
    }
}

TEST(QVXWaveList, ADamagedSecondItemKeepsTheOldItemsAndLeaksNothing) {
    const Bytes wave = PcmWave(1, 8000, 8, 16);
    const Bytes good = ByteBuilder().Append(Header(10, "new")).Append(Framed(wave));
    TMemoryStream stream;
    // Two records are announced; the second has flag 8 and a 3-byte payload, "RIF", too short to
    // be a wave.
    const Bytes body = ByteBuilder().I32(2).Append(good).Append(Header(8)).I32(3).Text("RIF");
    stream.WriteBuffer(body.data(), std::int64_t(body.size()));
    stream.SetPosition(0);

    TQVXWaveList list(nullptr);
    FillWaves(list, false);
    TQVXWaveList before(nullptr);
    // before keeps a copy to compare against once the load has failed.
    before.Assign(&list);
    EXPECT_ANY_THROW(list.LoadFromStream(stream));
    ExpectSameWaves(list, before);
    EXPECT_EQ(stream.GetPosition(), 0);
    // Four components means only the items FillWaves added are left; the item read from the first
    // record was freed.
    EXPECT_EQ(list.ComponentCount(), 4) << "the items read before the failure are gone";
}

TEST(LoadItemFromContainerFile, RefusesIndexesAndOffsetsOutsideTheFile) {
    TQVXStringList list(nullptr);
    FillStrings(list, true);
    TempFile file("single.sll");
    list.SaveToFile(file.Name());
    TQVXStringListItem item(nullptr);
    item.SetDescription(u"untouched");
    // FillStrings writes three items, so -1, 3 and 1000 are all outside.
    for (int bad : {-1, 3, 1000}) {
        EXPECT_THROW(LoadItemFromContainerFile(file.Name(), icStringList, nullptr, item, bad),
                     EQVXContainerError);
    }
    // Offset 5 lies in the signature, and 1 << 30 lies beyond the file.
    const std::vector<std::int32_t> wrong = {5, 1 << 30};
    for (int index : {0, 1})
        EXPECT_THROW(LoadItemFromContainerFile(file.Name(), icStringList, &wrong, item, index),
                     EQVXContainerError);
    // No refusal touched the item.
    EXPECT_EQ(item.GetDescription(), u"untouched");
}

// Files whose offset table does not match where the records lie. Each reader (the whole list,
// one item at a time, and the record-level file of the tools) either refuses the file or
// finds the items the sequential layout holds: never another item, and never a record read
// twice. An empty expected text means that reader refuses.
TEST(ContainerOffsets, EveryReaderFindsTheSameItemsOrRefuses) {
    const Bytes one = Header(2, "one");
    const Bytes two = Header(2, "two");
    const Bytes three = Header(2, "three");
    // The records start at 25 (9 + 4 + three 4-byte offsets), 30 and 35; "one" and "two" are each
    // a flag, a length and three characters.
    const std::int64_t first = 13 + 3 * 4;
    const std::int64_t at1 = first + std::int64_t(one.size());
    const std::int64_t at2 = at1 + std::int64_t(two.size());
    // Builds a string-list file from a table and raw parts, written in the given order.
    auto file = [](std::vector<std::int64_t> offsets, const std::vector<Bytes>& parts) {
        ByteBuilder b;
        b.Append(Signature("QVXSLL30")).I32(std::int64_t(offsets.size()));
        for (std::int64_t o : offsets)
            b.I32(o);
        for (const Bytes& p : parts)
            b.Append(p);
        return b.Get();
    };
    const Bytes junk = {0};
    // "two" whose description claims two bytes more, so it reads on into "three".
    const Bytes longTwo = ByteBuilder().U8(2).U8(5).Text("two");
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        Bytes file;
        bool wholeAccepted;
        Texts single; // what loading item i alone gives
    };
    // In these cases an item loads alone only under three conditions: the table is in ascending
    // order, the first offset follows the table, and the item's record ends where the next offset
    // begins. The last record may have bytes after it.
    const Case cases[] = {
        {"records in order",
         file({first, at1, at2}, {one, two, three}),
         true,
         {"one", "two", "three"}},
        {"bytes behind the last record",
         file({first, at1, at2}, {one, two, three, junk}),
         true,
         {"one", "two", "three"}},
        {"first two offsets swapped",
         file({at1, first, at2}, {one, two, three}),
         false,
         {"", "", ""}},
        {"every offset naming the first record",
         file({first, first, first}, {one, two, three}),
         false,
         {"", "", ""}},
        {"a gap before the first record",
         file({first + 1, at1 + 1, at2 + 1}, {junk, one, two, three}),
         false,
         {"", "", ""}},
        // The table is in order, so the last record still loads alone where it lies.
        {"an offset inside the record before it",
         file({first, first + 2, at2}, {one, two, three}),
         false,
         {"", "", "three"}},
        // The table is in order, but the first record ends a byte before the second starts;
        // the others lie where the table says and load alone.
        {"a gap between records",
         file({first, at1 + 1, at2 + 1}, {one, junk, two, three}),
         false,
         {"", "two", "three"}},
        {"a record reaching into the next",
         file({first, at1, at2}, {one, longTwo, three}),
         false,
         {"one", "", "three"}},
    };
    TempFile temp("offsets.sll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temp.Write(c.file);

        // Loading the whole list; a refusal must be the container's error.
        TQVXStringList list(nullptr);
        bool whole = true;
        try {
            list.LoadFromFile(temp.Name());
        } catch (const EQVXContainerError&) {
            whole = false;
        }
        EXPECT_EQ(whole, c.wholeAccepted);
        if (whole) {
            ASSERT_EQ(list.GetCount(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(ToUtf8(list.GetItems(i)->GetDescription()), c.single[std::size_t(i)]);
        }

        // The record-level parser must accept or refuse the file exactly as the whole-list load
        // did.
        bool parsed = true;
        try {
            const TQVXContainerFile records = TQVXContainerFile::Parse(c.file);
            ASSERT_EQ(records.Count(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(ToUtf8(records.Info(i).Header.Description), c.single[std::size_t(i)]);
        } catch (const EQVXContainerError&) {
            parsed = false;
        }
        EXPECT_EQ(parsed, c.wholeAccepted);

        // Each item is loaded alone; when one is refused, the item keeps its old description.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            TQVXStringListItem item(nullptr);
            item.SetDescription(u"untouched");
            std::string found;
            try {
                LoadItemFromContainerFile(temp.Name(), icStringList, nullptr, item, i);
                found = ToUtf8(item.GetDescription());
            } catch (const EQVXContainerError&) {
                EXPECT_EQ(item.GetDescription(), u"untouched");
            }
            EXPECT_EQ(found, c.single[std::size_t(i)]);
        }
    }
}

// --- The process-wide container --------------------------------------------------------------

TEST(QVXContainer, OwnsItsListsAndAssignsIntoThem) {
    TQVXContainer container(nullptr);
    ASSERT_NE(container.GetWaveList(), nullptr);
    ASSERT_NE(container.GetStringList(), nullptr);
    // The wave list is owned by the container.
    EXPECT_EQ(container.GetWaveList()->Owner(), &container);

    ChangeCounter changes;
    container.OnChange = changes.Event();
    TQVXStringList strings(nullptr);
    FillStrings(strings, false);
    // SetStringList copies into the container's own list instead of adopting the one passed in.
    container.SetStringList(&strings);
    EXPECT_NE(container.GetStringList(), &strings);
    ExpectSameStrings(*container.GetStringList(), strings);
    EXPECT_EQ(changes.calls, 1) << "a list's change is the container's";
    // The copy reaches the container's OnChange once, with the container as sender.
    EXPECT_EQ(changes.last, &container);
}

TEST(QVXContainer, AtDesignTimeListChangesReachTheGlobalContainer) {
    TQVXContainer& global = GlobalContainer();
    // GlobalContainer returns the same object on every call.
    EXPECT_EQ(&global, &GlobalContainer());
    // The global list is cleared here and at the end, so its items do not carry over into other
    // tests.
    global.GetWaveList()->Clear();

    TQVXContainer designed(nullptr);
    designed.GetWaveList()->Add();
    EXPECT_EQ(global.GetWaveList()->GetCount(), 0) << "not designing: nothing is copied";

    designed.SetDesigning(true);
    designed.GetWaveList()->Add();
    // While designing, the global wave list ends up with both items of the designed list,
    // including the one added before designing began.
    EXPECT_EQ(global.GetWaveList()->GetCount(), 2);
    designed.SetDesigning(false);
    global.GetWaveList()->Clear();
}

} // namespace
