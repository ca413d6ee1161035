// The record file: its bounds, its refusals of what is not its own, writers in turn, and what
// becomes of damaged lines and of a record that cannot be read.
#include "record/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/scratch_folder.h"

namespace fu {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as given, so CR, NUL and a missing last LF reach the file
// unchanged. Earlier content is replaced, and the temporary stream closes at the end of the
// statement, so the file is complete on return.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A missing file and an empty one both come back as an empty string; a test that must tell them
// apart also looks at the folder with Names.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The start serves as a plain label here ("run 7", "earlier"), by which the tests recognise a run
// after it has been read back. The other fields keep their defaults.
RunRecord RunStarted(const std::string& start) {
    RunRecord run;
    run.start = start;
    return run;
}

std::vector<std::string> Starts(const std::vector<RunRecord>& runs) {
    std::vector<std::string> starts;
    starts.reserve(runs.size());
    for (const RunRecord& run : runs) starts.push_back(run.start);
    return starts;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, so the comparisons with literal lists need
    // this sort.
    std::sort(names.begin(), names.end());
    return names;
}

// Maps each set-aside file's name to its content. The names carry a UTC-style stamp such as
// 20200101T000000Z, so the map's order by name is also the order by age, and begin() is the
// oldest.
std::map<std::string, std::string> SetAsideFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : Names(folder)) {
        const std::string prefix = "updates.jsonl.damaged-2";  // a year follows
        // rfind with position 0 can match at the very start alone, which makes it a starts-with
        // test. The 2 that ends the prefix leaves out "updates.jsonl.damaged" and
        // "updates.jsonl.damaged-notes".
        if (name.rfind(prefix, 0) == 0) files[name] = ReadText(folder / name);
    }
    return files;
}

// Looks at the path itself without following a link, so a link put in place of a file cannot pass
// with its target's mode.
fs::perms Mode(const fs::path& path) {
    return fs::symlink_status(path).permissions();
}

TEST(RecordFile, KeepsTheNewestFiftyRunsNewestLast) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    for (int i = 1; i <= 53; ++i) {
        const RecordWrite write = AppendRunRecord(file, RunStarted("run " + std::to_string(i)));
        ASSERT_TRUE(write.written) << write.problem;
    }
    const RecordRead read = ReadRunRecords(file);
    ASSERT_EQ(read.runs.size(), RecordedRunLimit);
    // With 53 writes and room for 50, the first three are dropped: 53 - 50 + 1 = 4.
    EXPECT_EQ(read.runs.front().start, "run 4");
    EXPECT_EQ(read.runs.back().start, "run 53");
    EXPECT_EQ(read.damagedLines, 0u);
    // The lock file stays behind after a write, while the temporary that carried the new content
    // must be gone.
    EXPECT_EQ(Names(folder.path),
              (std::vector<std::string>{"updates.jsonl", "updates.jsonl.lock"}));
}

// Both editions write LF; a record whose lines a Windows editor or a checkout turned to CRLF
// reads whole, nothing of it counted as damaged, and the next run writes it back with LF.
TEST(RecordFile, CrlfLineEndsReadTheSameAndAreWrittenBackAsLf) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("run 1")).written);
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("run 2")).written);
    std::string text = ReadText(file);
    // The loop below puts a CR before each LF, so a CR already there would be doubled and the text
    // would no longer be plain CRLF.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\r'), 0);
    // The insert moves the LF from at to at + 1, so the search goes on from at + 2. Starting at at
    // + 1 would find the same LF again and never end.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, "\r");
    }
    WriteText(file, text);

    const RecordRead read = ReadRunRecords(file);
    EXPECT_EQ(Starts(read.runs), (std::vector<std::string>{"run 1", "run 2"}));
    EXPECT_EQ(read.damagedLines, 0u);
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("run 3")).written);
    const std::string written = ReadText(file);
    // One append is enough to clear the CRs of the two older lines as well, since it writes the
    // whole record anew and not just the added line.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 0) << written;
    EXPECT_EQ(Starts(ReadRunRecords(file).runs),
              (std::vector<std::string>{"run 1", "run 2", "run 3"}));
    EXPECT_TRUE(SetAsideFiles(folder.path).empty());
}

