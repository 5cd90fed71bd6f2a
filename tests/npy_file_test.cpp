// Height-field files: what numpy writes is read, hostile headers and sizes get
// one clear sentence before anything large is allocated, and writing replaces
// a file whole, through symbolic links, never over a file the user may not write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "npy_bytes.h"
#include "scratch_folder.h"
#include "tools/npy_file.h"
#include "tools/output_file.h"
#include "tools/temporary_file.h"

namespace {

// A 2 x 3 field, row 0 first; the float64 values are not floats, so the
// conversion shows in the result.
const std::vector<double> kRowMajor = {0.1, -2.0, 3.5, 1e-3, 0.0, -7.25};
// The same field read down its columns: the rows are 0.1, -2.0, 3.5 and 1e-3, 0.0, -7.25, so the
// columns give 0.1, 1e-3, then -2.0, 0.0, then 3.5, -7.25. A reader that ignored fortran_order
// would fail the comparison with kRowMajor.
const std::vector<double> kColumnMajor = {0.1, 1e-3, -2.0, 0.0, 3.5, -7.25};

// Nothing is quoted or checked here: descr and shape go in as given, so the tests can also pass
// text that no valid header holds.
std::string dictionary(const std::string& descr, bool fortran, const std::string& shape) {
    return "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
           ", 'shape': " + shape + ", }";
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// a comparison with expected content fails instead of throwing.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(NpyFile, ReadsWhatNumpyWrites) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    struct Case {
        const char* name;
        int version;
        std::string header, data;
    } cases[] = {
        {"float32, little-endian, C order", 1, dictionary("<f4", false, "(2, 3)"),
         elementBytes<float>(kRowMajor, false)},
        {"float64 (np.save of a plain array)", 1, dictionary("<f8", false, "(2, 3)"),
         elementBytes<double>(kRowMajor, false)},
        {"big-endian float32", 1, dictionary(">f4", false, "(2, 3)"),
         elementBytes<float>(kRowMajor, true)},
        {"big-endian float64", 1, dictionary(">f8", false, "(2, 3)"),
         elementBytes<double>(kRowMajor, true)},
        {"Fortran order", 1, dictionary("<f8", true, "(2, 3)"),
         elementBytes<double>(kColumnMajor, false)},
        {"version 2", 2, dictionary("<f4", false, "(2, 3)"), elementBytes<float>(kRowMajor, false)},
        {"version 3", 3, dictionary("<f4", false, "(2, 3)"), elementBytes<float>(kRowMajor, false)},
        {"keys in another order, double quotes, no trailing comma, long padding", 1,
         "{\"shape\":(2,3),\"fortran_order\" : False ,'descr':'<f4'}" + std::string(30000, ' ') +
             "\n",
         elementBytes<float>(kRowMajor, false)},
    };
    // The cases differ in encoding but describe one 2 x 3 field, so the same expectations serve
    // them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("in.npy", npyBytes(c.version, c.header, c.data));
        HeightField field;
        std::string error;
        ASSERT_TRUE(readHeightField(folder.file("in.npy"), &field, &error)) << error;
        // A numpy shape names rows first, so (2, 3) means a height of 2 and a width of 3.
        EXPECT_EQ(field.width, 3);
        EXPECT_EQ(field.height, 2);
        ASSERT_EQ(field.values.size(), kRowMajor.size());
        // Compared after narrowing to float: 0.1 as a double is not 0.1f, and both the float32 and
        // the float64 files must end at the same float.
        for (size_t i = 0; i < kRowMajor.size(); ++i)
            EXPECT_EQ(field.values[i], (float)kRowMajor[i]) << "element " << i;
    }
}

