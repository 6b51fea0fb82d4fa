// The data folder: beside the executable when it takes files, else the per-user folder, made when missing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/data_folder.h"
#include "support/qt_printers.h"

namespace {

TEST(DataFolderTest, BesideTheExecutableWhenWritableElseThePerUserFolderCreated) {
    QTemporaryDir dir;
    const QString exe = QDir(dir.path()).filePath("bin");
    const QString perUser = QDir(dir.path()).filePath("home/.local/share/MorvekPLC");
    ASSERT_TRUE(QDir().mkpath(exe));

    const auto beside = morvek::files::chooseDataFolder(exe, perUser);
    EXPECT_EQ(beside.path, exe);
    EXPECT_FALSE(beside.perUser);
    EXPECT_FALSE(QFile::exists(perUser));
    EXPECT_EQ(QDir(exe).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "the write check leaves nothing behind";

    // A folder below a regular file can take no file, whoever runs the test.
    QFile blocker(QDir(dir.path()).filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = QDir(dir.path()).filePath("file/bin");
    const auto first = morvek::files::chooseDataFolder(unwritable, perUser);
    EXPECT_EQ(first.path, perUser);
    EXPECT_TRUE(first.perUser);
    EXPECT_TRUE(first.created);
    EXPECT_TRUE(QDir(perUser).exists());

    const auto second = morvek::files::chooseDataFolder(unwritable, perUser);
    EXPECT_EQ(second.path, perUser);
    EXPECT_FALSE(second.created) << "said once: the folder exists now";
}

}  // namespace