// Runs that reached the receiver and attempts that never did are counted apart: each kind keeps
// its newest, the lines stay in the order they were written, and attempts never push out a run.
TEST(RecordFile, AttemptsAreKeptApartFromRunsAndNeverPushOneOut) {
    struct Row {
        const char* name;
        std::function<bool(int)> isAttempt;  // of the 1-based write
        int writes;
        // A zero means that no write of that kind is expected, as for the runs in OnlyAttempts.
        std::vector<int> firstKept;  // the first kept run's write, then the first kept attempt's
    };
    // The limits are 50 runs and 10 attempts. Interleaved: the attempts are writes 5, 10 to 75, of
    // which the newest ten begin at 30; the ten oldest of the 60 runs are 1-4, 6-9, 11 and 12, so
    // 13 is the first kept. RunsAfterAttempts: attempts 1-15 keep 6-15, and runs 16-75 keep 26-75.
    const std::vector<Row> rows = {
        // 60 runs and 15 attempts, every fifth write an attempt: writes 1..75.
        {"Interleaved", [](int i) { return i % 5 == 0; }, 75, {13, 30}},
        {"AttemptsAfterAFullRecord", [](int i) { return i > 50; }, 65, {1, 56}},
        {"RunsAfterAttempts", [](int i) { return i <= 15; }, 75, {26, 6}},
        {"OnlyAttempts", [](int) { return true; }, 12, {0, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const fs::path file = folder.path / "updates.jsonl";
        for (int i = 1; i <= row.writes; ++i) {
            RunRecord run = RunStarted(std::to_string(1000 + i));
            // The outcome is the one field that sets an attempt apart from a run here; both
            // outcomes are failures, so failing alone does not make an attempt.
            run.outcome = row.isAttempt(i) ? "BootloaderNotFound" : "ProgrammingFailed";
            ASSERT_TRUE(AppendRunRecord(file, run).written);
        }
        std::vector<std::string> expected;
        // Walks the writes in their original order, so the expected list also checks that runs and
        // attempts stay interleaved as written and are not grouped by kind.
        for (int i = 1; i <= row.writes; ++i) {
            const int first = row.firstKept[row.isAttempt(i) ? 1 : 0];
            if (first != 0 && i >= first) expected.push_back(std::to_string(1000 + i));
        }
        EXPECT_EQ(Starts(ReadRunRecords(file).runs), expected);
    }
}

TEST(RecordFile, ATemporaryLeftByAWriterThatDiedIsRemoved) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("earlier")).written);
    // One leftover bears another process's ID, the other this process's own, which is the very
    // name the next append uses for its temporary. The append has to clear the first and must not
    // stumble over the second.
    for (const std::string& pid : {std::string("1"), std::to_string(getpid())}) {
        WriteText(folder.path / ("updates.jsonl.new-" + pid), "half a rec");
    }
    const RecordWrite write = AppendRunRecord(file, RunStarted("next"));
    EXPECT_TRUE(write.written) << write.problem;
    EXPECT_EQ(Names(folder.path),
              (std::vector<std::string>{"updates.jsonl", "updates.jsonl.lock"}));
    EXPECT_EQ(Starts(ReadRunRecords(file).runs), (std::vector<std::string>{"earlier", "next"}));
}

