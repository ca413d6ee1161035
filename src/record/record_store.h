// @brief RecordFolder: the record's folder, opened once and used by name, one backend per platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fu {

/// What a name in the record's folder holds.
enum class RecordEntry {
    Missing,
    OwnFile,  // a regular file of this account
    Other,    // a link, a folder, a FIFO, another account's file: never touched
};

/// How reading a file of the folder went.
enum class RecordFileRead { Missing, Read, TooLarge, Failed };

/// The record's folder. Every operation works on names inside the folder opened at construction
/// (on POSIX through its descriptor), so the folder cannot be swapped for a link between a check
/// and a use. An operation that fails returns false (or Failed/Other) and leaves its reason, with
/// the system's own words, in Problem(). Not shared between threads.
class RecordFolder {
  public:
    /// Opens `folder`; when `create`, makes it first if missing, private to this account (0700).
    /// A link, a non-folder, or a folder of another account is refused and left as it is.
    RecordFolder(const std::filesystem::path& folder, bool create);
    ~RecordFolder();
    RecordFolder(const RecordFolder&) = delete;
    RecordFolder& operator=(const RecordFolder&) = delete;

    bool IsOpen() const { return handle_ != NoHandle; }
    /// The folder did not exist and was not to be created.
    bool IsMissing() const { return missing_; }
    const std::string& Problem() const { return problem_; }

    /// Takes the exclusive lock on the lock file `name`, held until this object goes. Waits up to
    /// `wait` for another writer, in short sleeps; the system drops the lock if the process dies.
    bool Lock(const std::string& name, std::chrono::milliseconds wait);
    /// What `name` holds; for Other, Problem() says what it is.
    RecordEntry Inspect(const std::string& name);
    /// Reads the regular file `name` whole unless larger than `limit` bytes. Never blocks on a
    /// FIFO.
    RecordFileRead Read(const std::string& name, std::uintmax_t limit, std::string& content);
    /// Replaces `name` with `content` through a fresh file of a name no other writer uses, flushed
    /// to disk and renamed over it; the earlier file stays whole until the rename.
    bool Replace(const std::string& name, std::string_view content);
    /// Creates `name` exclusively and writes `content` to disk. `existed` says a name was taken.
    bool CreateNew(const std::string& name, std::string_view content, bool& existed);
    /// Renames the regular file `from` over `to`, a file this program has just created.
    bool MoveOver(const std::string& from, const std::string& to);
    /// Removes the regular file `name`.
    bool Remove(const std::string& name);
    /// The names in the folder.
    std::vector<std::string> Names();

    /// The path shown in messages for `name`.
    std::string Shown(const std::string& name) const { return (folder_ / name).string(); }

  private:
    static constexpr std::intptr_t NoHandle = -1;
    std::filesystem::path folder_;
    std::string problem_;
    bool missing_ = false;
    std::intptr_t handle_ = NoHandle;  // a descriptor (POSIX) or a HANDLE (Windows)
    std::intptr_t lock_ = NoHandle;
};

}  // namespace fu
