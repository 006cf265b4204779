// Reading a data file that may be anything, and quoting what it holds in a one-line message.
#include "common/text_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/data_files.h"

namespace {

using text_file::FileText;

// Tests two sides of handling a data file: reading it into a FileText, and turning its contents
// into short messages. The fixture gives each read test its own scratch folder, made in the
// constructor, filled through Write and removed in the destructor. Those tests compare
// ReadTextFile, which drops a leading byte order mark, with ReadRegularFile, which takes the
// caller's cap and keeps the bytes as they are. The later tests need no folder, as they call the
// quoting, size naming and reporting functions directly.
class DataFileRead : public ::testing::Test {
protected:
    DataFileRead() {
        // mkdtemp overwrites the six X's in place, so dir_ holds the real folder name afterwards.
        dir_ = ::testing::TempDir() + "coopdash-text-XXXXXX";
        // ADD_FAILURE is used because the fatal ASSERT macros return from the function, which a
        // constructor does not allow.
        if (mkdtemp(dir_.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
    }
    ~DataFileRead() override {
        // With an error code remove_all reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

TEST_F(DataFileRead, OnlyARegularFileIsReadAndNothingWaitsOnAPipe) {
    for (testsupport::NotAFile k : testsupport::kNotFiles) {
        SCOPED_TRACE(testsupport::NotAFileName(k));
        const std::string path = dir_ + "/data.txt";
        testsupport::MakeNotAFile(k, path);
        // A fatal assertion inside a helper only leaves that helper, so the test has to stop
        // itself here.
        ASSERT_FALSE(HasFatalFailure());
        // Set up before the read, because an ordinary open of a pipe for reading blocks until a
        // writer appears.
        testsupport::FifoNet net(path);
        const FileText f = text_file::ReadTextFile(path);
        EXPECT_FALSE(f.ok);
        EXPECT_FALSE(f.missing);
        EXPECT_EQ(f.problem, "not a regular file");
        EXPECT_TRUE(f.text.empty());
    }
    const FileText missing = text_file::ReadTextFile(dir_ + "/absent.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.problem.empty());
}

TEST_F(DataFileRead, TheCapHoldsExactlyAndAnOversizedFileIsRefusedUnread) {
    const size_t cap = 4096;
    struct Case {
        const char* name;
        size_t bytes;
        bool ok;
    } cases[] = {{"empty", 0, true}, {"at the cap", cap, true}, {"one byte over", cap + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileText f = text_file::ReadRegularFile(Write("f", std::string(c.bytes, 'x')), cap);
        EXPECT_EQ(f.ok, c.ok) << f.problem;
        // A refused file yields no text at all, not its first 4096 bytes.
        EXPECT_EQ(f.text.size(), c.ok ? c.bytes : 0u);
        if (!c.ok) {
            EXPECT_EQ(f.problem, "over 4 KiB");
        }
    }
    // Far more than this machine could hold: refused from its size alone.
    const std::string huge = dir_ + "/huge.txt";
    // The shift is done in off_t because 1 << 36, which is 64 GiB, would overflow an int.
    testsupport::MakeSparseFile(huge, off_t{1} << 36);
    const FileText f = text_file::ReadTextFile(huge);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.problem, "over 1 MiB");
}

TEST_F(DataFileRead, TextLosesALeadingByteOrderMarkAndNothingElse) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"\xEF\xBB\xBFkind road\n", "kind road\n"},
        {"\xEF\xBB\xBF", ""},
        {"kind\xEF\xBB\xBF road", "kind\xEF\xBB\xBF road"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // one mark only
        {"\xEF\xBB", "\xEF\xBB"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("bom.txt", c.bytes);
        EXPECT_EQ(text_file::ReadTextFile(path).text, c.text);
        EXPECT_EQ(text_file::ReadRegularFile(path, 100).text, c.bytes);  // binary: as it is
    }
}

TEST(QuoteForMessage, ControlsAreEscapedTextIsKeptAndLongInputIsCut) {
    // The limit counts characters of the input, not bytes of the output: four newlines with a
    // limit of 2 give two escapes, four characters long, then the dots. The NUL case passes its
    // length of 8, since a string built from the bare literal would end at "nul".
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {"terms_url", 60, "terms_url"},
        {"a\nb\tc\rd", 60, "a\\nb\\tc\\rd"},
        {"\x1b[2Jwiped", 60, "\\x1b[2Jwiped"},
        {std::string("nul\0here", 8), 60, "nul\\x00here"},
        {"del\x7f", 60, "del\\x7f"},
        {"caf\xC3\xA9", 60, "caf\xC3\xA9"},       // UTF-8 stays
        {"bad\xFFtail", 60, "bad\\xfftail"},      // not UTF-8
        {"\xC3", 60, "\\xc3"},                    // a sequence cut short
        {"\xED\xA0\x80", 60, "\\xed\\xa0\\x80"},  // a surrogate
        {"c1\xC2\x9B"
         "31m",
         60, "c1\\xc2\\x9b31m"},  // the 8-bit escape
        {"abcdef", 3, "abc..."},
        {"abc", 3, "abc"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},  // never half a character
        {"\n\n\n\n", 2, "\\n\\n..."},
        {"", 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(text_file::QuoteForMessage(c.in, c.max), c.out);
    }
    const std::string tenKb(10000, 'k');
    EXPECT_EQ(text_file::QuoteForMessage(tenKb), std::string(60, 'k') + "...");
    // Each escape byte grows to four characters, so 60 of them and the dots come to at most 243.
    EXPECT_LE(text_file::QuoteForMessage(std::string(10000, '\x1b')).size(), 4u * 60 + 3);
}

TEST(SizeName, SaysTheCapAsAReaderWould) {
    EXPECT_EQ(text_file::SizeName(size_t{1} << 20), "1 MiB");
    EXPECT_EQ(text_file::SizeName(size_t{64} << 20), "64 MiB");
    // 1536 is one and a half KiB, and a size that is not a whole number of units is given in
    // bytes.
    EXPECT_EQ(text_file::SizeName(1536), "1536 bytes");
    EXPECT_EQ(text_file::SizeName(2048), "2 KiB");
    EXPECT_EQ(text_file::SizeName(1), "1 byte");
}

TEST(ReportOnce, ALineIsPrintedOncePerPlaceItComesFrom) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(text_file::ReportOnce("clothes: line 3 is bad", "/a/clothes.txt"));
    EXPECT_FALSE(text_file::ReportOnce("clothes: line 3 is bad", "/a/clothes.txt"));
    // The same line from another path counts as new, though the path itself is not printed, so the
    // expected output holds that line twice.
    EXPECT_TRUE(text_file::ReportOnce("clothes: line 3 is bad", "/b/clothes.txt"));
    EXPECT_TRUE(text_file::ReportOnce("clothes: line 4 is bad", "/a/clothes.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "clothes: line 3 is bad\nclothes: line 3 is bad\nclothes: line 4 is bad\n");
}

}  // namespace