TEST(RecordFile, TheFolderIsMadePrivateOnlyWhenThisProgramMakesIt) {
    struct Row {
        const char* name;
        // No value means that the folder does not exist before the append.
        std::optional<fs::perms> existing;
        fs::perms expected;
    };
    // A folder the append creates gets 0700. One that was there keeps its mode, even 01777, which
    // is open to all with the sticky bit.
    const std::vector<Row> rows = {
        {"MadeHere", std::nullopt, fs::perms::owner_all},
        {"ExistingOpenToAll", fs::perms(0755), fs::perms(0755)},
        {"ExistingShared", fs::perms(01777), fs::perms(01777)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder scratch;
        // Two levels are missing in the MadeHere row, so the append has to create the parent as
        // well.
        const fs::path folder = scratch.path / "state" / "firmware-updater";
        if (row.existing) {
            fs::create_directories(folder);
            // The mode is set in a second step because the umask can take bits away from a folder
            // as it is created.
            fs::permissions(folder, *row.existing);
        }
        const RecordWrite write = AppendRunRecord(folder / "updates.jsonl", RunStarted("one"));
        EXPECT_TRUE(write.written) << write.problem;
        EXPECT_EQ(Mode(folder), row.expected);
        // The record itself is private to its owner in each row, whatever the folder allows.
        EXPECT_EQ(Mode(folder / "updates.jsonl"), fs::perms(0600));
    }
}

// Each row plants one thing at a name the writer uses. The append must then fail, name the planted
// path, leave the thing in place, and change nothing in the outside folder that the links lead to.
TEST(RecordFile, RefusesALinkOrAStrangerAtItsNamesAndTouchesNothing) {
    // Any ID other than root's will do: chown takes the bare number, and no such account has to
    // exist.
    constexpr uid_t OtherAccount = 4242;
    struct Places {
        fs::path outside;  // a folder of someone else's, with a file the record must not reach
        fs::path victim;
        fs::path folder;  // the record's folder
        fs::path file;
    };
    struct Row {
        const char* name;
        // Runs after both folders and the victim have been made, so a row may remove the record's
        // folder and put something else in its place.
        std::function<fs::path(const Places&)> plant;  // returns the thing that is refused
        bool needsRoot = false;
    };
    // Builds a plant function for a link at the given name in the record's folder. The inner
    // lambda holds the name by value, since it runs long after this call has returned.
    const auto link = [](const char* name) {
        return [name](const Places& p) {
            fs::create_symlink(p.victim, p.folder / name);
            return p.folder / name;
        };
    };
    const std::vector<Row> rows = {
        {"LinkAtTheRecord", link("updates.jsonl")},
        {"LinkAtTheTemporary",
         [](const Places& p) {
             // The temporary's name ends in the writer's process ID. The append runs in this same
             // process, so its name is known beforehand.
             fs::path temporary = p.folder / ("updates.jsonl.new-" + std::to_string(getpid()));
             fs::create_symlink(p.victim, temporary);
             return temporary;
         }},
        {"LinkAtTheLockFile", link("updates.jsonl.lock")},
        {"LinkAtASetAsideCopy",
         [](const Places& p) {
             // The second line is no run, so the append has damage to set aside. The link's old
             // stamp puts it among the set-aside files already in the folder.
             WriteText(p.file, RunRecordToJson(RunStarted("earlier")) + "\n{not a run\n");
             fs::create_symlink(p.victim, p.folder / "updates.jsonl.damaged-20000101T000000Z");
             return p.folder / "updates.jsonl.damaged-20000101T000000Z";
         }},
        {"LinkAtTheFolder",
         [](const Places& p) {
             // The folder has to go first, since a link cannot be created over an existing name.
             fs::remove_all(p.folder);
             fs::create_directory_symlink(p.outside, p.folder);
             return p.folder;
         }},
        {"AFileAtTheFolder",
         [](const Places& p) {
             fs::remove_all(p.folder);
             WriteText(p.folder, "a file where the folder goes\n");
             return p.folder;
         }},
        // Root running with another account's state folder, as `sudo -E` does.
        {"AnotherAccountsFolder",
         [](const Places& p) {
             EXPECT_EQ(chown(p.folder.c_str(), OtherAccount, OtherAccount), 0);
             return p.folder;
         },
         true},
        {"AnotherAccountsRecord",
         [](const Places& p) {
             // The content is a good record, so the owner is the sole ground for the refusal.
             WriteText(p.file, RunRecordToJson(RunStarted("theirs")) + "\n");
             EXPECT_EQ(chown(p.file.c_str(), OtherAccount, OtherAccount), 0);
             return p.file;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && geteuid() != 0) continue;  // only root can give a file away
        ScratchFolder scratch;
        Places p;
        p.outside = scratch.path / "shared";
        p.victim = p.outside / "secret";
        p.folder = scratch.path / "state" / "firmware-updater";
        p.file = p.folder / "updates.jsonl";
        fs::create_directories(p.outside);
        fs::create_directories(p.folder);
        WriteText(p.victim, "not the record\n");
        fs::permissions(p.victim, fs::perms(0600));
        // With the folder open to all and the victim owned by the account running the test, file
        // permissions would not stop a writer that followed a link. The unchanged victim therefore
        // shows that the writer itself held back.
        fs::permissions(p.outside, fs::perms(01777));
        const fs::path planted = row.plant(p);
        const auto type = fs::symlink_status(planted).type();
        // Reads the record only if it is a plain file; through a link this would be the victim's
        // text. An empty result skips the comparison at the end.
        const std::string before =
            fs::is_regular_file(fs::symlink_status(p.file)) ? ReadText(p.file) : std::string();

        const RecordWrite write = AppendRunRecord(p.file, RunStarted("next"));
        EXPECT_FALSE(write.written);
        EXPECT_NE(write.problem.find(planted.string()), std::string::npos) << write.problem;
        // symlink_status sees the link itself, so a link that had been replaced by a fresh record
        // would show up here as a changed type.
        EXPECT_EQ(fs::symlink_status(planted).type(), type);
        EXPECT_EQ(ReadText(p.victim), "not the record\n");
        EXPECT_EQ(Mode(p.victim), fs::perms(0600));
        EXPECT_EQ(Mode(p.outside), fs::perms(01777));
        // With the folder replaced by a link, a lock file or temporary made before the check would
        // land here, so the victim must still be the single entry.
        EXPECT_EQ(Names(p.outside), std::vector<std::string>{"secret"});
        if (!before.empty()) {
            EXPECT_EQ(ReadText(p.file), before);
        }
    }
}

TEST(RecordFile, AWriterWaitsForTheLockAndGivesUpSayingSo) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("earlier")).written);
    const std::string before = ReadText(file);

    // Opened without O_CREAT, so this relies on the append above having left the lock file. An
    // flock lock belongs to the open file, not to the process, so it also blocks a writer in this
    // process that opens the lock file for itself.
    const int held = open((folder.path / "updates.jsonl.lock").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    RecordWriteOptions shortWait;
    // Fifty milliseconds keep the refusal quick; nobody releases the lock while the append waits.
    shortWait.lockWait = std::chrono::milliseconds(50);
    const RecordWrite refused = AppendRunRecord(file, RunStarted("next"), shortWait);
    EXPECT_FALSE(refused.written);
    EXPECT_NE(refused.problem.find("another writer held " +
                                   (folder.path / "updates.jsonl.lock").string()),
              std::string::npos)
        << refused.problem;
    EXPECT_EQ(ReadText(file), before);

    close(held);  // as a writer that dies does
    // The lock file still exists at this point. What keeps a writer out is the lock held on it,
    // not its presence, so a dead writer leaves nothing to clean up.
    EXPECT_TRUE(AppendRunRecord(file, RunStarted("next"), shortWait).written);
    EXPECT_EQ(Starts(ReadRunRecords(file).runs), (std::vector<std::string>{"earlier", "next"}));
}

