#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/interprocess/exceptions.hpp>

#include "platform/MappedFile.h"
#include "tests/support/TempDir.h"

using mekvora::test::TempDir;
using mekvora::test::writeFile;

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
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    TempDir dir;
    writeFile(dir / "secret.txt", "x");
    std::filesystem::permissions(dir / "secret.txt", std::filesystem::perms::none);
    MappedFile file;
    EXPECT_THROW(file.open(dir / "secret.txt"), boost::interprocess::interprocess_exception);
}
