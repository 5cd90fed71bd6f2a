#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows when it resolves a path
// The temporary companion of a file is its name followed by this.
constexpr char kTemporarySuffix[] = ".tmp.XXXXXX";
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;

std::string reasonOf(int error) { return std::strerror(error); }

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names once every symbolic link on it is followed; it
// need not exist. Fails only on a loop of links.
bool followLinks(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *target = current;
            return true;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length <= 0 || (size_t)length >= sizeof link) {
            *target = current;
            return true;
        }
        std::string next(link, (size_t)length);
        current = next[0] == '/' ? next : folderOf(current) + "/" + next;
    }
    return false;
}

// True when the process holds CAP_FOWNER (root has it): it may then rename
// over another user's file in a sticky directory and give a file any owner.
bool mayActForAnyOwner() {
    constexpr unsigned kCapFowner = 3;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return geteuid() == 0;
    char line[256];
    unsigned long long effective = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "CapEff: %llx", &effective) == 1;
    std::fclose(status);
    return found ? (effective >> kCapFowner) & 1 : geteuid() == 0;
}

// Checks the resolved target; messages name `given`.
bool checkTarget(const std::string& given, const std::string& target, struct stat* existing,
                 bool* exists, std::string* error) {
    *exists = stat(target.c_str(), existing) == 0;
    if (*exists) {
        if (S_ISDIR(existing->st_mode)) {
            *error = given + ": is a directory";
            return false;
        }
        if (!S_ISREG(existing->st_mode)) {
            *error = given + ": is not a regular file";
            return false;
        }
        if (access(target.c_str(), W_OK) != 0) {
            *error = given + ": cannot be written (" + reasonOf(errno) + ")";
            return false;
        }
    }
    const std::string folder = folderOf(target);
    // The file is written under a temporary name beside it first; that name
    // must be possible too.
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const long longestName = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t limit = longestName > 0 ? (size_t)longestName : NAME_MAX;
    if (name.size() + kTemporarySuffixLength > limit || target.size() + kTemporarySuffixLength >= PATH_MAX) {
        *error = given + ": the name is too long (" + std::to_string(name.size()) +
                 " characters; it is written under a temporary name " +
                 std::to_string(kTemporarySuffixLength) + " characters longer, and at most " +
                 std::to_string(limit) + " are possible)";
        return false;
    }
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0) {
        *error = given + ": its directory " + folder + " cannot be used (" + reasonOf(errno) + ")";
        return false;
    }
    if (!S_ISDIR(folderStatus.st_mode)) {
        *error = given + ": " + folder + " is not a directory";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = given + ": no file can be made in its directory " + folder + " (" +
                 reasonOf(errno) + ")";
        return false;
    }
    // In a sticky directory (such as /tmp) only the file's owner, the
    // directory's owner or a process that may act for any owner can rename
    // over the file, however writable it is.
    const uid_t user = geteuid();
    if (*exists && (folderStatus.st_mode & S_ISVTX) && existing->st_uid != user &&
        folderStatus.st_uid != user && !mayActForAnyOwner()) {
        *error = given + ": cannot be replaced: its directory " + folder +
                 " is sticky and the file belongs to another user";
        return false;
    }
    return true;
}

bool resolve(const std::string& path, std::string* target, std::string* error) {
    if (path.empty()) {
        *error = "an empty file name";
        return false;
    }
    if (!followLinks(path, target)) {
        *error = path + ": " + reasonOf(ELOOP);
        return false;
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= (size_t)written;
    }
    return true;
}

// The permissions of a new file: 0666 less the umask, which can only be read
// by setting it (the tools are single-threaded).
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool checkOutputFile(const std::string& path, std::string* error) {
    std::string target;
    if (!resolve(path, &target, error)) return false;
    struct stat existing;
    bool exists = false;
    return checkTarget(path, target, &existing, &exists, error);
}