TEST(RecordFile, TwoWritersAtOnceLoseNoRun) {
    constexpr int Rounds = 50;
    // These lines are there before the two writers start, so a writer that worked from a stale
    // copy of the record would lose runs from its first round on.
    constexpr int Earlier = 40;
    // Appends runs labelled "a 0" to "a 49" for writer a and returns how many failed. The count
    // matters for a forked child, whose ADD_FAILURE stays in its own copy of the test's state.
    const auto writeRounds = [](const fs::path& file, const std::string& writer) {
        RecordWriteOptions options;
        options.runLimit = 1000;  // every run stays, so that every one can be counted
        int failures = 0;
        for (int i = 0; i < Rounds; ++i) {
            const RecordWrite write =
                AppendRunRecord(file, RunStarted(writer + " " + std::to_string(i)), options);
            if (!write.written) {
                ++failures;
                ADD_FAILURE() << write.problem;
            }
        }
        return failures;
    };
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> writeTwice;
    };
    const std::vector<Row> rows = {
        {"Threads",
         [&](const fs::path& file) {
             // Two threads share one process ID, so the ID in the temporary's name does not keep
             // them apart. The forked writers of the next row do have different IDs.
             std::thread a([&] { writeRounds(file, "a"); });
             std::thread b([&] { writeRounds(file, "b"); });
             a.join();
             b.join();
         }},
        {"Processes",
         [&](const fs::path& file) {
             std::vector<pid_t> children;
             for (const char* writer : {"a", "b"}) {
                 const pid_t child = fork();
                 ASSERT_GE(child, 0);
                 // The child leaves through _exit so that it neither runs the rest of the tests
                 // nor the parent's exit handlers. Its exit code is how the parent learns of a
                 // failed write.
                 if (child == 0) _exit(writeRounds(file, writer) == 0 ? 0 : 1);
                 children.push_back(child);
             }
             for (const pid_t child : children) {
                 int status = 0;
                 // A failed ASSERT leaves this lambda and not the test; the checks on the file's
                 // content still run after it.
                 ASSERT_EQ(waitpid(child, &status, 0), child);
                 EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const fs::path file = folder.path / "updates.jsonl";
        std::string earlier;
        for (int i = 0; i < Earlier; ++i) earlier += RunRecordToJson(RunStarted("earlier")) + "\n";
        WriteText(file, earlier);
        row.writeTwice(file);

        std::map<std::string, std::vector<int>> seen;
        const RecordRead read = ReadRunRecords(file);
        for (const RunRecord& run : read.runs) {
            // Splits the label at the space: "a 17" becomes writer a, round 17. The lines labelled
            // "earlier" have no space and are skipped before the position is used.
            const std::size_t space = run.start.find(' ');
            if (run.start == "earlier") continue;
            seen[run.start.substr(0, space)].push_back(std::stoi(run.start.substr(space + 1)));
        }
        // 40 + 2 * 50 = 140 runs, well above the default limit of 50, hence the raised runLimit in
        // the writers' options.
        EXPECT_EQ(read.runs.size(), static_cast<std::size_t>(Earlier + 2 * Rounds));
        std::vector<int> inOrder(Rounds);
        for (int i = 0; i < Rounds; ++i) inOrder[static_cast<std::size_t>(i)] = i;
        // How the two writers interleave is left open, but each one's rounds must appear once and
        // in order, 0 to 49. A writer with no runs at all gives an empty list here and fails the
        // comparison.
        EXPECT_EQ(seen["a"], inOrder);
        EXPECT_EQ(seen["b"], inOrder);
    }
}

// Each row writes a record with some damage, reads it, appends one run, and then checks three
// things: the good runs remain, the damaged bytes are in a new set-aside file, and the oldest such
// file made room for it.
TEST(RecordFile, DamagedLinesAreSetAsideAndTheGoodOnesKept) {
    struct Row {
        const char* name;
        std::string content;
        std::vector<std::string> kept;
        std::string setAside;  // what the new set-aside file holds
    };
    const std::string good = RunRecordToJson(RunStarted("earlier"));
    std::string missingField = good;
    // The twelve characters begin at the key's opening quote and so take the whole name with them:
    // the field is absent, not merely empty.
    missingField.erase(missingField.find("\"wallMs\""), 12);
    // Works on a copy, because the other rows still need the good line. The text stays valid JSON;
    // only the digits of a hexadecimal value are wrong.
    const std::string badHex = std::string(good).replace(good.find("0x0000"), 6, "0xZZZZ");
    std::string tenGood;
    std::vector<std::string> tenStarts;
    for (int i = 0; i < 10; ++i) {
        tenStarts.push_back("run " + std::to_string(i));
        tenGood += RunRecordToJson(RunStarted(tenStarts.back())) + "\n";
        // Falls between run 4 and run 5, so good lines on both sides of the damage have to survive
        // in their order.
        if (i == 4) tenGood += "{\"start\": \"cut sh\n";
    }
    // One byte over the limit, the smallest size that is refused.
    const std::string tooLarge(RecordFileSizeLimit + 1, '\n');
    // A line cut short at the end has no LF in the record but gets one in the set-aside file. The
    // Binary row gives its length, 4, because a string built from the bare literal would stop at
    // the leading NUL.
    const std::vector<Row> rows = {
        {"CutShortAtTheEnd",
         good + "\n{\"start\": \"cut sh",
         {"earlier"},
         "{\"start\": \"cut sh\n"},
        {"AnotherProgramsJson", "{\"hello\": 1}\n" + good + "\n", {"earlier"}, "{\"hello\": 1}\n"},
        {"AFieldMissing", missingField + "\n", {}, missingField + "\n"},
        {"BadHex", badHex + "\n", {}, badHex + "\n"},
        {"Binary", std::string("\0\x01\x02\n", 4), {}, std::string("\0\x01\x02\n", 4)},
        {"OneAmongTen", tenGood, tenStarts, "{\"start\": \"cut sh\n"},
        {"TooLargeIsSetAsideWhole", tooLarge, {}, tooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const fs::path file = folder.path / "updates.jsonl";
        // Five earlier set-aside files, an older program's one, and a file that only looks alike.
        std::map<std::string, std::string> earlier;
        // Five files fill the limit, so setting one more aside must remove one. Their stamps run
        // from 20200101 to 20200105, which makes the first the oldest.
        for (int i = 0; i < 5; ++i) {
            const std::string name =
                "updates.jsonl.damaged-2020010" + std::to_string(i + 1) + "T000000Z";
            earlier[name] = "earlier " + std::to_string(i) + "\n";
            WriteText(folder.path / name, earlier[name]);
        }
        WriteText(folder.path / "updates.jsonl.damaged", "an older program's damaged record");
        WriteText(folder.path / "updates.jsonl.damaged-notes", "not a set-aside file");
        WriteText(file, row.content);

        // Reading skips the damage and reports it, but moves nothing: the append that follows
        // still finds it to set aside.
        const RecordRead before = ReadRunRecords(file);
        EXPECT_EQ(Starts(before.runs), row.kept);
        // Damage shows in one of two ways, as counted lines or as a reason why the whole file
        // could not be read, and either is accepted here.
        EXPECT_TRUE(before.damagedLines > 0 || !before.unreadable.empty());

        const RecordWrite write = AppendRunRecord(file, RunStarted("next"));
        EXPECT_TRUE(write.written) << write.problem;
        // The write succeeds and still has something to say: problem names the new set-aside file,
        // as checked below, so a filled problem does not by itself mean failure.
        EXPECT_TRUE(write.setAside);
        std::vector<std::string> expected = row.kept;
        expected.push_back("next");
        const RecordRead after = ReadRunRecords(file);
        EXPECT_EQ(Starts(after.runs), expected);
        EXPECT_EQ(after.damagedLines, 0u);

        // The oldest earlier file made room; the other four are as they were.
        std::map<std::string, std::string> setAside = SetAsideFiles(folder.path);
        ASSERT_EQ(setAside.size(), SetAsideFileLimit);
        // Drops the 20200101 file from what is expected; the other four plus the new one make up
        // the limit of five.
        earlier.erase(earlier.begin());
        for (const auto& [name, content] : earlier) {
            EXPECT_EQ(setAside[name], content) << name;
            // Each known file is taken out once compared, so what remains must be exactly the new
            // one.
            setAside.erase(name);
        }
        ASSERT_EQ(setAside.size(), 1u);
        EXPECT_EQ(setAside.begin()->second, row.setAside);
        EXPECT_NE(write.problem.find(setAside.begin()->first), std::string::npos) << write.problem;
        EXPECT_EQ(ReadText(folder.path / "updates.jsonl.damaged"),
                  "an older program's damaged record");
        EXPECT_EQ(ReadText(folder.path / "updates.jsonl.damaged-notes"), "not a set-aside file");
    }
}

// The stamp in the name counts whole seconds, and these two appends normally fall within one. The
// second copy then needs another name, or it would overwrite the first.
TEST(RecordFile, DamageSetAsideTwiceInOneSecondKeepsBoth) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    WriteText(file, "first damage\n");
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("one")).written);
    std::ofstream(file, std::ios::app) << "second damage\n";
    ASSERT_TRUE(AppendRunRecord(file, RunStarted("two")).written);
    std::vector<std::string> contents;
    for (const auto& [name, content] : SetAsideFiles(folder.path)) contents.push_back(content);
    // The map goes by name, so this also requires the second copy's name to sort after the
    // first's.
    EXPECT_EQ(contents, (std::vector<std::string>{"first damage\n", "second damage\n"}));
    EXPECT_EQ(Starts(ReadRunRecords(file).runs), (std::vector<std::string>{"one", "two"}));
}

