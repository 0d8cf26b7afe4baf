// qvxres: the library's resource streams and container files from the command line.
//
//   qvxres pack [--method 0|1] IN OUT      writes IN's bytes as a compressed block stream
//   qvxres unpack [--method 0|1] IN OUT    restores the bytes of a compressed block stream
//   qvxres list [--] FILE                  a container file's kind and items
//   qvxres extract [--mask] [--] FILE INDEX OUT
//                                          an item's data (a wave, a text, a BMP file image)
//   qvxres add FILE KIND IN [options]      appends an item made from IN (creates FILE)
//   qvxres remove [--] FILE INDEX          removes an item
//   qvxres help                            lists the commands
//
// "-" names standard input or output; "--" ends the options, so that a file name or an index
// may start with "-". IN is read to its end whatever size it reports, so a pipe, a FIFO or a
// /proc file reads whole; a directory is refused. On POSIX file names are kept as the bytes
// given, UTF-8 or not. OUT, and FILE when a command changes it, are written to a temporary
// file beside them and renamed over them at the end, so that a failure never leaves them
// half-written; a symbolic link is followed and its target replaced in the same way, and a
// replaced file keeps its permissions (and, where the system allows, its owner). Errors go to
// standard error with exit status 1; a wrong command line exits with 2.
#include <containers/QVXContainerFile.h>
#include <containers/QVXImageRecords.h>
#include <containers/QVXStreamUtils.h>
#include <containers/QVXStringList.h>
#include <containers/QVXWaveList.h>
#include <core/QVXStrings.h>
#include <platform/io/FileNames.h>
#include <platform/io/Streams.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>

#include <platform/system/Handles.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvx {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A wrong command line: reported with the usage of the command.
struct UsageError {
    std::string text;
};

void PrintError(const std::string& text) {
    std::fprintf(stderr, "qvxres: %s\n", text.c_str());
}

// --- Files -----------------------------------------------------------------------------------

bool IsStandardStream(const String& name) {
    return name == u"-";
}

void ReadStandardInput(TMemoryStream& into) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), stdin);
        if (n > 0) {
            if (into.GetSize() + static_cast<std::int64_t>(n) > DefaultLoadLimit)
                throw EReadError(u"Standard input holds more than the " +
                                 IntToStr(DefaultLoadLimit) + u" bytes that can be read");
            into.WriteBuffer(chunk.data(), static_cast<std::int64_t>(n));
        }
        if (n < chunk.size()) {
            if (std::ferror(stdin))
                throw EReadError(u"Cannot read standard input");
            break;
        }
    }
    into.SetPosition(0);
}

void ReadInput(const String& name, TMemoryStream& into) {
    if (IsStandardStream(name)) {
        ReadStandardInput(into);
        return;
    }
    // A FIFO or a device named on the command line (a shell's <(command) gives one) is read
    // like standard input; a regular file is loaded as such. The stream refuses a directory.
    TFileStream file(name, fmOpenRead);
    if (file.Kind() == TFileKind::fkRegular || file.Kind() == TFileKind::fkPipe ||
        file.Kind() == TFileKind::fkDevice)
        into.LoadFromStream(file);
    else
        throw EFOpenError(u"Cannot read \"" + name + u"\": it is neither a file nor a pipe");
}

void WriteStandardOutput(const std::uint8_t* data, std::size_t size) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if ((size > 0 && std::fwrite(data, 1, size, stdout) != size) || std::fflush(stdout) != 0)
        throw EWriteError(u"Cannot write standard output");
}

String SystemError(int error) {
    return FromUtf8(std::strerror(error));
}

