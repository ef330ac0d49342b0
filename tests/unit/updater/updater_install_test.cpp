/*
 * Runs the installation of an update on real temporary folders, from the archive to the restart.
 * Archives are built in memory from bundle_entries(), and snapshot() turns a folder into a map, so
 * the tests can compare whole bundles before and after. BundleInstallTest starts each test with
 * 0.3.6 installed and also watches what appears beside it: the lock file, the staged bundle, the
 * previous bundle and temporary folders. The remaining tests cover the trial start of a program,
 * the cleaning of archive entry names, and the program and arguments used for a restart.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include <signal.h>
#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "archive_bytes.hpp"
#include "base/file_io.hpp"
#include "base/placeholders.hpp"
#include "fake_shell.hpp"
#include "tar_builder.hpp"
#include "temp_folder.hpp"
#include "updater/archive_unpack.hpp"
#include "updater/bundle_check.hpp"
#include "updater/bundle_machine.hpp"
#include "updater/bundle_marker.hpp"
#include "updater/bundle_swap.hpp"
#include "updater/install_lock.hpp"
#include "updater/previous_bundle.hpp"
#include "updater/restart.hpp"
#include "updater/start_probe.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;

constexpr std::string_view IDENTIFIER = "chat.velmo.client";

// The JSON is joined without escaping, so neither argument may contain a quote or a backslash.
std::string marker(std::string_view version, std::string_view identifier = IDENTIFIER) {
    return R"({"identifier": ")" + std::string(identifier) + R"(", "version": ")" + std::string(version) + R"("})";
}

// A bundle as the release build lays it out, with enough files that a swap takes a while.
std::vector<TarEntry> bundle_entries(const std::string& top, const std::string& version) {
    // The program has to stay at index 1: the tests of broken archives change its mode or content
    // through that index.
    std::vector<TarEntry> entries{
        testing::folder_entry(top),
        testing::file_entry(top + "/velmo", "#!/bin/sh\necho " + version + "\n", 0755),
        testing::file_entry(top + "/" + std::string(BUNDLE_MARKER_FILE), marker(version)),
        testing::folder_entry(top + "/webext"),
        testing::file_entry(top + "/webext/libvelmo_webext.so", "extension " + version),
        testing::symlink_entry(top + "/icon.png", "icons/128x128.png"),
        testing::folder_entry(top + "/icons"),
        testing::file_entry(top + "/icons/128x128.png", "picture " + version),
    };
    // Each file ends with the version, so a mix of two bundles differs from both snapshots. The
    // lengths run from 2000 to 2039 letters plus the version, which keeps part-0 and part-26 apart
    // although both repeat "a". No entry is given for the data folder itself, so unpacking has to
    // create it.
    for (int i = 0; i < 40; ++i) {
        entries.push_back(testing::file_entry(top + "/data/part-" + std::to_string(i),
                                              std::string(2000 + i, static_cast<char>('a' + i % 26)) + version));
    }
    return entries;
}

// The running program's header with another processor written into it.
ElfMachine other_machine() {
    auto machine = running_machine().value();
    // The result differs from the running machine on any processor: x86-64 on aarch64, and aarch64
    // on everything else.
    machine.machine = machine.machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    return machine;
}

std::string other_machine_elf() {
    std::string header(64, '\0');
    std::ifstream("/proc/self/exe", std::ios::binary).read(header.data(), 64);
    const auto machine = other_machine().machine;
    // The ELF header keeps its 16-bit machine number at offset 18, written here with the low byte
    // first. For EM_AARCH64, which is 183, the two bytes are 0xb7 and 0x00. The rest of the header
    // stays that of the running program, so the processor is the only difference.
    header[18] = static_cast<char>(machine & 0xff);
    header[19] = static_cast<char>(machine >> 8);
    return header;
}

std::vector<std::uint8_t> bundle_archive(const std::string& version, const std::string& top = "velmo-bundle") {
    return testing::make_tar_gz(bundle_entries(top, version));
}

// On success the result is the path of the bundle's own folder inside the given one, which callers
// snapshot or move directly.
Result<fs::path> unpack(const std::vector<std::uint8_t>& archive, const fs::path& folder) {
    auto reader = testing::archive_file(archive).open_for_reading();
    if (!reader) return fail(reader.error());
    return unpack_archive(reader.value().get(), folder);
}

// Every entry under the folder: kind, permissions and content or link target.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& folder) {
    Snapshot tree;
    // A missing folder gives an empty map instead of an exception, so tests can also compare the
    // state in which no bundle exists. The status is read without following links, so a link to a
    // folder gives an empty map too.
    if (!fs::is_directory(fs::symlink_status(folder))) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        auto status = entry.symlink_status();
        auto name = fs::relative(entry.path(), folder).string();
        // The mode is written in decimal, so 0755 appears as 493. It is part of the value, so a
        // lost execute bit makes two snapshots differ.
        auto mode = std::to_string(static_cast<unsigned>(status.permissions()));
        if (fs::is_symlink(status)) {
            tree[name] = "link " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "folder " + mode;
        } else {
            tree[name] = "file " + mode + " " + testing::read_text(entry.path()).value_or("?");
        }
    }
    return tree;
}

class BundleInstallTest : public ::testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    BundleInstallTest() {
        // The old bundle is what the release archive of 0.3.6 unpacks to.
        fs::create_directories(scratch);
        auto unpacked = unpack(bundle_archive("0.3.6", "Velmo"), scratch);
        EXPECT_TRUE(unpacked) << unpacked.error();
        fs::create_directories(apps);
        // The installed folder is called "Velmo" while the new archive's top folder is
        // "velmo-bundle", so the tests also show that the install place keeps its own name.
        fs::rename(scratch / "Velmo", place);
        fs::remove_all(scratch);
        testing::write_text(apps / "notes.txt", "the user's own file");
        old_bundle = snapshot(place);
        // The expected tree comes from unpacking the archive instead of from the entry list, so it
        // has the modes and the implied folders that a real installation produces.
        new_bundle = snapshot_of_archive(bundle_archive("0.3.7"));
    }

    // Scratch is removed again at the end, so each call unpacks into an empty folder and trees of
    // different versions cannot mix.
    Snapshot snapshot_of_archive(const std::vector<std::uint8_t>& archive) {
        fs::create_directories(scratch);
        auto unpacked = unpack(archive, scratch);
        EXPECT_TRUE(unpacked) << unpacked.error();
        auto tree = snapshot(unpacked.value());
        fs::remove_all(scratch);
        return tree;
    }

    // The version is the one the update announced. It is passed apart from the archive, so a test
    // can let the two disagree, as the archive of 0.3.5 does.
    Result<void> install(const std::vector<std::uint8_t>& archive, std::string_view version = "0.3.7") {
        return install_bundle({place, IDENTIFIER, version}, testing::archive_file(archive));
    }

    // What the bundle's folder holds besides the bundle: nothing left behind.
    std::vector<std::string> apps_entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(apps)) names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order. Sorting is by byte value, which puts the dot
        // names first, then "Velmo", then "notes.txt"; expected lists must be written in that
        // order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first because the paths below are built from it, and destroyed last for the same
    // reason.
    testing::TempFolder temp;
    fs::path apps = temp.path() / "apps";
    fs::path place = apps / "Velmo";
    fs::path scratch = temp.path() / "scratch";
    Snapshot old_bundle;
    Snapshot new_bundle;
};

TEST_F(BundleInstallTest, TheNewBundleReplacesTheOldOneAndNothingIsLeftBehind) {
    struct stat before {};
    ASSERT_EQ(::stat(place.c_str(), &before), 0);
    // If the two versions unpacked to equal trees, the comparisons below would hold without any
    // replacement.
    ASSERT_NE(old_bundle, new_bundle);
    ::sleep(1);

    auto installed = install(bundle_archive("0.3.7"));
    ASSERT_TRUE(installed) << installed.error();

    EXPECT_EQ(snapshot(place), new_bundle);
    EXPECT_EQ(bundle_version(place, IDENTIFIER), "0.3.7");
    // The old bundle waits beside it until the new program has reached its set-up.
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.previous", "Velmo", "notes.txt"}));
    EXPECT_EQ(snapshot(previous_bundle_path(place)), old_bundle);
    // Only the previous bundle goes; the lock file stays, so it appears in every list expected
    // after an installation.
    forget_previous_bundle(place);
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", "Velmo", "notes.txt"}));
    struct stat after {};
    ASSERT_EQ(::stat(place.c_str(), &after), 0);
    // st_mtime counts whole seconds. Without the pause of one second before the installation, both
    // times could be equal and the strict comparison would fail.
    EXPECT_GT(after.st_mtime, before.st_mtime);
}

TEST_F(BundleInstallTest, ALinkToTheBundleStaysALinkToTheNewBundle) {
    auto link = temp.path() / "velmo-link";
    fs::create_directory_symlink(place, link);
    // The installation is given the link and has to replace the folder behind it. Swapping the
    // link itself would leave the old bundle at the real place and no link here.
    auto installed = install_bundle({link, IDENTIFIER, "0.3.7"}, testing::archive_file(bundle_archive("0.3.7")));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(snapshot(place), new_bundle);
}

// Nothing is ever written over a folder that is not this application's bundle.
TEST_F(BundleInstallTest, OnlyABundleOfThisApplicationIsReplaced) {
    struct Case {
        std::string_view name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no marker", [&] { fs::remove(place / BUNDLE_MARKER_FILE); }},
        {"another application's marker",
         [&] { testing::write_text(place / BUNDLE_MARKER_FILE, marker("0.3.6", "org.example.other")); }},
        {"marker is not JSON", [&] { testing::write_text(place / BUNDLE_MARKER_FILE, "velmo 0.3.6"); }},
        {"no install place", [&] { fs::remove_all(place); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Taken after the damage is done, since it is the damaged state that must survive the
        // refusal. For the case without an install place the map is empty, so the refused
        // installation must not create the folder either.
        auto before = snapshot(place);
        auto installed = install(bundle_archive("0.3.7"));
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), NOT_AN_INSTALLED_BUNDLE);
        EXPECT_EQ(snapshot(place), before);
        // Each case spoils the bundle in its own way, so the old one is rebuilt from its archive
        // before the next case.
        fs::remove_all(place);
        fs::create_directories(scratch);
        ASSERT_TRUE(unpack(bundle_archive("0.3.6", "Velmo"), scratch));
        fs::rename(scratch / "Velmo", place);
        fs::remove_all(scratch);
    }
}

// Each hostile or broken archive is refused: the bundle stays byte for byte as it was,
// nothing is written outside it and no temporary folder is left.
TEST_F(BundleInstallTest, HostileAndBrokenArchivesAreRefusedWithoutATrace) {
    using testing::file_entry;
    using testing::folder_entry;
    using testing::hardlink_entry;
    using testing::symlink_entry;
    // Lies within the temporary folder, so a file that escaped would be found by the check below
    // and removed with the folder.
    const std::string outside = (temp.path() / "outside").string();
    // Adds the extra entries after a complete, valid bundle, so nothing but the extra entries can
    // be the reason for the refusal.
    auto with = [](std::vector<TarEntry> extra) {
        auto entries = bundle_entries("velmo-bundle", "0.3.7");
        entries.insert(entries.end(), extra.begin(), extra.end());
        return testing::make_tar_gz(entries);
    };
    auto good = bundle_archive("0.3.7");
    // Half of a good archive still begins as proper gzip data, so the failure shows up only while
    // reading. Its text comes from the archive reader, which is why the case below leaves the
    // wanted text empty.
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    auto not_executable = bundle_entries("velmo-bundle", "0.3.7");
    not_executable[1].mode = 0644;
    auto with_program = [](std::string program) {
        auto entries = bundle_entries("velmo-bundle", "0.3.7");
        entries[1].content = std::move(program);
        return testing::make_tar_gz(entries);
    };
    const std::string missing_library =
        "velmo: error while loading shared libraries: libicuuc.so.99: cannot open shared object file";
    // Behaves like a program whose shared library is missing: a message on the error output and
    // exit status 127. The message stands in single quotes in the script, so it must not contain
    // one itself.
    const std::string failing_program = "#!/bin/sh\necho '" + missing_library + "' >&2\nexit 127\n";

    struct Case {
        std::string_view name;
        std::vector<std::uint8_t> archive;
        std::string want;  // empty: the archive reader's own text
    };
    // Where a link is followed by a file written through it, the expected error names the link, so
    // the refusal must come before the file is reached. A link inside the bundle is allowed, as
    // icon.png shows, but writing through one is not. A hard link needs a target that was already
    // unpacked. The 1024 zero bytes are a tar end mark, so only the missing compression is wrong
    // there.
    const Case cases[] = {
        {"entry climbing out with ../", with({file_entry("velmo-bundle/../../outside", "x")}),
         fill_placeholders(UNSAFE_ENTRY, {"velmo-bundle/../../outside"})},
        {"first entry climbing out", testing::make_tar_gz({file_entry("../outside", "x")}),
         fill_placeholders(UNSAFE_ENTRY, {"../outside"})},
        {"absolute path", with({file_entry(outside, "x")}), fill_placeholders(UNSAFE_ENTRY, {outside})},
        {"symlink pointing out, then a file through it",
         with({symlink_entry("velmo-bundle/escape", "../../.."), file_entry("velmo-bundle/escape/outside", "x")}),
         fill_placeholders(LINK_OUTSIDE, {"velmo-bundle/escape"})},
        {"absolute symlink, then a file through it",
         with({symlink_entry("velmo-bundle/escape", temp.path().string()),
               file_entry("velmo-bundle/escape/outside", "x")}),
         fill_placeholders(LINK_OUTSIDE, {"velmo-bundle/escape"})},
        {"file written through a symlink inside the bundle",
         with({symlink_entry("velmo-bundle/alias", "webext"), file_entry("velmo-bundle/alias/extra.so", "x")}), ""},
        {"hard link to /etc/passwd", with({hardlink_entry("velmo-bundle/passwd", "/etc/passwd")}),
         fill_placeholders(LINK_OUTSIDE, {"velmo-bundle/passwd"})},
        {"hard link climbing out", with({hardlink_entry("velmo-bundle/passwd", "../../../../etc/passwd")}),
         fill_placeholders(LINK_OUTSIDE, {"velmo-bundle/passwd"})},
        {"hard link to a file not yet in the archive", with({hardlink_entry("velmo-bundle/later", "velmo-bundle/x")}),
         fill_placeholders(LINK_OUTSIDE, {"velmo-bundle/later"})},
        {"device node", with({{"velmo-bundle/null", TarEntry::Kind::device}}),
         fill_placeholders(UNSUPPORTED_ENTRY, {"velmo-bundle/null"})},
        {"FIFO", with({{"velmo-bundle/pipe", TarEntry::Kind::fifo}}),
         fill_placeholders(UNSUPPORTED_ENTRY, {"velmo-bundle/pipe"})},
        {"two top-level folders", with({folder_entry("second"), file_entry("second/velmo", "x", 0755)}),
         std::string(NOT_ONE_FOLDER)},
        {"a top-level file", testing::make_tar_gz({file_entry("velmo", "x", 0755)}), std::string(NOT_ONE_FOLDER)},
        {"no marker",
         testing::make_tar_gz({folder_entry("velmo-bundle"), file_entry("velmo-bundle/velmo", "x", 0755)}),
         std::string(NOT_A_BUNDLE)},
        {"marker of another application",
         testing::make_tar_gz({folder_entry("b"), file_entry("b/velmo", "x", 0755),
                               file_entry("b/velmo-bundle.json", marker("0.3.7", "org.example.other"))}),
         std::string(NOT_A_BUNDLE)},
        {"program not executable", testing::make_tar_gz(not_executable), std::string(NOT_A_BUNDLE)},
        {"program fails for a missing library", with_program(failing_program),
         fill_placeholders(DOES_NOT_START, {fill_placeholders(PROBE_EXIT_STATUS, {"127"}) + ": " + missing_library})},
        {"program reports another version", with_program("#!/bin/sh\necho Velmo 0.3.6\n"),
         fill_placeholders(DOES_NOT_START, {fill_placeholders(PROBE_WRONG_VERSION, {"Velmo 0.3.6", "0.3.7"})})},
        {"program for another processor", with({file_entry("velmo-bundle/webext/libother.so", other_machine_elf(), 0755)}),
         fill_placeholders(BUILT_FOR_OTHER_MACHINE, {"webext/libother.so", machine_name(other_machine()), machine_name(*running_machine())})},
        {"marker names an older version", bundle_archive("0.3.5"),
         fill_placeholders(BUNDLE_VERSION_DIFFERS, {"0.3.5", "0.3.7"})},
        {"empty archive", testing::make_tar_gz({}), std::string(NOT_ONE_FOLDER)},
        {"no bytes at all", {}, ""},
        {"truncated gzip stream", truncated, ""},
        {"tar without gzip", std::vector<std::uint8_t>(1024, 0), std::string(NOT_GZIP_TAR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto installed = install(c.archive);
        ASSERT_FALSE(installed);
        if (c.want.empty()) {
            EXPECT_FALSE(installed.error().empty());
        } else {
            EXPECT_EQ(installed.error(), c.want);
        }
        // No case rebuilds the bundle: a refusal leaves it untouched, and the next case relies on
        // that.
        EXPECT_EQ(snapshot(place), old_bundle);
        EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", "Velmo", "notes.txt"}));
        // The status is read without following links, so even a dangling link at this path would
        // count as an escape.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "outside")));
        EXPECT_EQ(testing::read_text(apps / "notes.txt"), "the user's own file");
    }
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

TEST_F(BundleInstallTest, LeftoversOfAKilledInstallationAreClearedByTheNext) {
    // Nobody holds a lock on this folder, which marks it as left by an installation that ended.
    // Its name carries the temporary prefix for this install place, by which the next installation
    // finds it.
    fs::create_directories(apps / (temporary_prefix(place) + "abc123") / "unpacked" / "half");
    auto installed = install(bundle_archive("0.3.7"));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.previous", "Velmo", "notes.txt"}));
}

// An installer killed at any moment leaves exactly one complete bundle at the install
// place: the old one or the new one, never neither and never a mix of both.
TEST_F(BundleInstallTest, AnInstallerKilledAtAnyPointLeavesTheOldOrTheNewBundle) {
    const std::vector<std::uint8_t> archives[] = {bundle_archive("0.3.6"), bundle_archive("0.3.7")};
    // Each archive is unpacked once to learn its exact tree. A mixed bundle equals neither of
    // them, and nor does the empty map of a missing one.
    const Snapshot bundles[] = {snapshot_of_archive(archives[0]), snapshot_of_archive(archives[1])};
    const char* versions[] = {"0.3.6", "0.3.7"};
    // The kills fall anywhere from the start to well after the end of one installation.
    const auto start = std::chrono::steady_clock::now();
    // This first installation is timed to scale the pauses. It also leaves 0.3.7 in place, so a
    // child killed before it has done anything counts as the new outcome.
    ASSERT_TRUE(install(archives[1], versions[1]));
    const auto one_install = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    int seen[2] = {0, 0};
    const auto both_seen = [&] { return seen[0] > 0 && seen[1] > 0; };

    // On a busy machine a forked installer can be much slower than the one timed above,
    // so the range of pauses widens every twenty rounds until both outcomes have shown.
    for (int round = 0; round < 80 || (!both_seen() && round < 400); ++round) {
        // Rounds 0 to 19 pause for up to three times the measured duration, rounds 20 to 39 for up
        // to four times, and round 399 for up to 22 times. At least 80 rounds run, and the loop
        // goes on to 400 only while one outcome is still unseen.
        std::uniform_int_distribution<long> pause_us(0, (3 + round / 20) * one_install.count());
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child installs the two versions in turn until it is killed and never leaves this
            // loop, so it cannot run the parent's checks. Starting at the round number makes even
            // rounds begin with 0.3.6 and odd ones with 0.3.7.
            for (int i = round;; ++i) (void)install(archives[i % 2], versions[i % 2]);
        }
        ::usleep(static_cast<useconds_t>(pause_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // SIGKILL takes effect at some later moment. Only after waitpid() has the child surely
        // stopped, so the snapshot below does not read a folder it is still changing.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        auto now = snapshot(place);
        const bool is_old = now == bundles[0];
        const bool is_new = now == bundles[1];
        ASSERT_TRUE(is_old || is_new) << "round " << round << ": " << now.size() << " entries";
        ++seen[is_new ? 1 : 0];
    }
    // Had just one version ever been seen, the kills would have shown little about the moment of
    // the swap, so both outcomes are required.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // The next installation clears what the killed ones left.
    ASSERT_TRUE(install(archives[1], versions[1]));
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.previous", "Velmo", "notes.txt"}));
}

// Two checks that find the same update install it one after the other: neither clears the
// other's work, and one complete bundle stands at the end.
TEST_F(BundleInstallTest, InstallationsAtTheSameTimeTakeTurns) {
    const auto archive = bundle_archive("0.3.7");
    std::vector<std::string> failures[2];
    // Each thread writes to its own list, and the lists are read only after both joins, so they
    // need no lock. Together the threads make 16 installations, and each one must succeed: waiting
    // for the other is allowed, failing because of it is not.
    auto install_often = [&](std::vector<std::string>& failed) {
        for (int i = 0; i < 8; ++i) {
            if (auto installed = install(archive); !installed) failed.push_back(installed.error());
        }
    };
    std::thread first(install_often, std::ref(failures[0]));
    std::thread second(install_often, std::ref(failures[1]));
    first.join();
    second.join();
    EXPECT_EQ(failures[0], std::vector<std::string>{});
    EXPECT_EQ(failures[1], std::vector<std::string>{});
    EXPECT_EQ(snapshot(place), new_bundle);
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.previous", "Velmo", "notes.txt"}));
}

// Only what nobody holds is cleared: the work folder of an installation that still runs,
// and the previous bundle while an installation runs, stay.
TEST_F(BundleInstallTest, OnlyLeftoversNobodyHoldsAreRemoved) {
    const auto live = apps / (temporary_prefix(place) + "live");
    const auto dead = apps / (temporary_prefix(place) + "dead");
    fs::create_directories(live / "unpacked");
    fs::create_directories(dead / "unpacked");
    // The lock lasts as long as this descriptor, so held must live until the installation below is
    // over. A second attempt fails even within the same process, which lets one test play both
    // sides.
    const UniqueFd held = lock_work_folder(live);
    ASSERT_TRUE(held.valid());
    EXPECT_FALSE(lock_work_folder(live).valid());
    ASSERT_TRUE(install(bundle_archive("0.3.7")));
    EXPECT_TRUE(fs::exists(live / "unpacked"));
    EXPECT_FALSE(fs::exists(dead));

    // With false, a request made while the lock is held returns INSTALL_UNDER_WAY instead of
    // waiting for its turn.
    auto installing = lock_installs(place, false);
    ASSERT_TRUE(installing) << installing.error();
    auto second = lock_installs(place, false);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), INSTALL_UNDER_WAY);
    // Does nothing while installing holds the lock, because a running installation may still need
    // the previous bundle to restore from.
    forget_previous_bundle(place);
    EXPECT_TRUE(fs::exists(previous_bundle_path(place)));
}

// An installation that ended between the two moves left only the previous bundle: the
// next installation puts it back first and then replaces it as usual.
TEST_F(BundleInstallTest, TheNextInstallationRestoresABundleLostBetweenTheTwoMoves) {
    // Recreates the state after the first move: nothing at the install place and the old bundle
    // under its previous name. An empty place without a previous bundle is refused as
    // NOT_AN_INSTALLED_BUNDLE, so success here depends on the restoring step.
    fs::rename(place, previous_bundle_path(place));
    auto installed = install(bundle_archive("0.3.7"));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(snapshot(place), new_bundle);
    EXPECT_EQ(snapshot(previous_bundle_path(place)), old_bundle);
}

// A staged bundle waits beside the running one, which stays as it was, until it is applied.
TEST_F(BundleInstallTest, AStagedBundleTakesThePlaceOnlyWhenApplied) {
    auto staged = stage_bundle({place, IDENTIFIER, "0.3.7"}, testing::archive_file(bundle_archive("0.3.7")));
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(snapshot(place), old_bundle);
    EXPECT_EQ(snapshot(staged_bundle_path(place)), new_bundle);
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.staged", "Velmo", "notes.txt"}));

    // A refusal for the wrong version must leave the staged bundle where it is, since the next
    // call applies the same one.
    auto wrong = apply_staged_bundle({place, IDENTIFIER, "0.3.8"});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), fill_placeholders(BUNDLE_VERSION_DIFFERS, {"0.3.7", "0.3.8"}));
    auto applied = apply_staged_bundle({place, IDENTIFIER, "0.3.7"});
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(snapshot(place), new_bundle);
    EXPECT_EQ(snapshot(previous_bundle_path(place)), old_bundle);
    EXPECT_EQ(apps_entries(), (std::vector<std::string>{".Velmo.lock", ".Velmo.previous", "Velmo", "notes.txt"}));
    // Applying moves the staged folder away, so a second call finds nothing and fails, although
    // the installed version is already the requested one.
    EXPECT_FALSE(apply_staged_bundle({place, IDENTIFIER, "0.3.7"})) << "nothing staged any more";
}

// The two moves used where a file system cannot exchange two folders in one step.
TEST_F(BundleInstallTest, TheTwoMovesPutTheOldBundleBackWhenTheSecondFails) {
    fs::create_directories(scratch);
    auto unpacked = unpack(bundle_archive("0.3.7"), scratch);
    ASSERT_TRUE(unpacked);
    auto aside = temp.path() / "aside";

    // The source does not exist, so the first move, which puts the old bundle aside, succeeds and
    // the second fails. The old bundle must then return to its place, and nothing may remain at
    // the aside path.
    auto missing = move_into_place(scratch / "missing", place, aside);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), MOVE_INTO_PLACE_FAILED);
    EXPECT_EQ(snapshot(place), old_bundle);
    EXPECT_FALSE(fs::exists(aside));

    // The same call with a real source ends with the new bundle in place and the old one kept at
    // the aside path, which is left to the caller.
    auto moved = move_into_place(unpacked.value(), place, aside);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(snapshot(place), new_bundle);
    EXPECT_EQ(snapshot(aside), old_bundle);
}

// What the trial start of a new program tells about one that does not start as the version.
TEST(StartProbeTest, EachWayOfNotStartingIsToldWithItsReason) {
    testing::TempFolder temp;
    struct Case {
        std::string_view name;
        std::string program;  // empty: no file at all
        std::string want;     // the reason; empty: it starts
    };
    // The output "0.3.70" contains "0.3.7", so a plain search for the version would wrongly pass
    // it. Of several error lines the reason quotes the last, "no library" and not "first". The
    // program that never ends also starts a sleeping child, so the probe has to give up after its
    // one second even if that child is still running.
    const Case cases[] = {
        {"prints the product and the version", "#!/bin/sh\necho Velmo 0.3.7\n", ""},
        {"prints the version alone", "#!/bin/sh\necho 0.3.7\n", ""},
        {"reads nothing of the user's environment", "#!/bin/sh\n[ -z \"$HOME$DISPLAY\" ] && echo Velmo 0.3.7\n", ""},
        {"prints another version", "#!/bin/sh\necho Velmo 0.3.70\n",
         fill_placeholders(PROBE_WRONG_VERSION, {"Velmo 0.3.70", "0.3.7"})},
        {"prints nothing", "#!/bin/sh\n", fill_placeholders(PROBE_WRONG_VERSION, {"", "0.3.7"})},
        {"fails with a message", "#!/bin/sh\necho first >&2\necho 'no library' >&2\nexit 3\n",
         fill_placeholders(PROBE_EXIT_STATUS, {"3"}) + ": no library"},
        {"is killed", "#!/bin/sh\nkill -9 $$\n", fill_placeholders(PROBE_SIGNAL, {"9"})},
        {"never ends", "#!/bin/sh\nsleep 600 &\nwait\n", fill_placeholders(PROBE_NO_ANSWER, {"1"})},
        {"is missing", "", fill_placeholders(PROBE_CANNOT_RUN, {os_error_text(ENOENT)})},
        {"is no program the system knows", std::string("\x01\x02\x03 not a program\n"),
         fill_placeholders(PROBE_CANNOT_RUN, {os_error_text(ENOEXEC)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = temp.path() / "velmo";
        // All cases use the same path, so the file of the case before must go; otherwise "is
        // missing" would find a program.
        fs::remove(program);
        if (!c.program.empty()) testing::write_text(program, c.program);
        // With the execute permission set, the unreadable program fails for its content with
        // ENOEXEC and not for a missing permission.
        if (!c.program.empty()) fs::permissions(program, fs::perms::owner_all);
        auto started = probe_program_start(program, "0.3.7", std::nullopt, std::chrono::seconds(1));
        if (c.want.empty()) {
            EXPECT_TRUE(started) << started.error();
        } else {
            ASSERT_FALSE(started);
            EXPECT_EQ(started.error(), fill_placeholders(DOES_NOT_START, {c.want}));
        }
    }
}

// A restart whose new program does not start puts the kept previous bundle back, also
// when an installation ended between its two moves and left no bundle at all.
TEST_F(BundleInstallTest, ARestartFallsBackOnThePreviousBundle) {
    struct Case {
        std::string_view name;
        std::function<void()> break_install;
        std::string reason;
    };
    const Case cases[] = {
        {"the new program fails",
         [&] { testing::write_text(place / "velmo", "#!/bin/sh\nexit 127\n"); },
         fill_placeholders(PROBE_EXIT_STATUS, {"127"})},
        {"no bundle between the two moves", [&] { fs::remove_all(place); },
         fill_placeholders(PROBE_CANNOT_RUN, {os_error_text(ENOENT)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with 0.3.6 in place, because the fallback of the case before restored
        // it. This installation therefore keeps 0.3.6 as the previous bundle again.
        ASSERT_TRUE(install(bundle_archive("0.3.7")));
        c.break_install();
        // The result is a failure although the fallback itself worked: the caller has to learn
        // that the new version is not the one in place. The text nests the probe's reason in
        // DOES_NOT_START and that in PREVIOUS_PUT_BACK.
        auto started = fall_back_unless_starting(place, "0.3.7");
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(),
                  fill_placeholders(PREVIOUS_PUT_BACK, {fill_placeholders(DOES_NOT_START, {c.reason})}));
        EXPECT_EQ(snapshot(place), old_bundle);
    }
    // A working new program, or nothing kept to fall back on: the restart goes ahead.
    ASSERT_TRUE(install(bundle_archive("0.3.7")));
    EXPECT_TRUE(fall_back_unless_starting(place, "0.3.7"));
    forget_previous_bundle(place);
    fs::remove_all(place);
    // There is no program here at all, yet the answer is success: without a previous bundle there
    // is nothing better to start, so the restart is not held up.
    EXPECT_TRUE(fall_back_unless_starting(place, "0.3.7"));
}

TEST(ArchiveEntryNameTest, NamesAreCleanedOrRefused) {
    struct Case {
        std::string_view name;
        std::optional<std::string> want;
    };
    // Empty and "." parts are dropped, while a ".." part refuses the whole name, even in
    // "velmo/..", which would not leave the unpack folder. Only a part of exactly two dots counts,
    // so "..x" is an ordinary name. A name with nothing left after cleaning is refused as well.
    const Case cases[] = {
        {"velmo/bin", "velmo/bin"},       {"./velmo/bin", "velmo/bin"},  {"velmo//bin/", "velmo/bin"},
        {"velmo/./bin", "velmo/bin"},     {"", std::nullopt},            {".", std::nullopt},
        {"/velmo", std::nullopt},         {"../velmo", std::nullopt},    {"velmo/../../x", std::nullopt},
        {"velmo/..", std::nullopt},       {"velmo/..x", "velmo/..x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = archive_entry_name(c.name);
        EXPECT_EQ(got ? std::optional(got->string()) : std::nullopt, c.want);
    }
}

TEST(RestartTest, TheRestartRunsTheProgramAtTheInstallPlaceWithoutOneTimeLinks) {
    struct Case {
        std::string_view name;
        std::vector<std::string> arguments;
        std::vector<std::string> want;  // after the program
    };
    // The first argument is the old program path and is replaced, whatever it was. Dropped are
    // arguments that begin with the scheme and its colon in any letter case, since a sign-in code
    // must not be used a second time. "velmo" without a colon and "velmox:" do not match and stay.
    // "--background" goes too, because this restart is not a background one.
    const Case cases[] = {
        {"no arguments", {"velmo"}, {}},
        {"started through a path", {"/proc/self/exe", "--verbose"}, {"--verbose"}},
        {"a sign-in link", {"velmo", "velmo://auth?code=1&state=2"}, {}},
        {"a link among other arguments", {"velmo", "-a", "velmo://auth?code=1", "b"}, {"-a", "b"}},
        {"scheme in capitals", {"velmo", "VELMO://auth"}, {}},
        {"scheme without slashes", {"velmo", "velmo:auth"}, {}},
        {"web address", {"velmo", "https://chat.example.com/"}, {"https://chat.example.com/"}},
        {"a longer scheme", {"velmo", "velmox://auth"}, {"velmox://auth"}},
        {"the word alone", {"velmo", "velmo"}, {"velmo"}},
        {"a start in the background", {"velmo", "--background", "-a"}, {"-a"}},
    };
    const fs::path place = "/opt/apps/Velmo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto relaunch = relaunch_into(place, c.arguments, "velmo", false);
        EXPECT_EQ(relaunch.program, place / "velmo");
        std::vector<std::string> want{(place / "velmo").string()};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(relaunch.arguments, want);
    }
}

TEST(RestartTest, ARestartInTheBackgroundCarriesTheOptionOnce) {
    struct Case {
        std::string_view name;
        std::vector<std::string> arguments;
        std::vector<std::string> want;  // after the program
    };
    // The option is taken out wherever it stood and added once at the end, so "--background", a
    // link and "-a" become "-a", "--background". It is added even when the old start did not have
    // it, as for a start by the bus.
    const Case cases[] = {
        {"started in the background", {"velmo", "--background"}, {"--background"}},
        {"with a link and another option", {"velmo", "--background", "velmo://auth?code=1", "-a"},
         {"-a", "--background"}},
        {"the option twice", {"velmo", "--background", "--background"}, {"--background"}},
        {"started by the bus, without the option", {"velmo", "--gapplication-service"},
         {"--gapplication-service", "--background"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto relaunch = relaunch_into("/opt/Velmo", c.arguments, "velmo", true);
        std::vector<std::string> want{"/opt/Velmo/velmo"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(relaunch.arguments, want);
    }
}

class RestartApplicationTest : public testing::AppTest {};

TEST_F(RestartApplicationTest, RestartingAsksTheShellToRunTheInstalledProgram) {
    facts.arguments = {"/tmp/old/velmo", "velmo://auth?code=9", "--flag"};
    // Runs the worker's task within the call, so shell.relaunched is already set when
    // restart_application() returns and the test need not wait.
    shell.run_tasks_inline = true;
    restart_application(app, "/home/u/Velmo", "0.3.7", false);
    ASSERT_TRUE(shell.relaunched);
    EXPECT_EQ(shell.relaunched->program, "/home/u/Velmo/velmo");
    // The old path in /tmp and the sign-in link are gone, while "--flag" is carried over.
    EXPECT_EQ(shell.relaunched->arguments, (std::vector<std::string>{"/home/u/Velmo/velmo", "--flag"}));
    // The check that the new program starts runs on a worker.
    EXPECT_EQ(shell.calls(), (std::vector<std::string>{"spawn", "restart /home/u/Velmo/velmo"}));
}

}  // namespace
}  // namespace velmo