// Unlike damaged lines or an oversized file, which are set aside, these stop the append: the thing
// stays where it is, and both the read and the write give the reason.
TEST(RecordFile, ARecordThatCannotBeReadIsSaidSoAndKept) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* reason;
        bool skipAsRoot = false;  // root reads any mode
    };
    // The Fifo row also guards against a hang, since a plain open of a FIFO for reading waits
    // until someone opens it for writing.
    const std::vector<Row> rows = {
        {"Fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "is a FIFO"},
        {"AFolder", [](const fs::path& file) { fs::create_directory(file); }, "is a folder"},
        {"LinkToAGoodRecord",
         [](const fs::path& file) {
             // The target is a good record in the same folder, so being a link is the sole ground
             // for refusing it. The link's relative target resolves from that folder.
             WriteText(file.parent_path() / "elsewhere",
                       RunRecordToJson(RunStarted("kept")) + "\n");
             fs::create_symlink("elsewhere", file);
         },
         "is a link"},
        {"NoPermission",
         [](const fs::path& file) {
             WriteText(file, RunRecordToJson(RunStarted("kept")) + "\n");
             fs::permissions(file, fs::perms::none);
         },
         "Permission denied", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.skipAsRoot && geteuid() == 0) continue;
        ScratchFolder folder;
        const fs::path file = folder.path / "updates.jsonl";
        row.plant(file);
        const auto type = fs::symlink_status(file).type();

        const RecordRead read = ReadRunRecords(file);
        EXPECT_TRUE(read.runs.empty());
        EXPECT_NE(read.unreadable.find(file.string()), std::string::npos) << read.unreadable;
        EXPECT_NE(read.unreadable.find(row.reason), std::string::npos) << read.unreadable;

        const RecordWrite write = AppendRunRecord(file, RunStarted("next"));
        EXPECT_FALSE(write.written);
        EXPECT_NE(write.problem.find(row.reason), std::string::npos) << write.problem;
        // The thing must not have been replaced by a new record, which would show as a regular
        // file where a link, FIFO or folder was.
        EXPECT_EQ(fs::symlink_status(file).type(), type);
    }
}

