// SPDX-License-Identifier: GPL-3.0-or-later
// Known-good images, byte for byte: each golden/NAME.prog compiles to NAME.rec and to every
// NAME[.quartz][.protect][.rs232].hex beside it (the choices named as movaldo-compile's).
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace movaldo::compiler;

namespace {

// Checks the compiler against stored files in two stages: records() covers the text from
// GenerateCode(), and image() covers the HEX file that BuildHexImage() makes of it. The rows come
// from the folder's contents, so adding files adds cases without a change here. An unreadable file
// ends the whole run through qFatal(), because the helpers return bytes and can't fail a single
// row.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

const QString kGolden = QStringLiteral(MOVALDO_TEST_DIR "/golden");

QByteArray golden(const QString& fileName)
{
    return readAll(kGolden + u'/' + fileName);
}

} // namespace

class TestGolden : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void records_data();
    void records();
    void image_data();
    void image();
};

void TestGolden::records_data()
{
    QTest::addColumn<QString>("name");
    const QStringList programs = QDir(kGolden).entryList({QStringLiteral("*.prog")}, QDir::Files);
    // An empty or misplaced folder must fail, or the test would have no golden program to check.
    QVERIFY(!programs.isEmpty());
    // Chopping five characters removes ".prog", leaving the name shared with the .rec file.
    for (const QString& program : programs)
        QTest::newRow(qPrintable(program)) << program.chopped(5);
}

void TestGolden::records()
{
    QFETCH(QString, name);
    // Latin-1 turns each byte into one character and back, so line ends and accented letters are
    // compared exactly.
    const GeneratedCode code =
        GenerateCode(QString::fromLatin1(golden(name + QStringLiteral(".prog"))));
    QVERIFY(code.diagnostics.empty());
    QCOMPARE(code.records.toLatin1(), golden(name + QStringLiteral(".rec")));
}

void TestGolden::image_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("image");
    const QStringList images = QDir(kGolden).entryList({QStringLiteral("*.hex")}, QDir::Files);
    QVERIFY(!images.isEmpty());
    // The program name is the part before the first dot, so a.quartz.hex belongs to a.prog. A
    // program's own name must therefore contain no dot.
    for (const QString& image : images)
        QTest::newRow(qPrintable(image))
            << image.section(u'.', 0, 0) + QStringLiteral(".prog") << image;
}

void TestGolden::image()
{
    QFETCH(QString, program);
    QFETCH(QString, image);
    // Takes the parts between the first and the last dot: a.quartz.rs232.hex has three dots and
    // gives quartz and rs232, while a.hex gives none.
    const QStringList options = image.split(u'.').mid(1, image.count(u'.') - 1);
    HexChoices choices;
    // Choices not named keep the defaults of HexChoices, so a changed default changes what the
    // plain names stand for. An unknown word fails instead of being ignored, which would test the
    // wrong image.
    for (const QString& option : options) {
        if (option == u"quartz")
            choices.quartz = true;
        else if (option == u"protect")
            choices.protect = true;
        else if (option == u"rs232")
            choices.sortieInversee = false;
        else
            QFAIL(qPrintable(QStringLiteral("unknown choice in the file name: ") + option));
    }
    const GeneratedCode code = GenerateCode(QString::fromLatin1(golden(program)));
    QCOMPARE(BuildHexImage(code.records, choices).toLatin1(), golden(image));
}

QTEST_GUILESS_MAIN(TestGolden)
#include "tst_golden.moc"
