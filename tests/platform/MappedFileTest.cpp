#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/interprocess/exceptions.hpp>

#include "platform/MappedFile.h"
#include "tests/support/TempDir.h"

using mekvora::test::TempDir;
using mekvora::test::writeFile;

// The type cache of the undefined-behaviour checker's vptr check: present only in a program built with it.
extern "C" __attribute__((weak)) unsigned long __ubsan_vptr_type_cache[];

namespace {
bool VptrCheckerPresent()
{
    // Read through a volatile so that the weak symbol's address is tested at run time.
    unsigned long* volatile cache = __ubsan_vptr_type_cache;
    return cache != nullptr;
}
}  // namespace

TEST(MappedFile, StatesAndViews)
{
    TempDir dir;
    MappedFile file;
    EXPECT_EQ(file.state(), MappedFile::NotOpened);

    writeFile(dir / "a.txt", std::string("line 1\r\n\xFFz\0end", 13));
    file.open(dir / "a.txt");
    EXPECT_EQ(file.state(), MappedFile::Read);
    ASSERT_EQ(file.size(), 13u);
    EXPECT_EQ(file.text(), std::string_view("line 1\r\n\xFFz\0end", 13));

    writeFile(dir / "empty.txt", "");
    file.open(dir / "empty.txt");
    EXPECT_EQ(file.state(), MappedFile::Read);
    EXPECT_EQ(file.size(), 0u);
    EXPECT_TRUE(file.text().empty());

    file.open(dir / "missing.txt");
    EXPECT_EQ(file.state(), MappedFile::NotAFile);
    file.open(dir.path());
    EXPECT_EQ(file.state(), MappedFile::NotAFile);

    file.close();
    EXPECT_EQ(file.state(), MappedFile::NotOpened);
    EXPECT_EQ(file.data(), nullptr);
}

TEST(MappedFile, UnreadableFileRaises)
{
    // A regular file that cannot be opened, for any user: the process may open no further file.
    // The vptr checker probes the memory of the exception being made through a pipe of its own, which
    // that limit refuses; it then takes the exception for an object of no type.
    if (VptrCheckerPresent())
        GTEST_SKIP() << "the vptr checker needs two descriptors the test takes away";
    TempDir dir;
    writeFile(dir / "secret.txt", "x");
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    MappedFile file;
    bool raised = false;
    try {
        file.open(dir / "secret.txt");
    } catch (const boost::interprocess::interprocess_exception&) {
        raised = true;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(raised);
    EXPECT_EQ(file.state(), MappedFile::NotOpened);
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_EQ(file.size(), 0u);
}

TEST(MappedFile, ASecondOpenReleasesTheFirstAndAFailedQueryRaises)
{
    TempDir dir;
    writeFile(dir / "a.txt", "first file");
    writeFile(dir / "b.txt", "second");
    MappedFile file;
    file.open(dir / "a.txt");
    ASSERT_EQ(file.text(), "first file");
    file.open(dir / "b.txt");
    EXPECT_EQ(file.text(), "second");

    // A name longer than any the file system allows fails the status query for another reason than a
    // missing path.
    bool raised = false;
    try {
        file.open(dir / std::string(300, 'n'));
    } catch (const std::filesystem::filesystem_error&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(file.state(), MappedFile::NotOpened);
    EXPECT_EQ(file.data(), nullptr);
}