TEST(NpyFile, HostileOrWrongFilesGetOneSentenceWithoutLargeAllocations) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // Six floats of 4 bytes, so 24 bytes: exactly what shape (2, 3) needs as "<f4". The cases one
    // byte short and one byte over are cut from this.
    const std::string six = elementBytes<float>(kRowMajor, false);
    // Headers near the largest version-1 length: once these recursed once per
    // character and overflowed the stack.
    const std::string longDescr(40000, 'f');
    // 12000 entries of 3 characters and two brackets make 36002 characters, which still fits the
    // two-byte header length of version 1 (at most 65535).
    std::string manyDimensions = "(";
    for (int i = 0; i < 12000; ++i) manyDimensions += "1, ";
    manyDimensions += ")";
    // The wrapping case in numbers: 1073764994 x 2147437309 is 2^61 + 67194, and times 8 bytes
    // that is 2^64 + 537552. In 64 bits 537552 is left, the size of the data supplied, so a plain
    // comparison of sizes would accept the file.
    struct Case {
        const char* name;
        // A fragment the message must contain, not the whole message. Among the bytes, the
        // truncated header is cut at 30: magic, version and length take 10, so 20 characters of
        // dictionary remain where the length field promises more.
        std::string bytes, mentions;
        int width = 0, height = 0;  // the grid it must match, when positive
    } cases[] = {
        {"a shape of 9.5 GB in a tiny file", npyBytes(1, dictionary("<f4", false, "(50000, 50000)"), six),
         "needs 10000000000"},
        {"a shape of 10^18 elements", npyBytes(1, dictionary("<f4", false, "(1000000000, 1000000000)"), six),
         "bytes of data"},
        {"a dimension beyond reason", npyBytes(1, dictionary("<f4", false, "(99999999999999999999999, 1)"), six),
         "too large"},
        // rows x columns x 8 wraps past 2^64 to the size of the data given.
        {"a size that wraps to the file's", npyBytes(1, dictionary("<f8", false, "(1073764994, 2147437309)"),
                                                       std::string(537552, '\0')),
         "its shape (1073764994, 2147437309) is too large"},
        {"a side beyond the grid's limit", npyBytes(1, dictionary("<f4", false, "(1, 32769)"),
                                                     std::string(32769 * 4, '\0')),
         "its shape (1, 32769) is no grid of 1 to 32768 cells a side"},
        {"no cells", npyBytes(1, dictionary("<f4", false, "(0, 3)"), ""), "(0, 3) is no grid of 1"},
        {"a descr of 40000 characters", npyBytes(1, dictionary(longDescr, false, "(2, 3)"), six),
         "'ffffffffffffffffffffffffffffffffffffffff...'"},
        {"a shape of 36000 characters", npyBytes(1, dictionary("<f4", false, manyDimensions), six),
         "more than 32 dimensions"},
        {"integers", npyBytes(1, dictionary("<i4", false, "(2, 3)"), six), "'<i4', not float32"},
        {"a structured type", npyBytes(1, "{'descr': [('h', '<f4')], 'fortran_order': False, 'shape': (2, 3)}", six),
         "structured"},
        {"bytes that are not printable", npyBytes(1, dictionary("\x01\xff", false, "(2, 3)"), six),
         "'\\x01\\xff'"},
        {"three dimensions", npyBytes(1, dictionary("<f4", false, "(1, 2, 3)"), six),
         "3 dimensions, not two"},
        {"one dimension", npyBytes(1, dictionary("<f4", false, "(6,)"), six), "1 dimension, not two"},
        {"data short by one byte", npyBytes(1, dictionary("<f4", false, "(2, 3)"), six.substr(1)),
         "holds 23 bytes of data where its shape (2, 3) needs 24"},
        {"a byte too many", npyBytes(1, dictionary("<f4", false, "(2, 3)"), six + "x"), "holds 25 bytes"},
        {"an unexpected key", npyBytes(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 3), 'x': 1}", six),
         "unexpected key 'x'"},
        {"a key twice", npyBytes(1, "{'descr': '<f4', 'descr': '<f4', 'fortran_order': False, 'shape': (2, 3)}", six),
         "'descr' twice"},
        {"no shape", npyBytes(1, "{'descr': '<f4', 'fortran_order': False}", six), "no 'shape'"},
        {"an unterminated string", npyBytes(1, "{'descr': '<f4", six), "not a dictionary"},
        {"text after the dictionary", npyBytes(1, dictionary("<f4", false, "(2, 3)") + " x", six),
         "not a dictionary"},
        {"version 4", npyBytes(4, dictionary("<f4", false, "(2, 3)"), six), "unknown .npy version 4"},
        {"a truncated header", npyBytes(1, dictionary("<f4", false, "(2, 3)"), "").substr(0, 30),
         "truncated header"},
        {"no magic", "just text", "not a .npy file"},
        // The grid is checked before the size, so a mismatch says so.
        {"another shape than the grid", npyBytes(1, dictionary("<f4", false, "(3, 4)"), ""),
         "shape (3, 4) does not match the grid (8, 8)", 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("bad.npy", c.bytes);
        HeightField field;
        std::string error;
        // Only a case that names a grid goes through the overload that takes one; the others are
        // judged by the reader's own limits.
        bool read = c.width > 0 ? readHeightField(folder.file("bad.npy"), c.width, c.height, &field, &error)
                                : readHeightField(folder.file("bad.npy"), &field, &error);
        EXPECT_FALSE(read);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the path.
        EXPECT_EQ(error.rfind(folder.file("bad.npy") + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The limit counts the scratch folder's path as well, and it must hold for the
        // 40000-character descr, which is why that text is expected cut off with dots.
        EXPECT_LT(error.size(), 200u) << "a message the user can read";
    }
    HeightField field;
    std::string error;
    EXPECT_FALSE(readHeightField(folder.path().string(), &field, &error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;

    // A sparse file whose size matches a shape of 2^20 x 2^20 (4 TiB): refused
    // by its shape, before 4 TiB of heights are asked for.
    const std::string header = npyBytes(1, dictionary("<f4", false, "(1048576, 1048576)"), "");
    // The file begins as a bare header; truncate() then extends it with a hole, which takes up
    // next to no disk space.
    folder.write("sparse.npy", header);
    // 2^20 x 2^20 cells of 4 bytes are 2^42 bytes, so the size agrees with the shape and cannot be
    // the reason for refusal. The cast comes before the shift because 1 << 42 does not fit an int.
    // The skip leaves the test here, after the checks above have run.
    if (truncate(folder.file("sparse.npy").c_str(), (off_t)header.size() + ((off_t)1 << 42)) != 0)
        GTEST_SKIP() << "this file system holds no sparse file of 4 TiB";
    EXPECT_FALSE(readHeightField(folder.file("sparse.npy"), &field, &error));
    EXPECT_NE(error.find("(1048576, 1048576) is no grid of 1 to 32768 cells a side"), std::string::npos)
        << error;
}

TEST(NpyFile, WritingReplacesTheFileWholeAndFollowsLinks) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // Width 3, height 2, then the six heights row by row.
    HeightField field{3, 2, {1, 2, 3, 4, 5, 6}};
    std::string error;

    // Through a symbolic link: the link stays and its target gets the heights.
    folder.write("data/real.npy", "old");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory, so the writer has to resolve it the same way to find the file.
    std::filesystem::create_symlink("data/real.npy", folder.file("link.npy"));
    ASSERT_TRUE(writeHeightField(folder.file("link.npy"), field, &error)) << error;
    // is_symlink looks at the name itself without following it. Renaming a new file onto the
    // link's own path would have put a regular file here.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.npy")));
    HeightField back;
    // Read by its real name, so the result does not depend on the link.
    ASSERT_TRUE(readHeightField(folder.file("data/real.npy"), &back, &error)) << error;
    EXPECT_EQ(back.values, field.values);

    // A file that happens to have the old temporary name is left alone, and
    // nothing but the target is left behind.
    folder.write("out.npy.tmp", "someone's notes");
    ASSERT_TRUE(writeHeightField(folder.file("out.npy"), field, &error)) << error;
    EXPECT_EQ(slurp(folder.file("out.npy.tmp")), "someone's notes");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before the
    // comparison. It does not descend, so "data" counts as one name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "link.npy", "out.npy", "out.npy.tmp"}));

    // A replaced file keeps its permissions.
    ASSERT_EQ(chmod(folder.file("out.npy").c_str(), 0640), 0);
    ASSERT_TRUE(writeHeightField(folder.file("out.npy"), field, &error)) << error;
    struct stat status;
    ASSERT_EQ(stat(folder.file("out.npy").c_str(), &status), 0);
    // The mask drops the file-type bits of st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(NpyFile, OutputFilesThatCannotBeWrittenAreRefusedByName) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // The unprivileged user must reach the folder; it may write only where
    // the case allows.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    if (!unprivilegedCanReach(folder.path()))
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder " << folder.path()
                     << ": a folder above it is private (set TMPDIR to a folder anyone may enter)";
    folder.write("readonly.npy", "keep");
    // When the tests run as an ordinary user, runUnprivileged keeps that user, and the modes 0444
    // and 0555 bind the owner just the same.
    ASSERT_EQ(chmod(folder.file("readonly.npy").c_str(), 0444), 0);
    folder.write("closed/x", "");
    // Closed only after "x" is inside: an ordinary owner could not create the file once the folder
    // is 0555.
    ASSERT_EQ(chmod(folder.file("closed").c_str(), 0555), 0);
    std::filesystem::create_directory(folder.file("dir.npy"));
    struct Case {
        std::string path, mentions;
    } cases[] = {
        {folder.file("missing/out.npy"), "its directory " + folder.file("missing") + " cannot be used"},
        {folder.file("dir.npy"), "is a directory"},
        {folder.file("readonly.npy"), "cannot be written"},
        {folder.file("closed/out.npy"), "no file can be made in its directory"},
        {"/dev/null", "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A failed EXPECT in a forked child is recorded only in the child's memory, so the verdict
        // comes back as an exit status. Besides the codes named below, 99 means the child could
        // not change user and -1 that a signal ended it.
        int status = runUnprivileged([&] {
            std::string error;
            HeightField field{1, 1, {0}};
            if (checkOutputFile(c.path, &error)) return 1;
            if (error.rfind(c.path + ": ", 0) != 0 || error.find(c.mentions) == std::string::npos)
                return 2;
            // The writer must refuse on its own as well, not rely on the caller having run
            // checkOutputFile first.
            if (writeHeightField(c.path, field, &error)) return 3;
            return 0;
        });
        EXPECT_EQ(status, 0) << "1: accepted, 2: wrong message, 3: written anyway";
    }
    EXPECT_EQ(slurp(folder.file("readonly.npy")), "keep");
    std::string error;
    // A name that does not exist yet in a writable folder is accepted, so the refusals above are
    // not a blanket answer.
    EXPECT_TRUE(checkOutputFile(folder.file("new.npy"), &error)) << error;
}

// Links in shared folders, run as a user (nobody) whose private file another
// user (uid 12345) points a link at: a link is followed only when it is the
// user's own, root's, or its owner's in a folder that is not sticky and leads
// to its owner's file. Refused links are named before anything is written.
TEST(NpyFile, OtherUsersLinksAreNotFollowedOntoTheUsersFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "links are given other owners as root";
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    if (!unprivilegedCanReach(folder.path()))
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder " << folder.path();
    // 65534 is the id runUnprivileged switches to, so "user" owns what the child may treat as its
    // own. The other id needs no account, since ownership is just a number.
    const uid_t user = 65534, other = 12345;
    // lchown changes a link itself rather than its target. A mode of 0 skips chmod, which would
    // follow the link and change the permissions of the file behind it.
    auto owned = [](const std::string& path, uid_t uid, mode_t mode) {
        EXPECT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
        if (mode) {
            EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        }
    };
    std::filesystem::create_directory(folder.file("sticky"));
    std::filesystem::create_directory(folder.file("shared"));
    // Both folders can be written by anyone and belong to root; the sticky bit is the one
    // difference, so cases that differ between them show the effect of that bit.
    owned(folder.file("sticky"), 0, 01777);
    owned(folder.file("shared"), 0, 0777);
    folder.write("private/precious.npy", "precious");
    // Handed over after the file is inside. The child runs as this owner, so permissions alone
    // would let it overwrite the file through a link; only the rule about links prevents that.
    owned(folder.file("private"), user, 0700);
    owned(folder.file("private/precious.npy"), user, 0600);
    folder.write("shared/theirs.npy", "theirs");
    // 0666 lets the user write this file, so a refusal for a link to it comes from the link rule
    // and not from file permissions.
    owned(folder.file("shared/theirs.npy"), other, 0666);
    folder.write("sticky/theirs.npy", "theirs");
    owned(folder.file("sticky/theirs.npy"), other, 0666);
    const std::string precious = folder.file("private/precious.npy");
    struct Link {
        const char* name;
        std::string target;
        uid_t owner;
    } links[] = {
        {"sticky/planted.npy", precious, other},
        {"shared/planted.npy", precious, other},
        {"shared/dangling.npy", folder.file("private/new.npy"), other},
        {"sticky/chain.npy", folder.file("sticky/planted.npy"), user},
        {"sticky/mine.npy", precious, user},
        {"sticky/roots.npy", precious, 0},
        {"shared/to-theirs.npy", folder.file("shared/theirs.npy"), other},
        {"sticky/to-theirs.npy", folder.file("sticky/theirs.npy"), other},
    };
    for (const Link& l : links) {
        std::filesystem::create_symlink(l.target, folder.file(l.name));
        // The links are made by root and then given their owner; mode 0 keeps the targets'
        // permissions as set above.
        owned(folder.file(l.name), l.owner, 0);
    }
    // The refused first: the followed ones write the user's file.
    struct Case {
        const char* name;
        std::string mentions;  // "" when the link is followed
    } cases[] = {
        {"sticky/planted.npy", "is another user's symbolic link in the sticky directory " + folder.file("sticky")},
        {"shared/planted.npy", "is another user's symbolic link to a file that is not theirs"},
        {"shared/dangling.npy", "is another user's symbolic link to a file that is not theirs"},
        {"sticky/chain.npy", "leads to " + folder.file("sticky/planted.npy") + ", which is another user's"},
        {"sticky/to-theirs.npy", "in the sticky directory"},
        {"sticky/mine.npy", ""},
        {"sticky/roots.npy", ""},
        {"shared/to-theirs.npy", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        const int status = runUnprivileged([&] {
            std::string error;
            const HeightField field{1, 1, {0}};
            const bool checked = checkOutputFile(path, &error);
            // The && binds tighter than the ?:, so 0 needs both an accepted check and a successful
            // write.
            if (c.mentions.empty()) return checked && writeHeightField(path, field, &error) ? 0 : 1;
            if (checked || error.rfind(path + ": ", 0) != 0 || error.find(c.mentions) == std::string::npos)
                return 2;
            // Reached once the check has refused with the right message; the write must refuse
            // too, or the child reports 3.
            return writeHeightField(path, field, &error) ? 3 : 0;
        });
        EXPECT_EQ(status, 0) << "1: not followed, 2: not refused by name, 3: written anyway";
        // Checked for refused links only, since following sticky/mine.npy or sticky/roots.npy
        // replaces this file's content with a height field.
        if (!c.mentions.empty()) {
            EXPECT_EQ(slurp(precious), "precious");
        }
    }
    // Confirms that the refused dangling link did not bring its target into being.
    EXPECT_FALSE(std::filesystem::exists(folder.file("private/new.npy")));
    HeightField written;
    std::string error;
    // This file began as the text "theirs", which is no .npy file, so reading it as a field shows
    // that the write through shared/to-theirs.npy arrived.
    EXPECT_TRUE(readHeightField(folder.file("shared/theirs.npy"), &written, &error)) << error;
}

// A write cut short leaves the old file byte for byte and nothing beside it:
// a write that fails (a file-size limit with SIGXFSZ ignored: EFBIG), and a
// signal during the write (the same limit's SIGXFSZ, which ends the program).
TEST(NpyFile, AWriteCutShortLeavesTheOldFileAndNoTemporary) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // 10000 floats are 40000 bytes, well past the 4096-byte limit set below, so the write cannot
    // complete.
    const HeightField large{100, 100, std::vector<float>(10000, 0.5f)};
    struct Case {
        const char* name;
        bool ignored;  // SIGXFSZ
        int signal;    // that ends the child, 0 when it exits
    } cases[] = {{"the write fails", true, 0}, {"a signal during the write", false, SIGXFSZ}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so what one leaves behind cannot show in the other's
        // listing.
        const std::string row = c.ignored ? "failed" : "signalled";
        const std::string out = folder.file(row + "/out.npy");
        folder.write(row + "/out.npy", "the old heights");
        // Forked directly because runUnprivileged turns a death by signal into -1, and here the
        // signal itself is checked. The size limit and signal setting also have to stay out of the
        // test process.
        const pid_t child = fork();
        if (child == 0) {
            // Passing the limit raises SIGXFSZ. Ignored, it lets write() fail with EFBIG; at its
            // default, it ends the process.
            std::signal(SIGXFSZ, c.ignored ? SIG_IGN : SIG_DFL);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            if (writeHeightField(out, large, &error)) _exit(1);
            // Also checks that the message carries the system's own text for EFBIG. _exit leaves
            // without running exit handlers or flushing buffers copied from the parent.
            _exit(error == out + ": cannot be written (File too large)" ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.signal) {
            // The child must die by the signal itself; tidying up and then exiting with a code
            // would not pass.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "status " << status << " (1: written, 2: another message)";
        }
        EXPECT_EQ(slurp(out), "the old heights");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.file(row)))
            names.push_back(entry.path().filename().string());
        // The target is the only name left, so neither a failed write nor a signal leaves a
        // temporary file beside it.
        EXPECT_EQ(names, std::vector<std::string>{"out.npy"});
    }
}

// The temporary file goes when a signal that ends the program arrives while
// it exists, and the program still ends by that signal; an ignored signal
// stays ignored.
TEST(NpyFile, TemporaryFilesGoWithTheSignalThatEndsTheProgram) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    struct Case {
        int signal;
        bool ignored;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false},
                 {SIGHUP, true}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
        // The trailing XXXXXX is the template form that mkstemp fills in. The real name is known
        // only in the child, so the parent counts files by the fixed part in front.
        const std::string pattern = folder.file("out.npy.tmp.XXXXXX");
        const pid_t child = fork();
        if (child == 0) {
            // Set before create(), so the temporary file meets the disposition already in place,
            // as in a program started with SIGHUP ignored under nohup.
            std::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
            TemporaryFile temporary;
            if (temporary.create(pattern) < 0) _exit(3);
            // raise() returns only after the signal has been handled. With the default action the
            // process ends here, and the next line is reached in the ignored cases alone.
            raise(c.signal);
            // 4 means the file vanished although the signal was ignored; 3 above means it could
            // not be created at all.
            _exit(std::filesystem::exists(temporary.name()) ? 0 : 4);  // no destructor runs
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        size_t left = 0;
        // Adds 1 for each name that starts with the fixed part of the pattern.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            left += entry.path().filename().string().rfind("out.npy.tmp.", 0) == 0;
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(left, 1u) << "the file stays while the program goes on";
            // The file left by an ignored signal would be counted in the next case, so the folder
            // is emptied. remove_all takes the folder too, hence the new one under the same path.
            std::filesystem::remove_all(folder.path());
            std::filesystem::create_directory(folder.path());
        } else {
            // Removing the file must not swallow the signal: the parent has to see the child ended
            // by that same signal.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
            EXPECT_EQ(left, 0u);
        }
    }
}
