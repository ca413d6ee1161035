// The record's folder on POSIX systems: every call relative to the folder's own descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "record/record_store.h"

namespace fu {
namespace {

constexpr std::chrono::milliseconds LockPollInterval{10};

// The system's reason, captured by the caller right after the call that failed.
std::string Reason(int error) {
    return std::strerror(error);
}

// What a name that is not a regular file of ours holds, for a refusal.
std::string WhatItIs(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return "is a link";
    if (S_ISDIR(status.st_mode)) return "is a folder";
    if (S_ISFIFO(status.st_mode)) return "is a FIFO";
    if (S_ISSOCK(status.st_mode)) return "is a socket";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "is a device";
    if (!S_ISREG(status.st_mode)) return "is not a regular file";
    if (status.st_uid != geteuid()) return "belongs to another account";
    return {};
}

bool WriteAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The folder's parent, made first when asked to; the folder itself is looked at through it.
int OpenParent(const std::filesystem::path& parent, bool create, std::string& problem,
               bool& missing) {
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            problem = "cannot create " + parent.string() + ": " + error.message();
            return -1;
        }
    }
    const int descriptor = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT && !create) {
            missing = true;
        } else {
            problem = "cannot open " + parent.string() + ": " + Reason(error);
        }
    }
    return descriptor;
}

// The folder `name` in `parent`, made private (0700) when asked to and missing, in `created`;
// false, with the reason, unless a folder is there.
bool FindFolder(int parent, const std::string& name, const std::filesystem::path& shown,
                bool create, bool& created, std::string& problem, bool& missing) {
    if (create) {
        if (mkdirat(parent, name.c_str(), 0700) == 0) {
            created = true;
        } else if (const int error = errno; error != EEXIST) {
            problem = "cannot create " + shown.string() + ": " + Reason(error);
            return false;
        }
    }
    struct stat status {};
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT && !create) {
            missing = true;
        } else {
            problem = "cannot open " + shown.string() + ": " + Reason(error);
        }
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        problem =
            S_ISLNK(status.st_mode)
                ? shown.string() + " is a link; the record is kept only in a folder of " +
                      "its own, and the link was left as it is"
                : "cannot create " + shown.string() +
                      ": something that is not a folder is in its place, and was left as it is";
        return false;
    }
    return true;
}

// The folder found above, opened without following a link and checked on what was opened (the
// name may have changed since the look); -1, with the reason, unless it is this account's.
int OpenOwnFolder(int parent, const std::string& name, const std::filesystem::path& shown,
                  bool created, std::string& problem) {
    const int descriptor =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        problem = "cannot open " + shown.string() + ": " + Reason(errno);
        return -1;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        close(descriptor);
        problem = shown.string() + " belongs to another account; the record is kept only in a " +
                  "folder of its own";
        return -1;
    }
    // Only a folder made here is given its mode; an existing one is the owner's business.
    if (created && fchmod(descriptor, 0700) != 0) {
        const int error = errno;
        close(descriptor);
        problem = "cannot make " + shown.string() + " private: " + Reason(error);
        return -1;
    }
    return descriptor;
}

}  // namespace

RecordFolder::RecordFolder(const std::filesystem::path& folder, bool create) : folder_(folder) {
    const std::filesystem::path parent = folder.parent_path().empty() ? "." : folder.parent_path();
    const std::string name = folder.filename().string();
    const int parentDescriptor = OpenParent(parent, create, problem_, missing_);
    if (parentDescriptor < 0) return;
    bool created = false;
    int descriptor = -1;
    if (FindFolder(parentDescriptor, name, folder_, create, created, problem_, missing_)) {
        descriptor = OpenOwnFolder(parentDescriptor, name, folder_, created, problem_);
    }
    close(parentDescriptor);
    if (descriptor >= 0) handle_ = descriptor;
}

RecordFolder::~RecordFolder() {
    if (lock_ != NoHandle) close(static_cast<int>(lock_));  // drops the lock
    if (handle_ != NoHandle) close(static_cast<int>(handle_));
}

bool RecordFolder::Lock(const std::string& name, std::chrono::milliseconds wait) {
    const int folder = static_cast<int>(handle_);
    const int descriptor =
        openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        struct stat status {};
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !WhatItIs(status).empty()) {
            problem_ = Shown(name) + " " + WhatItIs(status) + "; it was left as it is";
        } else {
            problem_ = "cannot open " + Shown(name) + ": " + Reason(error);
        }
        return false;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !WhatItIs(status).empty()) {
        problem_ = Shown(name) + " " + WhatItIs(status) + "; it was left as it is";
        close(descriptor);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            problem_ = "cannot lock " + Shown(name) + ": " + Reason(error);
            close(descriptor);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            problem_ = "another writer held " + Shown(name) + " for " +
                       std::to_string(wait.count()) + " ms; this run was not written";
            close(descriptor);
            return false;
        }
        std::this_thread::sleep_for(LockPollInterval);
    }
    lock_ = descriptor;
    return true;
}