TEST(RecordFile, AWriteThatFailsPartWayLeavesTheEarlierRecordWhole) {
    ScratchFolder folder;
    const fs::path file = folder.path / "updates.jsonl";
    // Twenty lines make the limit below worth about ten, while the next write needs twenty-one, so
    // it is certain to run out part way.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AppendRunRecord(file, RunStarted("earlier")).written);
    const std::string before = ReadText(file);

    // A child whose files may not grow past half the record, as on a full disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with EFBIG, whose text "File too large" is looked for below.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t half = before.size() / 2;
        // Both the soft and the hard limit are lowered, and an ordinary account cannot raise the
        // hard one again. That is why a child does this and not the test process.
        const rlimit limit{half, half};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        const RecordWrite write = AppendRunRecord(file, RunStarted("next"));
        if (write.written) _exit(1);
        // Puts the reason into the test's output; stderr is unbuffered, so _exit loses nothing of
        // it.
        std::fprintf(stderr, "%s\n", write.problem.c_str());
        _exit(write.problem.find("File too large") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Code 3, which the message leaves out, means that the limit could not be set and no write was
    // tried.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written; 2: the reason was not the system's";
    EXPECT_EQ(ReadText(file), before);
    // The half-written temporary must have been removed by the failing write itself, as no later
    // append comes to clear it.
    EXPECT_EQ(Names(folder.path),
              (std::vector<std::string>{"updates.jsonl", "updates.jsonl.lock"}));
}

TEST(RecordFile, DefaultPlaceFollowsXdgStateHome) {
    struct Row {
        const char* name;
        // No value stands for a variable that is not set, which differs from one set to an empty
        // string.
        std::optional<std::string> stateHome, home;
        std::optional<std::string> expected;
    };
    // An empty or relative XDG_STATE_HOME counts as not set and falls back to .local/state under
    // HOME. With neither variable there is no place at all, and the result is empty.
    const std::vector<Row> rows = {
        {"StateHome", "/s", "/h", "/s/firmware-updater/updates.jsonl"},
        {"HomeOnly", std::nullopt, "/h", "/h/.local/state/firmware-updater/updates.jsonl"},
        {"EmptyStateHome", "", "/h", "/h/.local/state/firmware-updater/updates.jsonl"},
        {"RelativeStateHomeIgnored", "rel", "/h", "/h/.local/state/firmware-updater/updates.jsonl"},
        {"Nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lookup is passed in, so the rows do not depend on the environment the tests run in
        // and leave it untouched.
        const auto file = DefaultRecordFile([&](const char* name) {
            return std::string(name) == "XDG_STATE_HOME" ? row.stateHome
                   : std::string(name) == "HOME"         ? row.home
                                                         : std::nullopt;
        });
        EXPECT_EQ(file ? std::optional<std::string>(file->string()) : std::nullopt, row.expected);
    }
}

}  // namespace
}  // namespace fu
