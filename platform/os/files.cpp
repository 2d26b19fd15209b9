#include "platform/os/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarvokin::os {
namespace {

[[noreturn]] void fail(const std::filesystem::path &path, int error)
{
    throw FileError("Cannot write file " + path.string() + ": " + std::strerror(error));
}

// Owns a descriptor and the name of the file it was opened on until the file is renamed.
class PendingFile {
public:
    PendingFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    ~PendingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path &path() const { return path_; }
    // Closes the descriptor; returns the errno of a failed close, else 0.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    void release() { path_.clear(); }

private:
    int fd_;
    std::filesystem::path path_;
};

} // namespace

std::string safeFileName(std::string_view name)
{
    std::string safe(name);
    for (char &c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (safe.empty() || safe == "." || safe == "..")
        return std::string(std::max<std::size_t>(safe.size(), 1), '_');
    return safe;
}

void writeWholeFile(const std::filesystem::path &path, std::string_view bytes)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    int fd = -1;
    std::filesystem::path temporary;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / ("." + path.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            fail(path, errno);
    }
    PendingFile pending(fd, temporary);
    while (!bytes.empty()) {
        const ssize_t written = ::write(pending.fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(pending.fd()) != 0)
        fail(path, errno);
    if (const int error = pending.close())
        fail(path, error);
    if (::rename(pending.path().c_str(), path.c_str()) != 0)
        fail(path, errno);
    pending.release();
}

} // namespace tarvokin::os
