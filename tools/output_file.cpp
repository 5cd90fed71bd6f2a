#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Whether the symbolic link `link` (its own status) may be followed to
// `next`; the reason when not. As the kernel does for sticky folders, a link
// there is followed only when it belongs to the user or to the folder's
// owner; and a link of another user, root aside, only to a file of that
// user, so that nobody can point the user's output at the user's own files.
bool mayFollow(const std::string& link, const struct stat& status, const std::string& next,
               std::string* why) {
    const uid_t user = geteuid(), owner = status.st_uid;
    if (owner == user) return true;
    struct stat folder;
    if (stat(folderOf(link).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        owner != folder.st_uid) {
        *why = "another user's symbolic link in the sticky directory " + folderOf(link) +
               ": it is not followed";
        return false;
    }
    struct stat target;
    if (owner != 0 && (stat(next.c_str(), &target) != 0 || target.st_uid != owner)) {
        *why = "another user's symbolic link to a file that is not theirs: it is not followed";
        return false;
    }
    return true;
}

// The file that `path` names once every symbolic link on it is followed; it
// need not exist. Fails on a loop of links and on a link that may not be
// followed (mayFollow), with the reason in *why.
bool followLinks(const std::string& path, std::string* target, std::string* why) {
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
        next = next[0] == '/' ? next : folderOf(current) + "/" + next;
        if (!mayFollow(current, status, next, why)) {
            *why = (current == path ? "is " : "leads to " + current + ", which is ") + *why;
            return false;
        }
        current = next;
    }
    *why = reasonOf(ELOOP);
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
    std::string why;
    if (!followLinks(path, target, &why)) {
        *error = path + ": " + why;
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

    TemporaryFile temporary;
    int fd = temporary.create(target + kTemporarySuffix);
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
    if (ok && std::rename(temporary.name().c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        *error = path + ": cannot be written (" + reasonOf(failure) + ")";
        return false;  // the temporary file goes with `temporary`
    }
    temporary.renamed();
    // The rename itself reaches the disk with the directory.
    int folder = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

// ---- replacements written over a long time

bool FileReplacement::begin(const std::string& path, std::string* error) {
    abandon();
    struct stat existing;
    bool exists = false;
    if (!resolve(path, &target_, error) || !checkTarget(path, target_, &existing, &exists, error))
        return false;
    fd_ = temporary_.create(target_ + kTemporarySuffix);
    if (fd_ < 0) {
        *error = path + ": cannot make a temporary file beside it (" + reasonOf(errno) + ")";
        return false;
    }
    path_ = path;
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
    if (ok && std::rename(temporary_.name().c_str(), target_.c_str()) != 0) ok = false, failure = errno;
    if (!ok) {
        temporary_.remove();
        *error = path_ + ": cannot be written (" + reasonOf(failure) + ")";
        return false;
    }
    temporary_.renamed();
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
    temporary_.remove();
}
