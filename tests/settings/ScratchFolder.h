// A folder of its own for a test's files, removed with everything in it when the test ends.
#pragma once

#include <platform/base/Strings.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace qvxtest {

// Tests make one on the stack. Because copying is deleted, exactly one object removes each folder.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<unsigned> counter{0};
        // The clock tick makes the name differ between runs, and the counter makes it differ for
        // two folders made in the same tick.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = std::filesystem::temp_directory_path() /
                 ("qvx-settings-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // remove_all with an error_code never throws, so a destructor that cannot remove the folder
    // just leaves it behind.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    // The full name of a file in the folder.
    qvx::String File(const std::string& name) const { return (m_path / name).u16string(); }
    const std::filesystem::path& Path() const { return m_path; }

    // A missing file leaves the stream failed, and the result is an empty string.
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        // trunc replaces any earlier contents rather than appending to them.
        std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }

private:
    std::filesystem::path m_path;
};

} // namespace qvxtest