#ifdef _WIN32
int OpenExclusive(const String& name) {
    return _wopen(AsWide(name), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
bool SyncAndClose(int fd) {
    const bool synced = _commit(fd) == 0;
    return (_close(fd) == 0) && synced;
}
bool RemovePath(const String& name) {
    return _wremove(AsWide(name)) == 0;
}
// Sets errno from the system's error, so that one message path serves both systems.
bool ReplaceFile(const String& from, const String& to) {
    if (MoveFileExW(AsWide(from), AsWide(to), MOVEFILE_REPLACE_EXISTING))
        return true;
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
            : error == ERROR_PATH_NOT_FOUND                                  ? ENOENT
                                                                             : EIO;
    return false;
}
unsigned ProcessId() {
    return static_cast<unsigned>(_getpid());
}
void InstallTempCleanup() {}
void SetPendingTemp(const String&) {}
void ClearPendingTemp() {}
String WriteTarget(const String& name) {
    return name;
}
bool KeepModeAndOwner(int, const String&) {
    return true;
}
#else
int OpenExclusive(const String& name) {
    // 0666 less the umask: the file gets the permissions a plain create would give.
    return ::open(FileNameToBytes(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
    return static_cast<int>(::write(fd, data, std::min<std::size_t>(size, 1u << 30)));
}
bool SyncAndClose(int fd) {
    const bool synced = ::fsync(fd) == 0;
    return (::close(fd) == 0) && synced;
}
bool RemovePath(const String& name) {
    return std::remove(FileNameToBytes(name).c_str()) == 0;
}
bool ReplaceFile(const String& from, const String& to) {
    return std::rename(FileNameToBytes(from).c_str(), FileNameToBytes(to).c_str()) == 0;
}
unsigned ProcessId() {
    return static_cast<unsigned>(::getpid());
}

// The temporary file being written, for the signal handler to remove: a write stopped by an
// interrupt or a termination request must not leave it behind.
char g_pendingTemp[4096];
volatile std::sig_atomic_t g_hasPendingTemp = 0;

extern "C" void RemovePendingTempAndDie(int signal) {
    if (g_hasPendingTemp)
        ::unlink(g_pendingTemp);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallTempCleanup() {
    // A file-size limit raises SIGXFSZ, which ends the process by default; ignored, the write
    // fails with EFBIG instead and the error path removes the temporary file.
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction action {};
        action.sa_handler = RemovePendingTempAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void SetPendingTemp(const String& name) {
    const std::string bytes = FileNameToBytes(name);
    g_hasPendingTemp = 0;
    if (bytes.size() >= sizeof(g_pendingTemp))
        return;
    std::memcpy(g_pendingTemp, bytes.c_str(), bytes.size() + 1);
    g_hasPendingTemp = 1;
}

void ClearPendingTemp() {
    g_hasPendingTemp = 0;
}

// The file a write to name replaces: a symbolic link (and a link to a link) is followed to its
// target, so that the link stays a link and the target gets the new content. A target that
// does not exist yet is created where the link points.
String WriteTarget(const String& name) {
    std::string path = FileNameToBytes(name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return FileNameFromBytes(path);
        std::string target(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size())
            throw EFCreateError(u"Cannot follow the link \"" + name + u"\". " +
                                SystemError(length < 0 ? errno : ENAMETOOLONG));
        target.resize(std::size_t(length));
        const std::size_t slash = path.find_last_of('/');
        if (!target.empty() && target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = target;
    }
    throw EFCreateError(u"Cannot follow the link \"" + name + u"\". " + SystemError(ELOOP));
}

// Gives the new file the permissions and owner of the one it replaces. An owner the process
// may not give (another user's file, written by someone who may write it but is not root)
// stays the writer's; permissions are always kept.
bool KeepModeAndOwner(int fd, const String& replaced) {
    struct stat info;
    if (::stat(FileNameToBytes(replaced).c_str(), &info) != 0)
        return true; // a new file: the umask decides, as for any file created
    if (::fchown(fd, info.st_uid, info.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    return ::fchmod(fd, info.st_mode & 07777) == 0;
}
#endif

// Writes data to a new temporary file in the folder of OUT (of its target when OUT is a
// symbolic link), then renames it over that file. On any failure the temporary file is
// removed and OUT is untouched.
void WriteFileWhole(const String& given, const std::uint8_t* data, std::size_t size) {
    const String name = WriteTarget(given);
    std::size_t slash = name.find_last_of(u"/");
#ifdef _WIN32
    const std::size_t backslash = name.find_last_of(u"\\:");
    if (backslash != String::npos && (slash == String::npos || backslash > slash))
        slash = backslash;
#endif
    const String folder = slash == String::npos ? String() : name.substr(0, slash + 1);
    const String base = slash == String::npos ? name : name.substr(slash + 1);

    String temp;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + u"." + base + u"." + IntToStr(ProcessId()) + u"-" + IntToStr(attempt) +
               u".tmp";
        fd = OpenExclusive(temp);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EFCreateError(u"Cannot create file \"" + temp + u"\". " + SystemError(errno));
    SetPendingTemp(temp);
    const auto fail = [&](const String& what, int error, bool open) {
        if (open)
            SyncAndClose(fd);
        RemovePath(temp);
        ClearPendingTemp();
        throw EWriteError(what + SystemError(error));
    };

    // Each failure reads errno first: building the message may change it.
    if (!KeepModeAndOwner(fd, name)) {
        const int error = errno;
        fail(u"Cannot give \"" + temp + u"\" the permissions of \"" + name + u"\". ", error, true);
    }
    std::size_t done = 0;
    while (done < size) {
        const int n = WriteSome(fd, data + done, size - done);
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            fail(u"Cannot write \"" + temp + u"\". ", error, true);
        }
        done += static_cast<std::size_t>(n);
    }
    if (!SyncAndClose(fd)) {
        const int error = errno;
        fail(u"Cannot write \"" + temp + u"\". ", error, false);
    }
    if (!ReplaceFile(temp, name)) {
        const int error = errno;
        fail(u"Cannot replace \"" + name + u"\". ", error, false);
    }
    ClearPendingTemp();
}

void WriteOutput(const String& name, TMemoryStream& data) {
    const auto size = static_cast<std::size_t>(data.GetSize());
    if (IsStandardStream(name))
        WriteStandardOutput(data.Memory(), size);
    else
        WriteFileWhole(name, data.Memory(), size);
}

// --- Commands --------------------------------------------------------------------------------

struct Options {
    int method = 0;
    std::vector<String> operands;
};

// Reads "[--method 0|1] IN OUT"; "--" ends the options, so that a file may start with "-".
Options ParseMethodInOut(const std::vector<String>& args) {
    Options options;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const String& arg = args[i];
        if (!optionsDone && arg == u"--") {
            optionsDone = true;
        } else if (!optionsDone && (arg == u"--method" || arg.rfind(u"--method=", 0) == 0)) {
            String value;
            if (arg == u"--method") {
                if (i + 1 == args.size())
                    throw UsageError{"--method needs a value, 0 or 1"};
                value = args[++i];
            } else {
                value = arg.substr(9);
            }
            if (value != u"0" && value != u"1")
                throw UsageError{"unknown method \"" + ToUtf8(value) + "\": use 0 or 1"};
            options.method = value == u"1" ? 1 : 0;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == u'-') {
            throw UsageError{"unknown option \"" + ToUtf8(arg) + "\""};
        } else {
            options.operands.push_back(arg);
        }
    }
    if (options.operands.size() != 2)
        throw UsageError{"expected IN and OUT"};
    return options;
}

int RunPack(const std::vector<String>& args) {
    const Options options = ParseMethodInOut(args);
    TMemoryStream input;
    ReadInput(options.operands[0], input);
    TMemoryStream packed;
    CompressStream(input, packed, input.GetSize(), options.method);
    WriteOutput(options.operands[1], packed);
    return 0;
}

int RunUnpack(const std::vector<String>& args) {
    const Options options = ParseMethodInOut(args);
    TMemoryStream input;
    ReadInput(options.operands[0], input);
    TMemoryStream restored;
    DecompressStream(input, restored, options.method);
    // A stream knows its own end; bytes behind it mean IN is not what it claims to be.
    const std::int64_t extra = input.GetSize() - input.GetPosition();
    if (extra > 0)
        throw EQVXCorruptStream(FromUtf8("Damaged compressed stream: " + std::to_string(extra) +
                                         " bytes follow its end"));
    WriteOutput(options.operands[1], restored);
    return 0;
}

// --- Container files -------------------------------------------------------------------------

// A failure that names the file it is about.
String InFile(const String& name, const String& what) {
    return name + u": " + what;
}

bool FileExists(const String& name) {
#ifdef _WIN32
    struct _stat64 info;
    return _wstat64(AsWide(name), &info) == 0;
#else
    struct stat info;
    return ::stat(FileNameToBytes(name).c_str(), &info) == 0;
#endif
}

struct KindName {
    TQVXListItemClassType kind;
    const char* option;
    const char* title;
};

const KindName kKinds[] = {
    {icImageList, "imagelist", "image list"},
    {icBitmap, "bitmap", "bitmap list"},
    {icWave, "wave", "wave list"},
    {icStringList, "strings", "string list"},
    {icGeneric, "generic", "generic list"},
};

const char* KindTitle(TQVXListItemClassType kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return k.title;
    return "unknown";
}

std::string SignatureText(TQVXListItemClassType kind) {
    const auto& signature = ContainerSignature(kind);
    return std::string(signature.begin() + 1, signature.end());
}

// Reads and checks a whole container file; failures name the file.
TQVXContainerFile ReadContainer(const String& name) {
    TMemoryStream data;
    ReadInput(name, data);
    try {
        return TQVXContainerFile::Parse(
            std::span<const std::uint8_t>(data.Memory(), std::size_t(data.GetSize())));
    } catch (const Exception& e) {
        throw EQVXContainerError(InFile(name, e.Message()));
    }
}

void WriteContainer(const String& name, const TQVXContainerFile& file) {
    const std::vector<std::uint8_t> bytes = file.Save();
    WriteFileWhole(name, bytes.data(), bytes.size());
}

int ParseIndex(const String& text, const char* what) {
    std::int32_t value = 0;
    if (text.empty() || text.find_first_not_of(u"0123456789") != String::npos ||
        !TryStrToInt(text, value))
        throw UsageError{std::string(what) + " \"" + ToUtf8(text) + "\" is not a number from 0 up"};
    return value;
}

// Whether arg is an option: it starts with "-" and is neither "-" (standard input or output)
// nor a negative number, which can only be a (wrong) index.
bool LooksLikeOption(const String& arg) {
    return arg.size() > 1 && arg[0] == u'-' &&
           arg.find_first_not_of(u"0123456789", 1) != String::npos;
}

// The operands of a command that knows the given flags; "--" ends the options. Each flag
// found is counted in seen.
std::vector<String> SplitOperands(const std::vector<String>& args, const std::vector<String>& flags,
                                  std::vector<bool>& seen) {
    std::vector<String> operands;
    seen.assign(flags.size(), false);
    bool optionsDone = false;
    for (const String& arg : args) {
        if (!optionsDone && arg == u"--") {
            optionsDone = true;
            continue;
        }
        if (optionsDone || !LooksLikeOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        const auto flag = std::find(flags.begin(), flags.end(), arg);
        if (flag == flags.end())
            throw UsageError{"unknown option \"" + ToUtf8(arg) + "\""};
        seen[std::size_t(flag - flags.begin())] = true;
    }
    return operands;
}

// Item index text of FILE: a whole number, checked against the file's items once it is read.
// Anything else is a wrong command line that names the file and the text.
std::int64_t ParseItemIndex(const String& file, const String& text) {
    const std::size_t digits = text.size() > 0 && text[0] == u'-' ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of(u"0123456789", digits) != String::npos)
        throw UsageError{ToUtf8(file) + ": INDEX \"" + ToUtf8(text) +
                         "\" is not an item number (0 for the first item)"};
    // Past ten digits no file has such an item; the exact value does not matter.
    if (text.size() - digits > 10)
        return digits ? -1 : std::numeric_limits<std::int64_t>::max();
    return std::stoll(ToUtf8(text));
}

void CheckItemIndex(const String& file, std::int64_t index, const String& text, int count) {
    if (index >= 0 && index < count)
        return;
    throw EListError(
        InFile(file, u"there is no item " + text + u": the file holds " + IntToStr(count) +
                         (count == 0   ? u" items"
                          : count == 1 ? u" item, number 0"
                                       : u" items, numbers 0 to " + IntToStr(count - 1))));
}

const char* PixelFormatName(TQVXSavePixelFormat format) {
    static const char* const names[] = {"default", "mono", "4bit", "8bit", "16bit"};
    return format <= spf16bit ? names[format] : "default";
}

// A description as the listing shows it: in quotes, with quotes and backslashes escaped and
// every control character (C0, DEL and C1) written as \xHH, so that a description can neither
// move the cursor, start a new listing line nor send a terminal a command.
std::string Quoted(const String& text) {
    std::string out = "\"";
    String plain; // converted in runs, so that surrogate pairs stay together
    for (char16_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            static const char hex[] = "0123456789ABCDEF";
            out += ToUtf8(plain);
            plain.clear();
            out += "\\x";
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
            continue;
        }
        if (c == u'"' || c == u'\\')
            plain += u'\\';
        plain += c;
    }
    return out + ToUtf8(plain) + "\"";
}

std::string Details(TQVXListItemClassType kind, const TQVXRecordInfo& info) {
    std::string text;
    switch (kind) {
    case icWave: {
        if (!info.HasData)
            return "no wave";
        TQVXWaveInfo wave;
        GetWaveData(info.Data, wave);
        text = wave.Format == wfPCM ? "PCM" : "not PCM";
        text += ", " + std::to_string(wave.SampleRate) + " Hz, " + std::to_string(wave.BitsCount) +
                " bits, " +
                (wave.Channels == cmMono     ? "mono"
                 : wave.Channels == cmStereo ? "stereo"
                                             : "other channels");
        return text;
    }
    case icStringList: {
        if (!info.HasData)
            return "no lines";
        TStringList lines;
        TMemoryStream data;
        data.WriteBuffer(info.Data.data(), std::int64_t(info.Data.size()));
        data.SetPosition(0);
        lines.LoadFromStream(data);
        return std::to_string(lines.Count()) + (lines.Count() == 1 ? " line" : " lines");
    }
    case icBitmap:
        if (!info.HasData)
            return "no bitmap";
        return std::to_string(info.PictureWidth) + "x" + std::to_string(info.PictureHeight) + ", " +
               std::to_string(info.PictureBits) + " bits, format " +
               PixelFormatName(info.PixelFormat);
    case icImageList:
        text = std::to_string(info.ImageCount) + (info.ImageCount == 1 ? " image " : " images ") +
               std::to_string(info.Width) + "x" + std::to_string(info.Height) + ", " +
               (info.Masked ? "masked" : "not masked") + ", alloc by " +
               std::to_string(info.AllocBy) + ", format " + PixelFormatName(info.PixelFormat);
        if (info.HasData)
            text += ", strip " + std::to_string(info.PictureWidth) + "x" +
                    std::to_string(info.PictureHeight) + " " + std::to_string(info.PictureBits) +
                    " bits";
        return text;
    default:
        return std::string();
    }
}

int RunList(const std::vector<String>& args) {
    std::vector<bool> seen;
    const std::vector<String> operands = SplitOperands(args, {}, seen);
    if (operands.size() != 1)
        throw UsageError{"expected FILE"};
    const String& name = operands[0];
    const TQVXContainerFile file = ReadContainer(name);
    const TQVXListItemClassType kind = file.Kind() == icImageListItem ? icImageList : file.Kind();
    std::printf("kind: %s (%s)\n", KindTitle(kind), SignatureText(kind).c_str());
    std::printf("items: %d\n", file.Count());
    if (file.Count() > 0)
        std::printf("%-6s %-6s %-11s %-10s %-10s %s\n", "index", "id", "compression", "size",
                    "stored", "description, details");
    for (int i = 0; i < file.Count(); ++i) {
        const TQVXRecordInfo& info = file.Info(i);
        const std::int64_t size = std::int64_t(info.Data.size() + info.MaskData.size());
        std::printf("%-6d %-6u %-11s %-10lld %-10lld %s  %s\n", i, unsigned(info.Header.Ident),
                    info.Header.Compressed() ? "compressed" : "none", static_cast<long long>(size),
                    static_cast<long long>(info.StoredSize),
                    Quoted(info.Header.Description).c_str(), Details(kind, info).c_str());
    }
    if (std::fflush(stdout) != 0)
        throw EWriteError(u"Cannot write standard output");
    return 0;
}

int RunExtract(const std::vector<String>& args) {
    std::vector<bool> seen;
    const std::vector<String> operands = SplitOperands(args, {u"--mask"}, seen);
    const bool mask = seen[0];
    if (operands.size() != 3)
        throw UsageError{"expected FILE, INDEX and OUT"};
    const String& name = operands[0];
    const std::int64_t wanted = ParseItemIndex(name, operands[1]);
    const TQVXContainerFile file = ReadContainer(name);
    CheckItemIndex(name, wanted, operands[1], file.Count());
    const int index = static_cast<int>(wanted);
    const TQVXRecordInfo& info = file.Info(index);
    if (mask && file.Kind() != icImageList)
        throw EInvalidOperation(InFile(name, u"--mask is for image lists; this is a " +
                                                 FromUtf8(KindTitle(file.Kind()))));
    if (mask && !info.Masked)
        throw EInvalidOperation(InFile(name, u"item " + IntToStr(index) + u" has no mask"));
    TMemoryStream out;
    const std::vector<std::uint8_t>& data = mask ? info.MaskData : info.Data;
    out.WriteBuffer(data.data(), std::int64_t(data.size()));
    WriteOutput(operands[2], out);
    return 0;
}

struct AddOptions {
    std::vector<String> operands;
    std::uint16_t ident = 0;
    String description;
    bool compress = false;
    TQVXSavePixelFormat pixelFormat = spfDefault;
    int count = 1;
    bool masked = false;
    int allocBy = 4;
};

AddOptions ParseAdd(const std::vector<String>& args) {
    AddOptions options;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const String& arg = args[i];
        const auto value = [&](const char* name) -> const String& {
            if (i + 1 == args.size())
                throw UsageError{std::string(name) + " needs a value"};
            return args[++i];
        };
        if (optionsDone || arg.size() < 2 || arg[0] != u'-') {
            options.operands.push_back(arg);
        } else if (arg == u"--") {
            optionsDone = true;
        } else if (arg == u"--id") {
            const int id = ParseIndex(value("--id"), "--id");
            if (id > 65535)
                throw UsageError{"--id takes 0 to 65535"};
            options.ident = static_cast<std::uint16_t>(id);
        } else if (arg == u"--description") {
            options.description = value("--description");
        } else if (arg == u"--compress") {
            options.compress = true;
        } else if (arg == u"--pixel-format") {
            const String& name = value("--pixel-format");
            bool found = false;
            for (int f = spfDefault; f <= spf16bit; ++f) {
                if (name == FromUtf8(PixelFormatName(TQVXSavePixelFormat(f)))) {
                    options.pixelFormat = TQVXSavePixelFormat(f);
                    found = true;
                }
            }
            if (!found)
                throw UsageError{"unknown pixel format \"" + ToUtf8(name) +
                                 "\": use default, mono, 4bit, 8bit or 16bit"};
        } else if (arg == u"--count") {
            options.count = ParseIndex(value("--count"), "--count");
            if (options.count < 1)
                throw UsageError{"--count takes 1 or more"};
        } else if (arg == u"--masked") {
            options.masked = true;
        } else if (arg == u"--alloc-by") {
            options.allocBy = ParseIndex(value("--alloc-by"), "--alloc-by");
            if (options.allocBy < 1)
                throw UsageError{"--alloc-by takes 1 or more"};
        } else {
            throw UsageError{"unknown option \"" + ToUtf8(arg) + "\""};
        }
    }
    if (options.operands.size() != 3)
        throw UsageError{"expected FILE, KIND and IN"};
    return options;
}

TQVXListItemClassType ParseKind(const String& text) {
    for (const KindName& k : kKinds)
        if (k.kind != icGeneric && text == FromUtf8(k.option))
            return k.kind;
    throw UsageError{"unknown kind \"" + ToUtf8(text) +
                     "\": use bitmap, imagelist, wave or strings"};
}

// The record of a new item made from IN's bytes.
std::vector<std::uint8_t> MakeRecord(TQVXListItemClassType kind, const AddOptions& options,
                                     const String& inName, TMemoryStream& in) {
    TMemoryStream record;
    const std::span<const std::uint8_t> bytes(in.Memory(), std::size_t(in.GetSize()));
    switch (kind) {
    case icWave: {
        TQVXWaveListItem item(nullptr);
        item.GetWave().LoadFromStream(in);
        item.SetCompressed(options.compress);
        item.SetDescription(options.description);
        item.SetIdent(options.ident);
        item.WriteItem(record);
        break;
    }
    case icStringList: {
        TQVXStringListItem item(nullptr);
        item.GetItems().LoadFromStream(in);
        item.SetCompressed(options.compress);
        item.SetDescription(options.description);
        item.SetIdent(options.ident);
        item.WriteItem(record);
        break;
    }
    case icBitmap: {
        TQVXBitmapItemRecord item;
        item.Compressed = options.compress;
        item.Description = options.description;
        item.Ident = options.ident;
        item.PixelFormat = options.pixelFormat;
        item.Bitmap = ReadBMP(bytes);
        if (options.pixelFormat == spfDefault) {
            // The bitmap's own stream form is the file as it came: stored unchanged.
            WriteItemHeader(record, BitmapItemFlags(item), item.Description, item.Ident);
            WritePayload(record, bytes, item.Compressed);
        } else {
            WriteBitmapItemRecord(record, item);
        }
        break;
    }
    case icImageList: {
        TQVXImageListItemRecord item =
            ImageStripFromBitmap(ReadBMP(bytes), options.count, options.masked, inName);
        item.Compressed = options.compress;
        item.Description = options.description;
        item.Ident = options.ident;
        item.PixelFormat = options.pixelFormat;
        item.AllocBy = options.allocBy;
        WriteImageListItemRecord(record, item);
        break;
    }
    default:
        throw EInvalidOperation(u"Items of this kind cannot be made");
    }
    return std::vector<std::uint8_t>(record.Memory(), record.Memory() + record.GetSize());
}

int RunAdd(const std::vector<String>& args) {
    const AddOptions options = ParseAdd(args);
    const String& name = options.operands[0];
    const TQVXListItemClassType kind = ParseKind(options.operands[1]);
    const String& inName = options.operands[2];
    if (IsStandardStream(name))
        throw UsageError{"FILE must be a file: it is read and replaced"};

    TQVXContainerFile file = FileExists(name) ? ReadContainer(name) : TQVXContainerFile(kind);
    const TQVXListItemClassType held = file.Kind() == icImageListItem ? icImageList : file.Kind();
    if (held != kind)
        throw EInvalidOperation(InFile(name, u"holds a " + FromUtf8(KindTitle(held)) + u", not a " +
                                                 FromUtf8(KindTitle(kind))));
    TMemoryStream in;
    ReadInput(inName, in);
    std::vector<std::uint8_t> record;
    try {
        record = MakeRecord(kind, options, inName, in);
    } catch (const Exception& e) {
        throw EInvalidOperation(InFile(inName, e.Message()));
    }
    file.Add(std::move(record));
    WriteContainer(name, file);
    std::printf("%d\n", file.Count() - 1);
    return 0;
}

int RunRemove(const std::vector<String>& args) {
    std::vector<bool> seen;
    const std::vector<String> operands = SplitOperands(args, {}, seen);
    if (operands.size() != 2)
        throw UsageError{"expected FILE and INDEX"};
    const String& name = operands[0];
    if (IsStandardStream(name))
        throw UsageError{"FILE must be a file: it is read and replaced"};
    const std::int64_t wanted = ParseItemIndex(name, operands[1]);
    TQVXContainerFile file = ReadContainer(name);
    CheckItemIndex(name, wanted, operands[1], file.Count());
    file.Remove(static_cast<int>(wanted));
    WriteContainer(name, file);
    return 0;
}

int RunHelp(const std::vector<String>& args);

struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(const std::vector<String>& args);
};

const Command kCommands[] = {
    {"pack", "pack [--method 0|1] IN OUT",
     "write IN's bytes as a compressed block stream (method 0 LZRW1, the default; 1 zlib)",
     RunPack},
    {"unpack", "unpack [--method 0|1] IN OUT",
     "restore a compressed block stream; the method must be the one it was packed with", RunUnpack},
    {"list", "list [--] FILE", "show a container file's kind and items", RunList},
    {"extract", "extract [--mask] [--] FILE INDEX OUT",
     "write item INDEX's data (a wave, a text, a BMP file; --mask: an image list's mask)",
     RunExtract},
    {"add", "add FILE KIND IN [OPTIONS]",
     "append an item made from IN; KIND is bitmap, imagelist, wave or strings", RunAdd},
    {"remove", "remove [--] FILE INDEX", "remove item INDEX", RunRemove},
    {"help", "help", "show this list", RunHelp},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: qvxres COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(to, "  %-32s %s\n", c.synopsis, c.summary);
    std::fprintf(to,
                 "\nadd OPTIONS: --id N (0 to 65535), --description TEXT, --compress; for bitmaps "
                 "and image lists\n--pixel-format default|mono|4bit|8bit|16bit; for image lists "
                 "--count N (images in IN,\ndefault 1), --masked (transparent where IN has its "
                 "bottom-left colour), --alloc-by N.\n"
                 "\n\"-\" as IN or OUT is standard input or output; \"--\" ends the options. OUT, "
                 "and FILE for add\nand remove, are replaced only when the command succeeds, "
                 "keeping their permissions; a\nsymbolic link is followed to the file it names.\n");
}

int RunHelp(const std::vector<String>& args) {
    if (!args.empty())
        throw UsageError{"help takes no arguments"};
    PrintUsage(stdout);
    return 0;
}

int Main(const std::vector<String>& args) {
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const String& name = args[0];
    if (name == u"--help" || name == u"-h")
        return RunHelp({});
    for (const Command& c : kCommands) {
        if (name != FromUtf8(c.name))
            continue;
        try {
            return c.run(std::vector<String>(args.begin() + 1, args.end()));
        } catch (const UsageError& e) {
            PrintError(e.text);
            std::fprintf(stderr, "usage: qvxres %s\n", c.synopsis);
            return kExitUsage;
        } catch (const Exception& e) {
            PrintError(e.what());
            return kExitFailure;
        } catch (const std::exception& e) {
            PrintError(e.what());
            return kExitFailure;
        }
    }
    PrintError("unknown command \"" + ToUtf8(name) + "\"");
    PrintUsage(stderr);
    return kExitUsage;
}

} // namespace
} // namespace qvx

int main(int argc, char** argv) {
    std::vector<qvx::String> args;
#ifdef _WIN32
    // The wide command line: file names outside the ANSI code page survive.
    (void)argc;
    (void)argv;
    int count = 0;
    const qvx::TLocalMemory block(
        reinterpret_cast<HLOCAL>(CommandLineToArgvW(GetCommandLineW(), &count)));
    if (!block.Valid()) {
        std::fprintf(stderr, "qvxres: cannot read the command line\n");
        return 1;
    }
    const auto* wide = static_cast<const wchar_t* const*>(block.Get());
    for (int i = 1; i < count; ++i)
        args.push_back(qvx::FromWide(wide[i]));
#else
    // The bytes as given: a name that is not UTF-8 must still name the same file.
    for (int i = 1; i < argc; ++i)
        args.push_back(qvx::FileNameFromBytes(argv[i]));
#endif
    qvx::InstallTempCleanup();
    return qvx::Main(args);
}
