// Preloaded into a program under test (LD_PRELOAD): records the file calls it makes on files under
// one folder, in order, and can fail chosen calls there as the system would.
//
//   KOLVANE_SHIM_LOG    file the record goes to, one line a call:
//                       "<call> <fd> <result> <errno> <path>", or for a rename or link
//                       "<call> - <result> <errno> <from> -> <to>"
//   KOLVANE_SHIM_WATCH  only calls on paths that start with this are recorded and can fail
//   KOLVANE_SHIM_FAIL   "<call>:<errno>[,<call>:<errno>...]": those calls fail with that errno.
//                       A failed close still releases the descriptor, as Linux does.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

template<typename Fn>
Fn Real(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool Watched(const std::string &path)
{
    const char *watch = std::getenv("KOLVANE_SHIM_WATCH");
    return watch != nullptr && *watch != '\0' && path.rfind(watch, 0) == 0;
}

// The errno the environment asks this call to fail with, or 0.
int FailureFor(const char *call)
{
    const char *wanted = std::getenv("KOLVANE_SHIM_FAIL");
    const std::size_t length = std::strlen(call);
    for (const char *p = wanted; p != nullptr && *p != '\0';) {
        if (std::strncmp(p, call, length) == 0 && p[length] == ':')
            return std::atoi(p + length + 1);
        p = std::strchr(p, ',');
        if (p != nullptr)
            ++p;
    }
    return 0;
}

// Appended with the raw system call, so the record never passes through the calls it records.
void Record(const std::string &line)
{
    const char *log = std::getenv("KOLVANE_SHIM_LOG");
    if (log == nullptr)
        return;
    const int saved = errno;
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd >= 0) {
        const std::string text = line + "\n";
        ::syscall(SYS_write, fd, text.data(), text.size());
        ::syscall(SYS_close, fd);
    }
    errno = saved;
}

void RecordCall(const char *call, int fd, long result, int error, const std::string &path)
{
    Record(std::string(call) + " " + std::to_string(fd) + " " + std::to_string(result) + " "
           + std::to_string(result < 0 ? error : 0) + " " + path);
}

// Runs `real` for a call on `fd`: recorded, and failed instead where asked, when the fd's file is
// watched.
template<typename Call>
auto OnDescriptor(const char *call, int fd, Call real) -> decltype(real())
{
    const std::string path = PathOf(fd);
    if (!Watched(path))
        return real();
    if (const int error = FailureFor(call)) {
        RecordCall(call, fd, -1, error, path);
        errno = error;
        return -1;
    }
    const auto result = real();
    RecordCall(call, fd, static_cast<long>(result), errno, path);
    return result;
}

template<typename Call>
int OnNames(const char *call, const char *from, const char *to, Call real)
{
    if (!Watched(from) && !Watched(to))
        return real();
    const int error = FailureFor(call);
    const int result = error != 0 ? (errno = error, -1) : real();
    Record(std::string(call) + " - " + std::to_string(result) + " "
           + std::to_string(result < 0 ? errno : 0) + " " + from + " -> " + to);
    return result;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto real = Real<ssize_t (*)(int, const void *, size_t)>("write");
    return OnDescriptor("write", fd, [&] { return real(fd, buffer, count); });
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return OnDescriptor("pwrite", fd, [&] { return real(fd, buffer, count, offset); });
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return OnDescriptor("pwrite", fd, [&] { return real(fd, buffer, count, offset); });
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    static const auto real = Real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    return OnDescriptor("write", fd, [&] { return real(fd, parts, count); });
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
    return OnDescriptor("fallocate", fd, [&] { return real(fd, mode, offset, length); });
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    static const auto real = Real<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    return OnDescriptor("fallocate", fd, [&] { return real(fd, mode, offset, length); });
}

int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    return OnDescriptor("fsync", fd, [&] { return real(fd); });
}

int fdatasync(int fd)
{
    static const auto real = Real<int (*)(int)>("fdatasync");
    return OnDescriptor("fdatasync", fd, [&] { return real(fd); });
}

int close(int fd)
{
    static const auto real = Real<int (*)(int)>("close");
    const std::string path = PathOf(fd);
    if (!Watched(path))
        return real(fd);
    int result = real(fd);
    int error = errno;
    if (const int injected = FailureFor("close"); injected != 0 && result == 0) {
        result = -1;
        error = injected;
    }
    RecordCall("close", fd, result, error, path);
    errno = error;
    return result;
}

int rename(const char *from, const char *to)
{
    static const auto real = Real<int (*)(const char *, const char *)>("rename");
    return OnNames("rename", from, to, [&] { return real(from, to); });
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    static const auto real
        = Real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    return OnNames("renameat2", from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

int link(const char *from, const char *to)
{
    static const auto real = Real<int (*)(const char *, const char *)>("link");
    return OnNames("link", from, to, [&] { return real(from, to); });
}

} // extern "C"
