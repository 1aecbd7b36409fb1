// The document store on the real server: chunks written through the pointer make up the contents
// at commit, a rolled-back upload leaves the old contents, and the row lock refuses a second user.
#include "EError.h"
#include "TDbUtilsClass.h"
#include "TDocumentStore.h"
#include "TdmDataBase.h"
#include "TestDatabase.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DocumentStore : public DbTest {
protected:
    // Document 7 starts with the two bytes 01 02, and document 8 has NULL contents. The fixed ids
    // let the tests name them directly.
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        useAsMainConnection();
        db = TDbUtilsClass::getInstance();
        exec("INSERT INTO Doc (id, Descript, FileName, Format, Doc) OVERRIDING SYSTEM VALUE VALUES (7, "
             "'Паспорт', 'p.pdf', 'pdf', "
             "'\\x0102'::bytea), (8, 'Пустой', 'e.txt', 'txt', NULL)");
    }

    QString file(const QByteArray& bytes) {
        // The counter gives each call a new file (f0.bin, f1.bin, ...) in the temporary folder, so
        // one upload never reads another's file.
        const QString path = folder.filePath(QString("f%1.bin").arg(files++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray pointerOf(int id) {
        // The pointer is the first column of pointerQuery. For document 7 it is 16 bytes, and for
        // document 8, whose contents are NULL, it is null.
        return db->openQuery(TDocumentStore::pointerQuery(id))->value(0).toByteArray();
    }
    QByteArray contentsOf(int id) {
        return db->openQuery(QString("Select DOC, FileName from DOC where id=%1").arg(id))
            ->value(0)
            .toByteArray();
    }

    // Uploads and their large objects still waiting for a commit.
    int waiting() {
        // The upload rows and large objects are added together, so a result of 0 means neither
        // kind is left over.
        return db
            ->openQuery("SELECT (SELECT count(*) FROM DocUploads) + (SELECT count(*) FROM "
                        "pg_largeobject_metadata)")
            ->value(0)
            .toInt();
    }

    TDbUtilsClass* db = nullptr;
    QTemporaryDir folder;
    int files = 0;
};

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

TEST_F(DocumentStore, ChunksMakeUpTheContentsAtCommit) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    EXPECT_EQ(pointerOf(7).size(), 16);
    EXPECT_TRUE(db->openQuery(TDocumentStore::pointerQuery(8))->value(0).isNull())
        << "null contents, no pointer";

    // A file of 1,200,000 bytes makes the progress callback run three times during one upload.
    const QByteArray big = randomBytes(1200000);
    connection.beginTransaction();
    int steps = 0;
    TDocumentStore::uploadFile(pointerOf(7), file(big), [&steps] { ++steps; });
    connection.commit();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(contentsOf(7), big);
    EXPECT_EQ(db->openQuery("SELECT DATALENGTH(Doc.Doc) Size FROM Doc WHERE id=7")->value(0).toInt(),
              1200000);
    EXPECT_EQ(waiting(), 0) << "nothing waits after commit";

    // A smaller file replaces everything; an empty one leaves empty contents.
    const QByteArray small = randomBytes(10);
    connection.beginTransaction();
    TDocumentStore::uploadFile(pointerOf(7), file(small), {});
    connection.commit();
    EXPECT_EQ(contentsOf(7), small);
    connection.beginTransaction();
    // An empty file gives empty contents, not NULL, as the next two checks show.
    TDocumentStore::uploadFile(pointerOf(7), file({}), {});
    connection.commit();
    EXPECT_EQ(contentsOf(7), QByteArray(""));
    EXPECT_FALSE(db->openQuery("SELECT Doc FROM Doc WHERE id=7")->value(0).isNull());
}

TEST_F(DocumentStore, ARolledBackUploadLeavesTheOldContents) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    connection.beginTransaction();
    TDocumentStore::uploadFile(pointerOf(7), file(randomBytes(600000)), {});
    connection.rollback();
    // After the rollback the contents are still the two bytes set in SetUp.
    EXPECT_EQ(contentsOf(7), QByteArray("\x01\x02"));
    EXPECT_EQ(waiting(), 0);
}

// A document deleted in the transaction that uploads it leaves nothing behind at commit.
TEST_F(DocumentStore, AnUploadOfADocumentDeletedMeanwhileLeavesNothing) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    connection.beginTransaction();
    TDocumentStore::uploadFile(pointerOf(7), file(randomBytes(600000)), {});
    // The DocLinks rows are deleted first because they refer to the document (a link to a missing
    // Doc is refused as an integrity violation in the data-access tests).
    db->runSQL("DELETE FROM DocLinks WHERE DocId=7");
    db->runSQL("DELETE FROM Doc WHERE id=7");
    connection.commit();
    EXPECT_EQ(waiting(), 0);
}

TEST_F(DocumentStore, ALockedOrDeletedDocumentIsReported) {
    TDbConnection& connection = TdmDataBase::instance().adoOrtaDatabase();
    auto other = openProgramConnection();
    other->beginTransaction();
    // The second connection holds the row lock in its own open transaction until its rollback at
    // the end of the test.
    other->openQuery("SELECT id FROM Doc WHERE id=7 FOR UPDATE");
    connection.beginTransaction();
    try {
        // lockDocument reports a lock held by another connection, and a missing id, by throwing
        // EError with a message for the user.
        TDocumentStore::lockDocument(7);
        ADD_FAILURE() << "a document locked by another user was locked again";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), "Документ редактируется другим пользователем.");
    }
    try {
        TDocumentStore::lockDocument(12345);
        ADD_FAILURE() << "a missing document was locked";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), "Документ был удален.");
    }
    connection.rollback();
    other->rollback();
}

// The path of a type in the type tree: the type, then its parent.
TEST_F(DocumentStore, ThePathOfAnInstrumentType) {
    exec("INSERT INTO tMiTypes (id, ParentId, fName) OVERRIDING SYSTEM VALUE VALUES (1, NULL, 'Давление'), "
         "(2, 1, 'Манометры'), "
         "(3, 2, 'МП-100')");
    // For id 3 the result holds the type and then its parent, without the grandparent; for the
    // root id 1 it is the type's name alone.
    EXPECT_EQ(db->openQuery("SELECT dbo.com_GetMITPathEx(3, '»', 0, 2)")->value(0).toString(),
              "МП-100»Манометры");
    EXPECT_EQ(db->openQuery("SELECT dbo.com_GetMITPathEx(1, '»', 0, 2)")->value(0).toString(), "Давление");
}
