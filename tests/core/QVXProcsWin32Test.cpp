/*
 * Compares PathOfPrefix with the folders Windows reports for the same prefixes, with and without
 * the trailing backslash.
 */
#include <core/QVXProcs.h>

#include <gtest/gtest.h>

#include <windows.h>

using namespace qvx;

TEST(QVXProcsWin32, PathOfPrefix) {
    wchar_t buffer[MAX_PATH];
    GetWindowsDirectoryW(buffer, MAX_PATH);
    const String windows = FromWide(buffer);
    GetSystemDirectoryW(buffer, MAX_PATH);
    const String system = FromWide(buffer);
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    String program = FromWide(buffer);
    // Erasing from the last backslash leaves the program's folder with no separator at the end.
    program.erase(program.find_last_of(u'\\'));

    EXPECT_EQ(PathOfPrefix(ppWindows, false), ExcludeBackslash(windows));
    EXPECT_EQ(PathOfPrefix(ppWindows, true), IncludeBackslash(windows));
    EXPECT_EQ(PathOfPrefix(ppSystem, true), IncludeBackslash(system));
    EXPECT_EQ(PathOfPrefix(ppProgram, false), program);
    EXPECT_EQ(PathOfPrefix(ppProgram, true), program + u"\\");
    // The application-data folders are only checked to exist and to differ, because where they are
    // depends on the user.
    for (auto prefix : {ppAppData, ppAppDataLocal}) {
        const String with = PathOfPrefix(prefix, true);
        const String without = PathOfPrefix(prefix, false);
        ASSERT_FALSE(without.empty());
        EXPECT_EQ(with, without + u"\\");
        EXPECT_NE(GetFileAttributesW(AsWide(without)), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_NE(PathOfPrefix(ppAppData, false), PathOfPrefix(ppAppDataLocal, false));
    // ppFixed and an unknown prefix value both give empty text.
    EXPECT_EQ(PathOfPrefix(ppFixed, true), u"");
    EXPECT_EQ(PathOfPrefix(static_cast<TQVXPathPrefix>(42), true), u"");
}