bool replaceFile(const std::string& path, std::initializer_list<FilePiece> pieces,
                 std::string* error) {
    std::string target;
    if (!resolve(path, &target, error)) return false;
    struct stat existing;
    bool exists = false;
    if (!checkTarget(path, target, &existing, &exists, error)) return false;

    std::string temporary = target + kTemporarySuffix;
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        *error = path + ": cannot make a temporary file beside it (" + reasonOf(errno) + ")";
        return false;
    }
    // A replaced file keeps its owner and group where the process may set
    // them (as root; else its group, when the user belongs to it). The
    // mode comes after, since a change of owner clears set-id bits.
    if (exists && fchown(fd, existing.st_uid, existing.st_gid) != 0)
        (void)!fchown(fd, (uid_t)-1, existing.st_gid);
    bool ok = fchmod(fd, exists ? existing.st_mode & 07777 : newFileMode()) == 0;
    for (const FilePiece& piece : pieces) ok = ok && writeAll(fd, piece.data, piece.size);
    ok = ok && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        *error = path + ": cannot be written (" + reasonOf(failure) + ")";
        return false;
    }
    // The rename itself reaches the disk with the directory.
    int folder = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

// ---- replacements written over a long time

namespace {

// The temporary names of open replacements, for the signal handler: fixed
// storage, written before the handler may read it.
constexpr int kMaxOpenReplacements = 8;
char gTemporaries[kMaxOpenReplacements][PATH_MAX];
volatile sig_atomic_t gTemporaryInUse[kMaxOpenReplacements];

extern "C" void removeTemporariesAndEnd(int signal) {
    for (int i = 0; i < kMaxOpenReplacements; ++i)
        if (gTemporaryInUse[i]) unlink(gTemporaries[i]);
    // The default action ends the program as the signal would have.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

int holdTemporary(const std::string& name) {
    static bool handled = false;
    if (!handled) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            if (std::signal(signal, removeTemporariesAndEnd) == SIG_IGN) std::signal(signal, SIG_IGN);
        handled = true;
    }
    for (int i = 0; i < kMaxOpenReplacements; ++i)
        if (!gTemporaryInUse[i] && name.size() < PATH_MAX) {
            std::memcpy(gTemporaries[i], name.c_str(), name.size() + 1);
            gTemporaryInUse[i] = 1;
            return i;
        }
    return -1;
}

void releaseTemporary(int slot) {
    if (slot >= 0) gTemporaryInUse[slot] = 0;
}

}  // namespace

bool FileReplacement::begin(const std::string& path, std::string* error) {
    abandon();
    struct stat existing;
    bool exists = false;
    if (!resolve(path, &target_, error) || !checkTarget(path, target_, &existing, &exists, error))
        return false;
    temporary_ = target_ + kTemporarySuffix;
    fd_ = mkstemp(&temporary_[0]);
    if (fd_ < 0) {
        *error = path + ": cannot make a temporary file beside it (" + reasonOf(errno) + ")";
        return false;
    }
    path_ = path;
    slot_ = holdTemporary(temporary_);
    if (exists && fchown(fd_, existing.st_uid, existing.st_gid) != 0)
        (void)!fchown(fd_, (uid_t)-1, existing.st_gid);
    if (fchmod(fd_, exists ? existing.st_mode & 07777 : newFileMode()) != 0) {
        *error = path + ": cannot be written (" + reasonOf(errno) + ")";
        abandon();
        return false;
    }
    return true;
}

bool FileReplacement::append(const void* data, size_t size, std::string* error) {
    if (fd_ >= 0 && writeAll(fd_, data, size)) return true;
    *error = path_ + ": cannot be written (" + reasonOf(fd_ >= 0 ? errno : EBADF) + ")";
    abandon();
    return false;
}

bool FileReplacement::commit(std::string* error) {
    if (fd_ < 0) {
        *error = path_ + ": cannot be written (" + reasonOf(EBADF) + ")";
        return false;
    }
    bool ok = fsync(fd_) == 0;
    int failure = errno;
    if (close(fd_) != 0 && ok) ok = false, failure = errno;
    fd_ = -1;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) ok = false, failure = errno;
    if (!ok) {
        unlink(temporary_.c_str());
        releaseTemporary(slot_);
        slot_ = -1;
        *error = path_ + ": cannot be written (" + reasonOf(failure) + ")";
        return false;
    }
    releaseTemporary(slot_);
    slot_ = -1;
    int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void FileReplacement::abandon() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    unlink(temporary_.c_str());
    releaseTemporary(slot_);
    slot_ = -1;
}