RecordEntry RecordFolder::Inspect(const std::string& name) {
    struct stat status {};
    if (fstatat(static_cast<int>(handle_), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT) return RecordEntry::Missing;
        problem_ = "cannot look at " + Shown(name) + ": " + Reason(error);
        return RecordEntry::Other;
    }
    if (const std::string what = WhatItIs(status); !what.empty()) {
        problem_ = Shown(name) + " " + what + "; it was left as it is";
        return RecordEntry::Other;
    }
    return RecordEntry::OwnFile;
}

RecordFileRead RecordFolder::Read(const std::string& name, std::uintmax_t limit,
                                  std::string& content) {
    content.clear();
    switch (Inspect(name)) {
        case RecordEntry::Missing:
            return RecordFileRead::Missing;
        case RecordEntry::Other:
            return RecordFileRead::Failed;
        case RecordEntry::OwnFile:
            break;
    }
    // O_NONBLOCK: should a FIFO take the file's place after the look, opening it does not wait.
    const int descriptor = openat(static_cast<int>(handle_), name.c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT) return RecordFileRead::Missing;
        problem_ = "cannot read " + Shown(name) + ": " + Reason(error);
        return RecordFileRead::Failed;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !WhatItIs(status).empty()) {
        problem_ = Shown(name) + " " + WhatItIs(status) + "; it was left as it is";
        close(descriptor);
        return RecordFileRead::Failed;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        close(descriptor);
        return RecordFileRead::TooLarge;
    }
    content.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            problem_ = "cannot read " + Shown(name) + ": " + Reason(error);
            close(descriptor);
            return RecordFileRead::Failed;
        }
        if (got == 0) break;
        if (filled + static_cast<std::size_t>(got) > limit) {
            close(descriptor);
            return RecordFileRead::TooLarge;
        }
        if (filled + static_cast<std::size_t>(got) > content.size()) {
            content.resize(filled + static_cast<std::size_t>(got));
        }
        std::memcpy(content.data() + filled, chunk, static_cast<std::size_t>(got));
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    close(descriptor);
    return RecordFileRead::Read;
}

bool RecordFolder::CreateNew(const std::string& name, std::string_view content, bool& existed) {
    existed = false;
    const int descriptor = openat(static_cast<int>(handle_), name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        existed = error == EEXIST;
        problem_ = "cannot create " + Shown(name) + ": " + Reason(error);
        return false;
    }
    if (!WriteAll(descriptor, content) || fsync(descriptor) != 0) {
        const int error = errno;
        close(descriptor);
        unlinkat(static_cast<int>(handle_), name.c_str(), 0);
        problem_ = "cannot write " + Shown(name) + ": " + Reason(error);
        return false;
    }
    if (close(descriptor) != 0) {
        const int error = errno;
        unlinkat(static_cast<int>(handle_), name.c_str(), 0);
        problem_ = "cannot write " + Shown(name) + ": " + Reason(error);
        return false;
    }
    return true;
}

bool RecordFolder::Replace(const std::string& name, std::string_view content) {
    // The process id keeps writers apart; the lock keeps a process's own writes in turn.
    const std::string temporary = name + ".new-" + std::to_string(getpid());
    bool existed = false;
    if (!CreateNew(temporary, content, existed)) {
        if (existed && Inspect(temporary) == RecordEntry::OwnFile) {
            problem_ = Shown(temporary) + " exists; it was left as it is";
        }
        return false;
    }
    if (!MoveOver(temporary, name)) {
        unlinkat(static_cast<int>(handle_), temporary.c_str(), 0);
        return false;
    }
    return true;
}

bool RecordFolder::MoveOver(const std::string& from, const std::string& to) {
    const int folder = static_cast<int>(handle_);
    if (renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
        const int error = errno;
        problem_ = "cannot replace " + Shown(to) + ": " + Reason(error);
        return false;
    }
    // The rename lasts only once the folder itself is on disk.
    if (fsync(folder) != 0) {
        const int error = errno;
        problem_ = "cannot flush " + folder_.string() + ": " + Reason(error);
        return false;
    }
    return true;
}

bool RecordFolder::Remove(const std::string& name) {
    if (Inspect(name) != RecordEntry::OwnFile) return false;
    if (unlinkat(static_cast<int>(handle_), name.c_str(), 0) != 0) {
        const int error = errno;
        problem_ = "cannot remove " + Shown(name) + ": " + Reason(error);
        return false;
    }
    return true;
}

std::vector<std::string> RecordFolder::Names() {
    std::vector<std::string> names;
    // fdopendir owns the descriptor it is given; it gets its own copy.
    const int descriptor = dup(static_cast<int>(handle_));
    if (descriptor < 0) return names;
    DIR* listing = fdopendir(descriptor);
    if (listing == nullptr) {
        close(descriptor);
        return names;
    }
    rewinddir(listing);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

}  // namespace fu
