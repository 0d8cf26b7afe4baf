// qvxres: the library's resource streams from the command line.
//
//   qvxres pack [--method 0|1] IN OUT      writes IN's bytes as a compressed block stream
//   qvxres unpack [--method 0|1] IN OUT    restores the bytes of a compressed block stream
//   qvxres help                            lists the commands
//
// "-" names standard input or output. IN is read to its end whatever size it reports, so a
// pipe, a FIFO or a /proc file reads whole; a directory is refused. On POSIX file names are
// kept as the bytes given, UTF-8 or not. OUT is written to a temporary file beside it and
// renamed over it at the end, so that a failure never leaves OUT half-written. Errors go to
// standard error with exit status 1; a wrong command line exits with 2.
#include <containers/QVXStreamUtils.h>
#include <platform/FileNames.h>
#include <platform/Streams.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>

#include <platform/Handles.h>
#else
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
#endif

// Writes data to a new temporary file in OUT's folder, then renames it over OUT. On any
// failure the temporary file is removed and OUT is untouched.
void WriteFileWhole(const String& name, const std::uint8_t* data, std::size_t size) {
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

    std::size_t done = 0;
    while (done < size) {
        const int n = WriteSome(fd, data + done, size - done);
        if (n <= 0) {
            const int error = errno;
            SyncAndClose(fd);
            RemovePath(temp);
            throw EWriteError(u"Cannot write \"" + temp + u"\". " + SystemError(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (!SyncAndClose(fd)) {
        const int error = errno;
        RemovePath(temp);
        throw EWriteError(u"Cannot write \"" + temp + u"\". " + SystemError(error));
    }
    if (!ReplaceFile(temp, name)) {
        const int error = errno;
        RemovePath(temp);
        throw EWriteError(u"Cannot replace \"" + name + u"\". " + SystemError(error));
    }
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
    {"help", "help", "show this list", RunHelp},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "usage: qvxres COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(to, "  %-30s %s\n", c.synopsis, c.summary);
    std::fprintf(to, "\n\"-\" as IN or OUT is standard input or output. OUT is replaced only "
                     "when the command succeeds.\n");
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
    return qvx::Main(args);
}
