#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/DateTimeUtils.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "transfer/uCsvImport.h"
#include "transfer/uCsvReading.h"
#include "transfer/uCustomerImport.h"
#include "transfer/uProductsImport.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

Q_DECLARE_METATYPE(TImportType)

namespace {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// Rows as "a|b|c" texts, for compact comparisons.
QStringList flat(const TImportRows& rows)
{
    QStringList out;
    for (const TImportRow& row : rows)
        out.append(row.join(QLatin1Char('|')));
    return out;
}

QVector<TImportLink> linksOf(const QStringList& captions, const QStringList& columns)
{
    QVector<TImportLink> links;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i) != NoneLink())
            links.append({columns.at(i), captions.value(i), i});
    return links;
}

} // namespace

class TestImports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    // Each customer dialect as the program that wrote it does, read from a real file.
    void customerDialects_data()
    {
        QTest::addColumn<TImportType>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("ACT! keeps a quoted comma")
            << TImportType::Act << QByteArray("\"Smith, John\",\"Acme\"\r\n\"Ann Lee\",\"Bolt Ltd\"\r\n")
            << QStringList{"Smith, John|Acme", "Ann Lee|Bolt Ltd"};
        QTest::newRow("Excel turns the comma into a space")
            << TImportType::Other << QByteArray("\"Smith, John\",Acme\r\nAnn Lee,Bolt Ltd\r\n")
            << QStringList{"Smith  John|Acme", "Ann Lee|Bolt Ltd"};
        QTest::newRow("Outlook fills empty values")
            << TImportType::Outlook << QByteArray("\"Ann\",,\"Baker\",\r\n,\"x\",\"y\",\"z\"\r\n")
            << QStringList{"Ann||Baker|", "|x|y|z"};
        QTest::newRow("12\" Pizza quoted")
            << TImportType::Act << QByteArray("\"12\" Pizza\",\"Oven\"\n") << QStringList{"12' Pizza|Oven"};
        QTest::newRow("12\" Pizza unquoted") << TImportType::OutlookExpress << QByteArray("12\" Pizza,Oven\n")
                                             << QStringList{"12' Pizza|Oven"};
        QTest::newRow("O'Brien") << TImportType::Goldmine << QByteArray("\"Sean O'Brien\",\"O'Brien & Co\"\n")
                                 << QStringList{"Sean O'Brien|O'Brien & Co"};
        const QByteArray uneven(
            "\"a\",\"b\",\"c\"\n\"d\",\"e\"\n\"f\",\"g\",\"h\",\"i\"\n\"j\",\"k\",\"l\"\n");
        QTest::newRow("Maximizer drops other lengths")
            << TImportType::Maximizer << uneven << QStringList{"a|b|c", "j|k|l"};
        QTest::newRow("others pad shorter rows")
            << TImportType::Goldmine << uneven << QStringList{"a|b|c", "d|e|", "f|g|h|i", "j|k|l"};
        QTest::newRow("blank and quoteless lines give no row")
            << TImportType::Act << QByteArray("\"a\",\"b\"\r\n\r\nno quotes here\r\n\"c\",\"d\"")
            << QStringList{"a|b", "c|d"};
        QTest::newRow("quoted line break, quoted dialect")
            << TImportType::Act << QByteArray("\"Ann\",\"Line one\r\nline two\"\r\n\"Bob\",\"x\"\r\n")
            << QStringList{"Ann|Line one\nline two", "Bob|x"};
        QTest::newRow("quoted line break, Excel")
            << TImportType::Other << QByteArray("Ann,\"Line one, and\nline two\"\nBob,x\n")
            << QStringList{"Ann|Line one  and\nline two", "Bob|x"};
        QTest::newRow("a quote that never closes joins no lines")
            << TImportType::Other << QByteArray("\"Unclosed, x\nBob,y\n")
            << QStringList{"Unclosed,|", "Bob|y"};
        QTest::newRow("standard: doubled quotes, line breaks, commas")
            << TImportType::Standard
            << QByteArray("Name,Note\r\n\"Smith, John\",\"He said \"\"hi\"\"\r\nthen left\"\r\n\r\nAnn,\r\n")
            << QStringList{"Name|Note", "Smith, John|He said \"hi\"\r\nthen left", "Ann|"};
        {
            // One stray quote does not swallow the lines after it; a value may run over 100 breaks.
            QByteArray stray = "Ann,\"stray quote\n";
            QStringList strayRows{"Ann|stray quote"};
            for (int i = 1; i <= 300; ++i) {
                stray += "Name " + QByteArray::number(i) + ",Co\n";
                strayRows << QString("Name %1|Co").arg(i);
            }
            QTest::newRow("standard: a stray quote joins no lines")
                << TImportType::Standard << stray << strayRows;
            QByteArray longValue = "Ann,\"l0";
            QString longText = "l0";
            for (int i = 1; i <= 100; ++i) {
                longValue += "\nl" + QByteArray::number(i);
                longText += QString("\nl%1").arg(i);
            }
            QTest::newRow("standard: a value over 100 line breaks")
                << TImportType::Standard << longValue + "\"\nBob,x\n"
                << QStringList{"Ann|" + longText, "Bob|x"};
        }
        QTest::newRow("standard: a quote that never closes joins no lines")
            << TImportType::Standard << QByteArray("Name,Note\n\"Unclosed,x\nBob,y\n")
            << QStringList{"Name|Note", "Unclosed,x|", "Bob|y"};
        QTest::newRow("standard: semicolons")
            << TImportType::Standard << QByteArray("Name;Price\n\"Bolt; small\";1,50\n")
            << QStringList{"Name|Price", "Bolt; small|1,50"};
        QTest::newRow("standard: UTF-8 with BOM")
            << TImportType::Standard << QByteArray("\xEF\xBB\xBFName\n\"Zo\xC3\xAB M\xC3\xBCller\"\n")
            << QStringList{"Name", QString::fromUtf8("Zo\xC3\xAB M\xC3\xBCller")};
        QTest::newRow("standard: Windows-1252")
            << TImportType::Standard << QByteArray("Name;City\nZo\xEB M\xFCller;K\xF6ln \x80\n")
            << QStringList{"Name|City",
                           QString::fromUtf8("Zo\xC3\xAB M\xC3\xBCller|K\xC3\xB6ln \xE2\x82\xAC")};
    }
    void customerDialects()
    {
        QFETCH(TImportType, type);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        TempProgramDir dir;
        TImportRows read;
        QVERIFY(ReadCustomerFile(writeFile(dir.file("in.csv"), file), type, false, read));
        FixRowLengths(read, type == TImportType::Maximizer);
        QCOMPARE(flat(read), rows);
    }

    // The product dialect: every comma separates, quotes go, other lengths are dropped.
    void productDialect()
    {
        TempProgramDir dir;
        TImportRows rows;
        QVERIFY(ReadProductFile(writeFile(dir.file("p.csv"), "Chair,CH-1,9\r\nTable,TB-2,120.00\r\n"
                                                             "Desk,\"D,1\",5\r\n\r\nLamp,L-1,$1250.00,\r\n"),
                                false, rows));
        FixRowLengths(rows, true);
        QCOMPARE(flat(rows), (QStringList{"Chair|CH-1|9", "Table|TB-2|120.00", "Lamp|L-1|$1250.00"}));
        QVERIFY(!ReadProductFile(dir.file("missing.csv"), true, rows));
    }

    // The preview reads 60 lines; the chosen start row and the title row are left out of the import.
    void startRowAndTitles()
    {
        TempProgramDir dir;
        QByteArray text = "\"Export of 2026\"\r\n\r\n\"FullName\",\"CompanyName\"\r\n";
        for (int i = 1; i <= 70; ++i)
            text += "\"Name " + QByteArray::number(i) + "\",\"Co\"\r\n";
        const QString file = writeFile(dir.file("c.csv"), text);
        TImportRows preview;
        QVERIFY(ReadCustomerFile(file, TImportType::Act, true, preview));
        QCOMPARE(preview.size(), 59); // 60 lines, one of them blank
        QCOMPARE(preview.at(1), (QStringList{"FullName", "CompanyName"}));

        TImportRows rows;
        QVERIFY(ReadCustomerFile(file, TImportType::Act, false, rows));
        SkipLeadingRows(rows, 2, true, false);
        QCOMPARE(rows.size(), 70);
        QCOMPARE(rows.first(), (QStringList{"Name 1", "Co"}));

        TImportRows single{{"only"}};
        SkipLeadingRows(single, 5, true, false);
        QCOMPARE(single.size(), 1); // never the last remaining row

        // Found by fuzzing: a title row longer than every row under it leaves none, and names each.
        TImportRows fuzzed;
        TSkippedRows skipped;
        QVERIFY(ReadCustomerFile(PELLOMAR_TEST_SOURCE_DIR "/fuzz/corpus/fuzz_csv/titles-longer-than-every-row.csv",
                                 TImportType::Maximizer, false, fuzzed, &skipped));
        SkipLeadingRows(fuzzed, 3, true, true, &skipped);
        QVERIFY(fuzzed.isEmpty());
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped.first().Line, 4);
    }

    // Rows left out are named by the line they begin on: other lengths against the titles, lines
    // without a quoted value; lines above the first row are the user's choice and not named.
    void skippedRowsAreNamed()
    {
        TempProgramDir dir;
        const QString file = writeFile(dir.file("m.csv"), "Contacts exported 2026\r\n"
                                                          "\"FullName\",\"CompanyName\",\"City\"\r\n"
                                                          "\"Ann\",\"A\",\"X\"\r\n"
                                                          "\"Bob\",\"B\"\r\n"
                                                          "no quotes here\r\n"
                                                          "\"Cy\",\"C\",\"Y\",\"extra\"\r\n"
                                                          "\"Di\",\"D\",\"Multi\r\nline\"\r\n"
                                                          "\"Ed\",\"E\"\r\n");
        TImportRows rows;
        TSkippedRows skipped;
        QVERIFY(ReadCustomerFile(file, TImportType::Maximizer, false, rows, &skipped));
        SkipLeadingRows(rows, 1, true, true, &skipped);
        QCOMPARE(flat(rows), (QStringList{"Ann|A|X", "Di|D|Multi\nline"}));
        QCOMPARE(rows.at(1).Line, 7);
        const QString message = ImportedMessage(int(rows.size()), skipped);
        QCOMPARE(message,
                 QString("Your information has now been Imported!\r\n\r\n2 rows stored, 4 skipped:\r\n"
                         "line 4: 2 values where 3 expected\r\n"
                         "line 5: no value in double quotes\r\n"
                         "line 6: 4 values where 3 expected\r\n"
                         "line 9: 2 values where 3 expected"));

        TImportRows standard;
        QVERIFY(ReadCustomerFile(writeFile(dir.file("s.csv"), "Name,Note\r\n\"a\",\"x\r\ny\"\r\n\r\nb,z"),
                                 TImportType::Standard, false, standard));
        QCOMPARE(standard.size(), 3);
        QCOMPARE((QVector<int>{standard.at(0).Line, standard.at(1).Line, standard.at(2).Line}),
                 (QVector<int>{1, 2, 5}));

        TSkippedRows many;
        for (int line = 10; line < 17; ++line)
            many.append({line, "no value in double quotes"});
        QCOMPARE(ImportedMessage(1, many, "A note."),
                 QString("Your information has now been Imported!\r\n\r\n1 row stored, 7 skipped:\r\n"
                         "line 10: no value in double quotes\r\nline 11: no value in double quotes\r\n"
                         "line 12: no value in double quotes\r\nline 13: no value in double quotes\r\n"
                         "line 14: no value in double quotes\r\n(and 2 more)\r\n\r\nA note."));
    }

    // A standard file read as a stream gives the rows of its whole text read at once, also where a
    // block of the reading ends inside a character, between CR and LF or inside a quoted value, and
    // where the only byte that is not UTF-8 comes after the first block.
    void streamedStandardFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Short lines up to the end of the first block, so that no line comes near what a row may hold.
        QByteArray fill;
        while (fill.size() < 1024 * 1024 - 7 - 100)
            fill += QByteArray(99, 'x') + '\n';
        fill += QByteArray(1024 * 1024 - 7 - fill.size(), 'x');
        QTest::newRow("short") << QByteArray("Name;Note\r\n\"a\";\"x\r\ny\"\r\n\r\nb;z");
        QTest::newRow("character across blocks") << "A,B\n" + fill + ",\xC3\xA9t\xC3\xA9\n" + "c,d";
        QTest::newRow("CR LF across blocks") << "A,B\r\n" + fill.left(fill.size() - 4) + ",x\r\nc,d\r\n";
        QTest::newRow("quoted value across blocks") << "A,B\n" + fill.left(fill.size() - 9) + ",\"q\r\nr\",s\n";
        QTest::newRow("stray quote at the end") << "A,B\n" + fill + ",\"open\nc,d\ne,f";
        QTest::newRow("Windows-1252 after a block") << "A,B\n" + fill + ",M\xFCller\n\xE9,\x80\n";
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFName,City\r\nA,B\r\n");
        QTest::newRow("empty") << QByteArray();
    }
    void streamedStandardFile()
    {
        QFETCH(QByteArray, bytes);
        TempProgramDir dir;
        const QString file = writeFile(dir.file("s.csv"), bytes);
        const TImportRows whole = ReadStandardCsv(DecodeImportText(bytes));
        TImportRows streamed;
        QVERIFY(ReadCustomerFile(file, TImportType::Standard, false, streamed));
        QCOMPARE(streamed.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            QCOMPARE(streamed.at(i), whole.at(i));
            QCOMPARE(streamed.at(i).Line, whole.at(i).Line);
        }
        int counted = 0;
        QVERIFY(ReadStandardCsvFile(file, -1, [&](TImportRow& row) {
            QCOMPARE(row.size(), whole.at(counted).size());
            ++counted;
        }, false));
        QCOMPARE(counted, whole.size());
        TImportRows preview;
        QVERIFY(ReadCustomerFile(file, TImportType::Standard, true, preview));
        QCOMPARE(preview.size(), qMin(whole.size(), qsizetype(kPreviewLines)));
    }

    // The import of a file read as a stream stores what the rows read whole would store, with the
    // same rows named as skipped: first rows left out, titles, other lengths dropped or padded.
    void streamedImport_data()
    {
        QTest::addColumn<int>("firstDataRow");
        QTest::addColumn<bool>("titles");
        QTest::addColumn<bool>("dropOthers");
        QTest::newRow("titles") << 1 << true << false;
        QTest::newRow("from the third row") << 3 << true << true;
        QTest::newRow("no titles, dropped") << 2 << false << true;
        QTest::newRow("beyond the last row") << 40 << true << false;
        QTest::newRow("the last two rows") << 6 << true << false;
    }
    void streamedImport()
    {
        QFETCH(int, firstDataRow);
        QFETCH(bool, titles);
        QFETCH(bool, dropOthers);
        TestDatabase db;
        const QString file = writeFile(db.dir.file("c.csv"), "Exported 2026\r\nFullName,City,Notes\r\n"
                                                             "Ann,Leeds,a\r\nBob,York\r\nCy,Hull,c,extra\r\n"
                                                             "Di,Bath,d\r\nEd\r\nFay,Ely,\"f\r\ng\"\r\n");
        const QVector<TImportLink> links{{"FullName", "", 0}, {"City", "", 1}, {"Notes", "", 2}};
        auto storedRows = [] {
            QStringList out;
            for (const TRow& row : Db::select("select * from Customers order by CustomerID"))
                out << row.text("FullName") + '|' + row.text("City") + '|' + row.text("Notes");
            Db::exec("delete from Customers");
            return out;
        };
        TImportRows rows;
        QVERIFY(ReadCustomerFile(file, TImportType::Standard, false, rows));
        TSkippedRows wholeSkipped;
        SkipLeadingRows(rows, firstDataRow, titles, dropOthers, &wholeSkipped);
        StoreImportRows(CustomerTarget(), links, rows, false);
        const QStringList whole = storedRows();

        const TRowReader read = [&file](const std::function<void(TImportRow&)>& onRow, bool values) {
            return ReadStandardCsvFile(file, -1, onRow, values);
        };
        const TImportChoices choices{firstDataRow, titles, dropOthers};
        QCOMPARE(CountImportRows(read, choices), whole.size());
        TSkippedRows skipped;
        int stored = 0;
        int lastDone = 0, lastTotal = 0;
        QVERIFY(ImportFileRows(CustomerTarget(), links, read, choices, false, &skipped, &stored, int(whole.size()),
                               [&](int done, int total) {
                                   lastDone = done;
                                   lastTotal = total;
                               }));
        QCOMPARE(storedRows(), whole);
        QCOMPARE(stored, whole.size());
        QCOMPARE(lastDone, int(whole.size()));
        QCOMPARE(lastTotal, int(whole.size()));
        QCOMPARE(ImportedMessage(stored, skipped), ImportedMessage(int(rows.size()), wholeSkipped));

        const TRowReader missing = [&db](const std::function<void(TImportRow&)>& onRow, bool values) {
            return ReadStandardCsvFile(db.dir.file("missing.csv"), -1, onRow, values);
        };
        QCOMPARE(CountImportRows(missing, choices), -1);
        QVERIFY(!ImportFileRows(CustomerTarget(), links, missing, choices, false, nullptr, nullptr));
    }

    // The other customer types and the products read as a stream store what they store read whole, with
    // the same lines named as skipped: lines without quotes above and below the first row, rows of other
    // lengths, a value over two lines, a stray quote.
    // A file saved with a byte order mark: the mark is no part of the first value.
    void byteOrderMarkIsDropped_data()
    {
        QTest::addColumn<int>("type");
        for (const TImportType type : {TImportType::Act, TImportType::Maximizer, TImportType::Outlook,
                                       TImportType::Other})
            QTest::addRow("type %d", int(type)) << int(type);
    }
    void byteOrderMarkIsDropped()
    {
        QFETCH(int, type);
        TestDatabase db;
        const QString file = writeFile(db.dir.file("bom.csv"), "\xEF\xBB\xBF\"Ann\",\"Leeds\"\r\n\"Bob\",\"York\"\r\n");
        int rows = 0;
        QStringList first;
        ReadCustomerFileRows(file, TImportType(type), -1, [&](TImportRow& row) {
            if (rows++ == 0)
                first = row;
        });
        QCOMPARE(rows, 2);
        QCOMPARE(first.value(0), QString("Ann"));
    }

    void streamedOtherTypes_data()
    {
        QTest::addColumn<int>("type"); // -1: products
        QTest::addColumn<int>("firstDataRow");
        for (const int first : {1, 3}) {
            for (const TImportType type : {TImportType::Act, TImportType::Maximizer, TImportType::Outlook,
                                           TImportType::Other})
                QTest::addRow("type %d from row %d", int(type), first) << int(type) << first;
            QTest::addRow("products from row %d", first) << -1 << first;
        }
    }
    void streamedOtherTypes()
    {
        QFETCH(int, type);
        QFETCH(int, firstDataRow);
        TestDatabase db;
        const QString file = writeFile(db.dir.file("o.csv"),
                                       "no quotes above\r\n\"Exported\"\r\n\"FullName\",\"City\",\"Notes\"\r\n"
                                       "\"Ann\",\"Leeds\",\"a\"\r\nno quotes between\r\n\"Bob\",\"York\"\r\n"
                                       "\"Cy\",\"Hull\",\"c\",\"extra\"\r\n\"Di\",\"Bath\",\"two\r\nlines\"\r\n"
                                       "\"Ed, stray\r\n\"Fay\",\"Ely\",\"f\"\r\n");
        const bool products = type < 0;
        const TImportTarget target = products ? ProductTarget() : CustomerTarget();
        const QVector<TImportLink> links =
            products ? QVector<TImportLink>{{"ProductCategory", "", 0}, {"ProductModel", "", 1}, {"Price", "", 2}}
                     : QVector<TImportLink>{{"FullName", "", 0}, {"City", "", 1}, {"Notes", "", 2}};
        const QString table = products ? "Products" : "Customers";
        auto storedRows = [&] {
            QStringList out;
            for (const TRow& row : Db::select("select * from " + table))
                for (const TImportLink& link : links)
                    out << row.text(link.column);
            Db::exec("delete from " + table);
            return out;
        };
        const bool dropOthers = products || TImportType(type) == TImportType::Maximizer;
        TImportRows rows;
        TSkippedRows wholeSkipped;
        if (products)
            QVERIFY(ReadProductFile(file, false, rows));
        else
            QVERIFY(ReadCustomerFile(file, TImportType(type), false, rows, &wholeSkipped));
        SkipLeadingRows(rows, firstDataRow, true, dropOthers, &wholeSkipped);
        StoreImportRows(target, links, rows, true);
        const QStringList whole = storedRows();

        const TRowReader read = [&](const std::function<void(TImportRow&)>& onRow, bool) {
            return products ? ReadProductFileRows(file, -1, onRow)
                            : ReadCustomerFileRows(file, TImportType(type), -1, onRow);
        };
        const TImportChoices choices{firstDataRow, true, dropOthers};
        QCOMPARE(CountImportRows(read, choices), rows.size());
        TSkippedRows skipped;
        int stored = 0;
        QVERIFY(ImportFileRows(target, links, read, choices, true, &skipped, &stored));
        QCOMPARE(storedRows(), whole);
        QCOMPARE(ImportedMessage(stored, skipped), ImportedMessage(int(rows.size()), wholeSkipped));
        if (!products && firstDataRow == 1)
            QVERIFY(!wholeSkipped.isEmpty());
    }

    // More rows than one statement stores: every row in file order, a composed full name, typed values;
    // a row refused in the middle undoes everything and is the one named.
    void streamedImportOfManyRows()
    {
        TestDatabase db;
        QByteArray text = "First,Last,Valid,Notes\r\n";
        for (int i = 1; i <= 70; ++i)
            text += "F" + QByteArray::number(i) + ",L" + QByteArray::number(i) + "," + QByteArray::number(i % 3) +
                    ",\"n\r\n" + QByteArray::number(i) + "\"\r\n";
        const QString file = writeFile(db.dir.file("many.csv"), text);
        const QVector<TImportLink> links{{"FirstName", "", 0}, {"LastName", "", 1}, {"Valid", "", 2}, {"Notes", "", 3}};
        const TRowReader read = [&file](const std::function<void(TImportRow&)>& onRow, bool values) {
            return ReadStandardCsvFile(file, -1, onRow, values);
        };
        const TImportChoices choices{1, true, false};
        RefuseWrites("Customers", "insert", "refused", "FirstName", "F40");
        try {
            ImportFileRows(CustomerTarget(), links, read, choices, false, nullptr, nullptr);
            QFAIL("the refused row was stored");
        } catch (const DbError& e) {
            QVERIFY2(QString(e.what()).contains("refused") && QString(e.what()).endsWith(" in row 40"), e.what());
        }
        QCOMPARE(Db::count("select count(*) from Customers"), 0);
        AllowWrites("Customers", "insert");
        const auto cacheSize = [] { return OnServer() ? 0 : Db::count("pragma cache_size"); };
        const int cacheBefore = cacheSize();
        int stored = 0;
        QVERIFY(ImportFileRows(CustomerTarget(), links, read, choices, false, nullptr, &stored));
        QCOMPARE(stored, 70);
        QCOMPARE(cacheSize(), cacheBefore); // the larger cache of the import is given back
        const auto rows = Db::select("select * from Customers order by CustomerID");
        QCOMPARE(rows.size(), 70);
        for (int i = 1; i <= 70; ++i) {
            const TRow& row = rows.at(i - 1);
            QCOMPARE(row.text("FullName"), QString("F%1 L%1").arg(i));
            QCOMPARE(row.integer("Valid"), i % 3);
            QCOMPARE(row.text("Notes"), QString("n\r\n%1").arg(i));
        }
    }

    // A device is read from its start each time, its encoding found again (found by fuzzing: a second
    // reading of a Windows-1252 text read it as UTF-8).
    void deviceIsReadFromItsStart()
    {
        QByteArray bytes("\"Caf\xE9\",\"Stra\xDF" "e 1\"\r\n\"Zo\xEB\",\"x\"\r\n");
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const QStringList expected{QString::fromUtf8("Caf\xC3\xA9|Stra\xC3\x9F" "e 1"),
                                   QString::fromUtf8("Zo\xC3\xAB|x")};
        for (const TImportType type : {TImportType::Act, TImportType::Standard, TImportType::Act}) {
            TImportRows rows;
            QVERIFY(ReadCustomerFile(device, type, false, rows));
            QCOMPARE(flat(rows), expected);
        }
        TImportRows products;
        QVERIFY(ReadProductFile(device, false, products));
        QCOMPARE(flat(products), (QStringList{QString::fromUtf8("Caf\xC3\xA9|Stra\xC3\x9F" "e 1"),
                                              QString::fromUtf8("Zo\xC3\xAB|x")}));
    }

    // A row beyond what one row may hold is skipped and named in the closing message, and the rows around
    // it are imported, in every import type through the window: a value of 2 MB on one line, a line of
    // two million commas, a row of 1,500 values, and (where values run over lines) a quoted value of
    // 1.2 MB over 32 lines. The preview shows the rows around them, and of a long value its beginning.
    void oversizedRowsAreSkipped_data()
    {
        QTest::addColumn<QString>("option"); // empty: the product import
        for (const char* option : {"optImportAct", "optImportMaximizer", "optImportGoldmine", "optImportOutlook",
                                   "optImportOutlookExpress", "optImportOther", "optImportStandard", ""})
            QTest::newRow(*option ? option : "products") << QString(option);
    }
    void oversizedRowsAreSkipped()
    {
        QFETCH(QString, option);
        const bool products = option.isEmpty();
        TestDatabase db;
        auto row = [products](const QByteArrayList& values) {
            return products ? values.join(',') + "\r\n" : '"' + values.join("\",\"") + "\"\r\n";
        };
        QByteArray text = products ? row({"ProductCategory", "ProductModel", "Price"})
                                   : row({"FullName", "CompanyName", "Notes"});
        text += row({"Ann", QByteArray(5000, 'a'), "1"});
        text += row({"Big", "B-1", QByteArray(2 * 1024 * 1024, 'x')});
        text += row({"Bob", "B-2", "2"});
        text += QByteArray(2 * 1000 * 1000, ',') + "\r\n";
        text += row({"Cy", "C-3", "3"});
        text += row(QByteArrayList(1500, "v"));
        text += row({"Di", "D-4", "4"});
        if (!products) {
            text += "\"Huge\",\"H-1\",\"start\r\n";
            for (int i = 0; i < 30; ++i)
                text += QByteArray(40000, 'y') + "\r\n";
            text += "end\"\r\n";
        }
        text += row({"Ed", "E-5", "5"});
        const QString file = writeFile(db.dir.file("big.csv"), text);

        std::unique_ptr<TCsvImportWizard> w;
        if (products) {
            w = std::make_unique<TfrmProductsImport>();
        } else {
            w = std::make_unique<TfrmCustomerImport>();
            w->findChild<QRadioButton*>(option)->click();
        }
        w->show();
        w->SetImportFileName(file);
        w->btnIntroductionNext->click();
        QCOMPARE(w->pgcMain->currentWidget(), w->tabImportStart);
        QCOMPARE(w->sgrdImportStart->rowCount(), 6);
        QCOMPARE(w->sgrdImportStart->columnCount(), 3);
        QStringList firsts;
        for (int r = 0; r < 6; ++r)
            firsts << w->sgrdImportStart->item(r, 0)->text();
        QCOMPARE(firsts, (QStringList{products ? "ProductCategory" : "FullName", "Ann", "Bob", "Cy", "Di", "Ed"}));
        // The preview shows the beginning of a long value; the import stores all of it.
        QCOMPARE(w->sgrdImportStart->item(1, 1)->text(), QString(255, 'a') + QChar(0x2026));
        w->chkFirstRowContainsTitles->setChecked(true);
        w->btnImportStartNext->click();
        w->btnSelectFieldMappingsNext->click();
        QCOMPARE(w->pgcMain->currentWidget(), w->tabImportFields);
        w->btnImport->click();
        const QString tooLong = "more than 1 MB of text in one row";
        QString expected = QString("Your information has now been Imported!\r\n\r\n5 rows stored, %1 skipped:\r\n"
                                   "line 3: %2\r\nline 5: %2\r\nline 7: more than 1000 values in one row")
                               .arg(products ? 3 : 4)
                               .arg(tooLong);
        if (!products)
            expected += "\r\nline 9: " + tooLong + " (lines 9 to 40)";
        QCOMPARE(MessageBoxHook::lastText(), expected);
        const QString table = products ? "Products" : "Customers";
        const QString column = products ? "ProductCategory" : "FullName";
        QStringList stored;
        const auto rows = Db::select("select * from " + table + " order by " + table.chopped(1) + "ID");
        for (const TRow& r : rows)
            stored << r.text(column);
        QCOMPARE(stored, (QStringList{"Ann", "Bob", "Cy", "Di", "Ed"}));
        QCOMPARE(rows.first().text(products ? "ProductModel" : "CompanyName"), QString(5000, 'a'));
    }

    // A file of many bad lines names the first thousand below the first row and counts the others;
    // the lines above the first row are not counted, however many.
    void manySkippedLinesAreCounted()
    {
        TestDatabase db;
        QByteArray text;
        for (int i = 0; i < 1500; ++i)
            text += "above\r\n";
        text += "\"FullName\",\"CompanyName\"\r\n\"Ann\",\"A\"\r\n";
        for (int i = 0; i < 1500; ++i)
            text += "below\r\n";
        text += "\"Bob\",\"B\"\r\n";
        const QString file = writeFile(db.dir.file("bad.csv"), text);
        const TRowReader read = [&file](const std::function<void(TImportRow&)>& onRow, bool) {
            return ReadCustomerFileRows(file, TImportType::Act, -1, onRow);
        };
        const TImportChoices choices{1, true, false};
        TSkippedRows skipped;
        int stored = 0;
        QVERIFY(ImportFileRows(CustomerTarget(), {{"FullName", "", 0}, {"CompanyName", "", 1}}, read, choices, true,
                               &skipped, &stored));
        QCOMPARE(stored, 2);
        QCOMPARE(skipped.Count(), 1500);
        QCOMPARE(skipped.size(), TSkippedRows::kNamed);
        QCOMPARE(skipped.first().Line, 1503);
        QCOMPARE(skipped.last().Line, 1503 + int(TSkippedRows::kNamed) - 1);
        QVERIFY(ImportedMessage(stored, skipped).contains("2 rows stored, 1500 skipped:\r\nline 1503: "));
        QVERIFY(ImportedMessage(stored, skipped).endsWith("(and 1495 more)"));

        // As the file read whole names them.
        TImportRows rows;
        TSkippedRows whole;
        QVERIFY(ReadCustomerFile(file, TImportType::Act, false, rows, &whole));
        SkipLeadingRows(rows, 1, true, false, &whole);
        QCOMPARE(whole.size(), 1500);
        QCOMPARE(ImportedMessage(stored, skipped), ImportedMessage(int(rows.size()), whole));
    }

    // Exact names link first, each column once; then the titles other programs write.
    void autoLinking_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("exact names") << QStringList{"FullName", "companyname", "FullName", "Remarks"}
                                     << QStringList{"FullName", "CompanyName", "(None)", "(None)"};
        QTest::newRow("Outlook export")
            << QStringList{"Title",          "First Name",      "Middle Name",    "Last Name",
                           "Company",        "Business Street", "Business City",  "Business Postal Code",
                           "Business Phone", "Mobile Phone",    "E-mail Address", "Home Street",
                           "Notes",          "Web Page"}
            << QStringList{"Title",        "FirstName", "(None)",     "LastName",  "CompanyName",
                           "Address1",     "City",      "PostalCode", "WorkPhone", "MobilePhone",
                           "EmailAddress", "(None)",    "Notes",      "WebSite"};
        QTest::newRow("spreadsheet") << QStringList{"Name", "Company Name", "Email", "Full Name", "Zip"}
                                     << QStringList{"(None)", "CompanyName", "EmailAddress", "FullName",
                                                    "PostalCode"};
    }
    void autoLinking()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, links);
        TestDatabase db;
        QCOMPARE(AutoLinkCaptions(captions, OfferedColumns(CustomerTarget())), links);
    }

    void linkChecks_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("final");
        QTest::addColumn<QString>("message");
        QTest::newRow("duplicate")
            << QStringList{"FullName", "CompanyName", "FullName"} << false
            << "The Pellomar Field \"FullName\" has already been mapped to the \"A\" "
               "Field.\n\r\n\rPlease change this field mapping to a different Pellomar "
               "Field before attempting to re-use it.";
        QTest::newRow("nothing, not final") << QStringList{} << false << QString();
        QTest::newRow("nothing") << QStringList{} << true << "Please select a Field Mapping to continue.";
        QTest::newRow("neither")
            << QStringList{"City"} << true
            << "Please select a Field Mapping for the CompanyName and FullName fields to continue.";
        QTest::newRow("only company") << QStringList{"CompanyName"} << true
                                      << "Please select a Field Mapping for the FullName field to continue.";
        QTest::newRow("only name") << QStringList{"FullName"} << true
                                   << "Please select a Field Mapping for the CompanyName field to continue.";
        QTest::newRow("both") << QStringList{"FullName", "CompanyName"} << true << QString();
        QTest::newRow("first and last name make the full name")
            << QStringList{"FirstName", "LastName", "CompanyName"} << true << QString();
        QTest::newRow("last name alone")
            << QStringList{"LastName"} << true
            << "Please select a Field Mapping for the CompanyName field to continue.";
    }
    void linkChecks()
    {
        QFETCH(QStringList, columns);
        QFETCH(bool, final);
        QFETCH(QString, message);
        QCOMPARE(CheckLinks(linksOf({"A", "B", "C"}, columns), CustomerTarget(), final), message);
    }

    // Stored as read: apostrophes unchanged, quotes and line breaks as spaces, dates in the regional
    // format, unlinked columns at their defaults, stored customers not checked for.
    void storeCustomers()
    {
        TestDatabase db;
        Db::insert("Customers", {{"FullName", "Sean O'Brien"}, {"CompanyName", "O'Brien & Co"}});
        TImportRows rows{{"Sean O'Brien", "O'Brien & Co", "12\" Pizza\r\nline", "25/12/2026 10:30", "3"},
                         {"Ann", "Bolt", "", "not a date", "x"}};
        StoreImportRows(CustomerTarget(),
                        {{"FullName", "", 0},
                         {"CompanyName", "", 1},
                         {"Notes", "", 2},
                         {"CreationDate", "", 3},
                         {"Valid", "", 4},
                         {"City", "", 9}},
                        rows, true);
        const auto stored = Db::select("select * from Customers order by CustomerID");
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(1).text("FullName"), QString("Sean O'Brien"));
        QCOMPARE(stored.at(1).text("CompanyName"), QString("O'Brien & Co"));
        QCOMPARE(stored.at(1).text("Notes"), QString("12  Pizza  line"));
        QCOMPARE(stored.at(1).number("CreationDate"), EncodeDate(2026, 12, 25) + 10.5 / 24);
        QCOMPARE(stored.at(1).integer("Valid"), 3);
        QCOMPARE(stored.at(1).text("City"), QString());
        QCOMPARE(stored.at(2).number("CreationDate"), 0.0);
        QCOMPARE(stored.at(2).integer("Valid"), 0);
        QCOMPARE(stored.at(2).number("EditDate"), 0.0);
    }

    // The standard type stores values as written; prices keep digits and the point, or are 0.
    void storeAsWrittenAndPrices()
    {
        TestDatabase db;
        StoreImportRows(CustomerTarget(), {{"FullName", "", 0}, {"Notes", "", 1}},
                        {{"Zoë", "He said \"hi\"\r\nthen left"}}, false);
        QCOMPARE(Db::select("select Notes from Customers").at(0).text("Notes"),
                 QString("He said \"hi\"\r\nthen left"));
        StoreImportRows(ProductTarget(),
                        {{"ProductCategory", "", 0}, {"ProductModel", "", 1}, {"Price", "", 2}},
                        {{"Lamp", "L-1", "$1250.00"}, {"Desk", "D-1", "call us"}, {"Box", "B", "9"}}, true);
        const auto products = Db::select("select * from Products order by ProductID");
        QCOMPARE(products.size(), 3);
        QCOMPARE(products.at(0).number("Price"), 1250.0);
        QCOMPARE(products.at(1).number("Price"), 0.0);
        QCOMPARE(products.at(2).number("Price"), 9.0);
        QCOMPARE(products.at(2).text("ProductCategory"), QString("Box"));
    }

    // Characters of every UTF-8 length arrive as read; an empty value is stored as empty text, not NULL,
    // and a text shorter than the one before it in the same column is not mixed with it.
    void storedTextExact()
    {
        TestDatabase db;
        const QString mixed = QString::fromUtf8("Zo\xC3\xAB \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80 A\xE2\x82\xAC");
        StoreImportRows(CustomerTarget(), {{"FullName", "", 0}, {"City", "", 1}, {"Notes", "", 2}},
                        {{mixed, "", "a long first note"}, {"Bo", "York", "b"}}, false);
        const auto stored = Db::select("select * from Customers order by CustomerID");
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).text("FullName"), mixed);
        QCOMPARE(stored.at(1).text("FullName"), QString("Bo"));
        QCOMPARE(stored.at(1).text("Notes"), QString("b"));
        QCOMPARE(Db::count("select count(*) from Customers where City = ''"), 1);
        QCOMPARE(Db::count("select count(*) from Customers where length(FullName) = 11"), 1);
    }

    // Without a full-name column the full name is made of first and last name; one linked is kept.
    void fullNameFromFirstAndLast()
    {
        TestDatabase db;
        StoreImportRows(CustomerTarget(), {{"LastName", "", 1}, {"FirstName", "", 0}, {"CompanyName", "", 2}},
                        {{"Ann", "Lee", "A"}, {"", "Bolt", "B"}, {"Cher", " ", "C"}}, true);
        StoreImportRows(CustomerTarget(), {{"FirstName", "", 0}, {"FullName", "", 1}, {"CompanyName", "", 2}},
                        {{"Ann", "Dr. Ann Lee", "D"}}, true);
        QStringList names;
        for (const TRow& row : Db::select("select FullName from Customers order by CustomerID"))
            names << row.text("FullName");
        QCOMPARE(names, (QStringList{"Ann Lee", "Bolt", "Cher", "Dr. Ann Lee"}));
    }

    // Even the standard type, which keeps what it reads, stores no NUL or other control character (the
    // server refused a NUL), and no line break where a value is one line: an address read with a CR LF
    // and a header after it is one harmless line.
    void controlCharactersCleaned()
    {
        TestDatabase db;
        const QString nul(QChar(0));
        StoreImportRows(
            CustomerTarget(),
            {{"FullName", "", 0}, {"EmailAddress", "", 1}, {"Notes", "", 2}, {"CompanyName", "", 3}},
            {{"Ann" + nul + " Lee", "ann@x.example\r\nBcc: evil@y.example", "one\r\ntwo" + nul + "\x01three",
              "Tab\tCo\x1b"}},
            false);
        const auto stored = Db::select("select * from Customers");
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).text("FullName"), QString("Ann Lee"));
        QCOMPARE(stored.at(0).text("EmailAddress"), QString("ann@x.example Bcc: evil@y.example"));
        QCOMPARE(stored.at(0).text("Notes"), QString("one\r\ntwothree"));
        QCOMPARE(stored.at(0).text("CompanyName"), QString("Tab Co"));
    }

    // A row the database refuses undoes the whole run; a column name not offered is never written.
    void failingRowRollsBack()
    {
        TestDatabase db;
        RefuseWrites("Customers", "insert", "refused", "FullName", "Refused");
        const TImportRows rows{{"Ann", "A"}, {"Bob", "B"}, {"Refused", "C"}, {"Dan", "D"}};
        int progressed = 0;
        try {
            StoreImportRows(CustomerTarget(), {{"FullName", "", 0}, {"CompanyName", "", 1}}, rows, true,
                            [&](int done, int) { progressed = done; });
            QFAIL("the refused row was stored");
        } catch (const DbError& e) {
            // The database's reason and the row it refused.
            QVERIFY2(QString(e.what()).contains("refused") && QString(e.what()).endsWith(" in row 3"), e.what());
        }
        QCOMPARE(progressed, 2);
        QCOMPARE(Db::count("select count(*) from Customers"), 0);
        QVERIFY_THROWS_EXCEPTION(
            DbError, StoreImportRows(CustomerTarget(), {{"FullName) values ('x'); --", "", 0}}, rows, true));
        QCOMPARE(Db::count("select count(*) from Customers"), 0);
    }

    // The customer wizard on an address book export: start row, titles linking themselves, a refused
    // duplicate link, samples, the import and its message.
    void customerWizard()
    {
        TestDatabase db;
        const QString file = writeFile(db.dir.file("contacts.csv"),
                                       "Contacts exported 12/12/2026\r\n"
                                       "First Name;Last Name;Company;E-mail Address;Name;Notes\r\n"
                                       "Zo\xEB;M\xFCller;K\xF6ln GmbH;zoe@example.com;Zo\xEB "
                                       "M\xFCller;\"first line\r\nsecond; line\"\r\n"
                                       "Sean;O'Brien;O'Brien & Co;;Sean O'Brien;\r\n");
        TfrmCustomerImport w;
        w.show();
        QCOMPARE(FileDialogTitle([&] { w.btnBrowse->click(); }),
                 QString("Choose the File of Customers to Import"));
        QVERIFY(!w.btnIntroductionNext->isEnabled());
        w.SetImportFileName(file);
        QVERIFY(!w.btnIntroductionNext->isEnabled());
        w.optImportStandard->click();
        QVERIFY(w.btnIntroductionNext->isEnabled());
        w.btnIntroductionNext->click();
        QCOMPARE(w.pgcMain->currentWidget(), w.tabImportStart);
        QCOMPARE(w.sgrdImportStart->rowCount(), 4);
        QCOMPARE(w.sgrdImportStart->columnCount(), 6);
        w.sgrdImportStart->selectRow(1);
        w.chkFirstRowContainsTitles->setChecked(true);
        w.btnImportStartNext->click();
        QCOMPARE(w.pgcMain->currentWidget(), w.tabSelectFieldMappings);
        QTreeWidgetItem* top = w.treeFieldMappings->topLevelItem(0);
        QStringList links;
        for (int i = 0; i < top->childCount(); ++i)
            links.append(top->child(i)->text(1));
        QCOMPARE(links,
                 (QStringList{"FirstName", "LastName", "CompanyName", "EmailAddress", "FullName", "Notes"}));

        w.SetFieldLink(top->child(0), "CompanyName");
        QVERIFY(MessageBoxHook::lastText().startsWith(
            "The Pellomar Field \"CompanyName\" has already been mapped"));
        QCOMPARE(top->child(0)->text(1), QString("FirstName"));
        emit w.treeFieldMappings->itemDoubleClicked(top->child(0), 1);
        auto* dropDown = w.treeFieldMappings->findChild<QComboBox*>("cmbPellomarField");
        QVERIFY(dropDown);
        QCOMPARE(dropDown->count(), 38);
        dropDown->hidePopup();
        emit dropDown->activated(dropDown->findText("(None)"));
        QCOMPARE(top->child(0)->text(1), QString("(None)"));
        w.treeFieldMappings->setCurrentItem(top->child(4));
        QCOMPARE(w.lstSampleInformation->count(), 2);
        QCOMPARE(w.lstSampleInformation->item(1)->text(), QString("Sean O'Brien"));

        w.btnSelectFieldMappingsNext->click();
        QCOMPARE(w.pgcMain->currentWidget(), w.tabImportFields);
        QVERIFY(!w.btnImportFieldsFinish->isEnabled());
        w.btnImport->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Your information has now been Imported!\r\n\r\n2 rows stored, none skipped."));
        QVERIFY(w.lblImportComplete->isVisible());
        QVERIFY(w.btnImportFieldsFinish->isEnabled());
        QVERIFY(!w.btnImport->isEnabled());
        const auto stored = Db::select("select * from Customers order by CustomerID");
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).text("FullName"), QString::fromUtf8("Zo\xC3\xAB M\xC3\xBC"
                                                                  "ller"));
        QCOMPARE(stored.at(0).text("CompanyName"), QString::fromUtf8("K\xC3\xB6ln GmbH"));
        QCOMPARE(stored.at(0).text("Notes"), QString("first line\r\nsecond; line"));
        QCOMPARE(stored.at(1).text("LastName"), QString("O'Brien"));
    }

    // Products: the missing required link is named; a refused row leaves nothing behind.
    void productWizardFailure()
    {
        TestDatabase db;
        RefuseWrites("Products", "insert", "refused", "ProductModel", "BAD");
        TfrmProductsImport w;
        w.show();
        w.SetImportFileName(
            writeFile(db.dir.file("p.csv"), "Product,Code,Price\nChair,CH-1,9\nDesk,BAD,5\n"));
        QVERIFY(w.btnIntroductionNext->isEnabled());
        w.btnIntroductionNext->click();
        w.chkFirstRowContainsTitles->setChecked(true);
        w.btnImportStartNext->click();
        QTreeWidgetItem* top = w.treeFieldMappings->topLevelItem(0);
        QCOMPARE(top->child(0)->text(1), QString("ProductCategory"));
        QCOMPARE(top->child(1)->text(1), QString("(None)"));
        w.btnSelectFieldMappingsNext->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Please select a Field Mapping for the ProductModel field to continue."));
        QCOMPARE(w.pgcMain->currentWidget(), w.tabSelectFieldMappings);
        w.SetFieldLink(top->child(1), "ProductModel");
        w.btnSelectFieldMappingsNext->click();
        w.btnImport->click();
        QCOMPARE(
            MessageBoxHook::lastText(),
            QString("An error occurred while importing your information.  The import process will now end."));
        QVERIFY(w.btnImportFieldsFinish->isEnabled());
        QCOMPARE(Db::count("select count(*) from Products"), 0);
    }

    // Titles give the row length: a first data row with quoted commas is named as skipped, and the
    // good rows after it are stored.
    void productWizardBadFirstRow()
    {
        TestDatabase db;
        TfrmProductsImport w;
        w.show();
        w.SetImportFileName(writeFile(db.dir.file("p.csv"), "Product,Model,Price\n"
                                                            "\"Desk, large\",\"D-1, oak\",5\n"
                                                            "Chair,CH-1,9\nTable,TB-2,120.00\nLamp,L-1,12\n"
                                                            "Shelf,S-1,30\nStool,ST-1,15\n"));
        w.btnIntroductionNext->click();
        w.chkFirstRowContainsTitles->setChecked(true);
        w.btnImportStartNext->click();
        w.btnSelectFieldMappingsNext->click();
        QCOMPARE(w.pgcMain->currentWidget(), w.tabImportFields);
        w.btnImport->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Your information has now been Imported!\r\n\r\n5 rows stored, 1 skipped:\r\n"
                         "line 2: 5 values where 3 expected"));
        QStringList stored;
        for (const TRow& row : Db::select("select * from Products order by ProductID"))
            stored << row.text("ProductCategory") + "|" + row.text("ProductModel") + "|" +
                          QString::number(row.number("Price"));
        QCOMPARE(stored, (QStringList{"Chair|CH-1|9", "Table|TB-2|120", "Lamp|L-1|12", "Shelf|S-1|30",
                                      "Stool|ST-1|15"}));
    }

    // The menu items open their wizards, under Customers and Products.
    void menus()
    {
        MainWindowFixture fixture;
        QVERIFY(fixture.start());
        for (const auto& [name, menu, dialog] :
             {std::tuple<QString, QString, QString>{"tbiImportCustomers", "Customers", "frmCustomerImport"},
              {"tbiImportProducts", "Products", "frmProductsImport"}}) {
            auto* action = fixture.window->findChild<QAction*>(name);
            QVERIFY(action);
            auto* parentMenu = qobject_cast<QMenu*>(action->parent());
            QVERIFY(parentMenu);
            QCOMPARE(parentMenu->title().remove('&'), menu);
            QString opened;
            QTimer closer;
            connect(&closer, &QTimer::timeout, [&opened] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    opened = d->objectName();
                    d->reject();
                }
            });
            closer.start(20);
            action->trigger();
            QCOMPARE(opened, dialog);
        }
    }

    // 100,000 rows through the wizard with its progress bar (the time is printed, not asserted).
    void hundredThousandRows()
    {
        TestDatabase db;
        QByteArray text = "\"FullName\",\"CompanyName\",\"EmailAddress\",\"City\"\r\n";
        for (int i = 0; i < 100000; ++i)
            text += "\"Customer " + QByteArray::number(i) + "\",\"Company " + QByteArray::number(i % 997) +
                    "\",\"c" + QByteArray::number(i) + "@example.com\",\"Town\"\r\n";
        TfrmCustomerImport w;
        w.show();
        w.SetImportFileName(writeFile(db.dir.file("big.csv"), text));
        w.optImportAct->click();
        w.btnIntroductionNext->click();
        w.chkFirstRowContainsTitles->setChecked(true);
        w.btnImportStartNext->click();
        w.btnSelectFieldMappingsNext->click();
        QElapsedTimer clock;
        clock.start();
        w.btnImport->click();
        qInfo("100000 customer rows imported in %lld ms", clock.elapsed());
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Your information has now been Imported!\r\n\r\n100000 rows stored, none skipped."));
        QCOMPARE(w.prgRestore->maximum(), 100000);
        QCOMPARE(w.prgRestore->value(), 100000);
        QCOMPARE(Db::count("select count(*) from Customers"), 100000);
        QCOMPARE(Db::select("select * from Customers where FullName = 'Customer 99999'")
                     .at(0)
                     .text("EmailAddress"),
                 QString("c99999@example.com"));
    }
};

QTEST_MAIN(TestImports)
#include "test_imports.moc"
