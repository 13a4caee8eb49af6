/*
 * A four-page import wizard: the user picks a CSV file, chooses the first data row and whether it
 * holds titles from a preview grid, links each file column to one of the columns offered for the
 * target, then imports. Data moves forward through members: the preview fills ImportRows, the
 * second page turns the chosen row into ColumnChoices and trims the rows above it, the mapping
 * tree turns captions into links, and ValidateFieldMappings copies the accepted links into
 * MappedColumns, MappedCaptions and MappedIndexes, which RunImport reads. Each page therefore
 * relies on the pages before it having been passed in order. Back buttons only switch pages, and
 * the next forward step rebuilds its state.
 */
#include "transfer/uCsvWizard.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

using namespace DialogKit;

namespace {
// The dialog has a fixed size, each page's background picture is painted at this size, and every
// widget sits at an absolute pixel place inside it.
constexpr int kWidth = 560;
constexpr int kHeight = 440;
// The Back (or Cancel) and Next (or Finish) buttons take these same two places on every page, so
// they stay put as the pages switch.
const QRect kBackPlace(376, 400, 75, 25);
const QRect kNextPlace(458, 400, 80, 25);

// A blue disc with a white tick for a linked field, a grey ring for one without a link.
QIcon linkIcon(bool linked)
{
    // The image starts transparent, so only the disc or ring shows over the tree row.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (linked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3861BE));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick is two strokes: down to (7, 11), then up to the right.
        p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5.5}}));
    } else {
        p.setPen(QPen(QColor(0xA0A0A0), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 10, 10));
    }
    return QIcon(QPixmap::fromImage(image));
}

// autoDefault is off, so a focused button does not become the dialog's default and Return does not
// press it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* b = DialogKit::place<QPushButton>(parent, name, caption, place);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TCsvImportWizard::TCsvImportWizard(const TImportTarget& target, const QString& noun, QWidget* parent)
    : QDialog(parent), m_target(target), m_noun(noun)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setFont(TahomaFont(8));
    // The stacked widget covers the whole dialog, and only one full-size page shows at a time.
    pgcMain = place<QStackedWidget>(this, "pgcMain", rect());

    tabIntroduction = new QWidget;
    tabIntroduction->setObjectName(QStringLiteral("tabIntroduction"));
    // The introduction picture is kept because drawIntroduction repaints it later; the other
    // pages' pictures are painted once here.
    m_introPicture = pagePicture(tabIntroduction);
    txtImportFilename = place<QLineEdit>(tabIntroduction, "txtImportFilename", QRect(28, 112, 418, 18));
    // The path comes only from the Browse dialog through SetImportFileName; the edit has no frame
    // because drawIntroduction paints one behind it.
    txtImportFilename->setReadOnly(true);
    txtImportFilename->setFrame(false);
    btnBrowse = button(tabIntroduction, "btnBrowse", QStringLiteral("Browse..."), QRect(458, 108, 80, 25));
    btnIntroductionCancel =
        button(tabIntroduction, "btnIntroductionCancel", QStringLiteral("Cancel"), kBackPlace);
    btnIntroductionNext =
        button(tabIntroduction, "btnIntroductionNext", QStringLiteral("Next  >>"), kNextPlace);
    // Next stays off until SetImportFileName stores a file that exists.
    btnIntroductionNext->setEnabled(false);
    drawIntroduction(false);

    tabImportStart = new QWidget;
    tabImportStart->setObjectName(QStringLiteral("tabImportStart"));
    {
        QImage image = Background(size(), QStringLiteral("Beginning of Information to Import"),
                                  QStringLiteral("2 of 4"));
        QPainter p(&image);
        Note(p, QRect(24, 54, 512, 44),
             QStringLiteral(
                 "Before Pellomar can import your information, it needs to know where in the file it "
                 "can find your %1 information.  Please select below the first row where your %1 "
                 "information can be found.  If the first row also has Titles for your "
                 "information, please check the box below.")
                 .arg(noun.toLower()));
        Note(p, QRect(24, 340, 512, 44),
             QStringLiteral(
                 "Please note that variations in the .CSV format may result in an incomplete Import of "
                 "your Information.  Please check your %1s list after importing to verify that all "
                 "information is correct.")
                 .arg(noun));
        p.end();
        pagePicture(tabImportStart)->setPixmap(QPixmap::fromImage(image));
    }
    // Whole rows are selected, one at a time, so the selection names exactly one first data row
    // for onImportStartNext.
    sgrdImportStart = place<QTableWidget>(tabImportStart, "sgrdImportStart", QRect(24, 100, 512, 204));
    sgrdImportStart->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgrdImportStart->setSelectionMode(QAbstractItemView::SingleSelection);
    sgrdImportStart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgrdImportStart->verticalHeader()->setDefaultSectionSize(20);
    sgrdImportStart->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgrdImportStart->verticalHeader()->setFixedWidth(14);
    sgrdImportStart->horizontalHeader()->setFixedHeight(14);
    chkFirstRowContainsTitles =
        place<QCheckBox>(tabImportStart, "chkFirstRowContainsTitles",
                         QStringLiteral("First Row contains Titles"), QRect(24, 312, 240, 20));
    btnImportStartBack = button(tabImportStart, "btnImportStartBack", QStringLiteral("<<  Back"), kBackPlace);
    btnImportStartNext = button(tabImportStart, "btnImportStartNext", QStringLiteral("Next  >>"), kNextPlace);

    tabSelectFieldMappings = new QWidget;
    tabSelectFieldMappings->setObjectName(QStringLiteral("tabSelectFieldMappings"));
    {
        QImage image =
            Background(size(), QStringLiteral("Select Information Links"), QStringLiteral("3 of 4"));
        QPainter p(&image);
        Note(
            p, QRect(24, 54, 512, 30),
            QStringLiteral("Double-click a field's Pellomar Field to choose the column it fills; titles that "
                           "name a column are linked already."));
        Label(p, 388, 86, QStringLiteral("Sample Information"), true);
        p.end();
        pagePicture(tabSelectFieldMappings)->setPixmap(QPixmap::fromImage(image));
    }
    treeFieldMappings =
        place<QTreeWidget>(tabSelectFieldMappings, "treeFieldMappings", QRect(24, 86, 352, 298));
    treeFieldMappings->setHeaderLabels(
        {QStringLiteral("Imported Field"), QStringLiteral("Pellomar Field"), QStringLiteral("Field Number")});
    treeFieldMappings->setColumnWidth(0, 160);
    treeFieldMappings->setColumnWidth(1, 104);
    treeFieldMappings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSampleInformation =
        place<QListWidget>(tabSelectFieldMappings, "lstSampleInformation", QRect(388, 104, 148, 280));
    btnSelectFieldMappingsBack =
        button(tabSelectFieldMappings, "btnSelectFieldMappingsBack", QStringLiteral("<<  Back"), kBackPlace);
    btnSelectFieldMappingsNext =
        button(tabSelectFieldMappings, "btnSelectFieldMappingsNext", QStringLiteral("Next  >>"), kNextPlace);

    tabImportFields = new QWidget;
    tabImportFields->setObjectName(QStringLiteral("tabImportFields"));
    {
        QImage image = Background(size(), QStringLiteral("Importing your %1 Information").arg(noun),
                                  QStringLiteral("4 of 4"));
        QPainter p(&image);
        Note(p, QRect(24, 54, 512, 30),
             QStringLiteral("Press Import to add one new %1 for every row of the file.").arg(noun.toLower()));
        p.end();
        pagePicture(tabImportFields)->setPixmap(QPixmap::fromImage(image));
    }
    btnImport = button(tabImportFields, "btnImport", QStringLiteral("Import"), QRect(24, 92, 100, 28));
    // The panel's frame and title are a painted pixmap under the progress widgets; showImportPage
    // hides it until RunImport shows it.
    panImportDetails = place<QLabel>(tabImportFields, "panImportDetails", QRect(24, 136, 512, 130));
    {
        QImage image(panImportDetails->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        Panel(p, image.rect(), InfoPanel, QStringLiteral("Import Progress"));
        p.end();
        static_cast<QLabel*>(panImportDetails)->setPixmap(QPixmap::fromImage(image));
    }
    lblImportingRecordProgress =
        place<QLabel>(panImportDetails, "lblImportingRecordProgress", QString(), QRect(14, 30, 484, 18));
    prgRestore = place<QProgressBar>(panImportDetails, "prgRestore", QRect(14, 54, 484, 20));
    prgRestore->setTextVisible(false);
    lblImportComplete =
        place<QLabel>(panImportDetails, "lblImportComplete",
                      QStringLiteral("Your information has now been Imported!"), QRect(14, 86, 484, 20));
    lblImportComplete->setFont(TahomaFont(8, true));
    lblImportComplete->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    btnImportFieldsBack =
        button(tabImportFields, "btnImportFieldsBack", QStringLiteral("<<  Back"), kBackPlace);
    btnImportFieldsFinish =
        button(tabImportFields, "btnImportFieldsFinish", QStringLiteral("Finish"), kNextPlace);

    for (QWidget* page : {tabIntroduction, tabImportStart, tabSelectFieldMappings, tabImportFields})
        pgcMain->addWidget(page);

    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Choose the File of %1s to Import").arg(m_noun),
                                         QString(), QStringLiteral("CSV Files (*.csv)"));
        // A cancelled file dialog returns an empty name, so the current file is kept.
        if (!file.isEmpty())
            SetImportFileName(file);
    });
    connect(btnIntroductionCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnIntroductionNext, &QPushButton::clicked, this, &TCsvImportWizard::onIntroductionNext);
    connect(btnImportStartBack, &QPushButton::clicked, this,
            [this] { pgcMain->setCurrentWidget(tabIntroduction); });
    connect(btnImportStartNext, &QPushButton::clicked, this, &TCsvImportWizard::onImportStartNext);
    connect(btnSelectFieldMappingsBack, &QPushButton::clicked, this,
            [this] { pgcMain->setCurrentWidget(tabImportStart); });
    connect(btnSelectFieldMappingsNext, &QPushButton::clicked, this, &TCsvImportWizard::onFieldMappingsNext);
    // Moving to another field closes any open link drop-down and refreshes the sample list for the
    // new field.
    connect(treeFieldMappings, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A drop-down left without a choice goes when another field is picked.
        if (item != m_editorItem)
            closeLinkEditor();
        showSamples(item);
    });
    connect(treeFieldMappings, &QTreeWidget::itemDoubleClicked, this, &TCsvImportWizard::onTreeDoubleClicked);
    connect(treeFieldMappings, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only field captions are edited in place; the file's own line stays as it is.
        if (!m_building && column == 0 && !item->parent()) {
            // The blocker keeps the setText below from firing this handler again.
            const QSignalBlocker block(treeFieldMappings);
            item->setText(0, ImportFileName);
        }
    });
    connect(btnImport, &QPushButton::clicked, this, &TCsvImportWizard::RunImport);
    connect(btnImportFieldsBack, &QPushButton::clicked, this,
            [this] { pgcMain->setCurrentWidget(tabSelectFieldMappings); });
    connect(btnImportFieldsFinish, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel* TCsvImportWizard::pagePicture(QWidget* page)
{
    // lower() puts the picture at the bottom of its siblings, so the page's widgets draw above it
    // whether they were placed before or after.
    auto* picture = place<QLabel>(page, "imgPage", QRect(0, 0, kWidth, kHeight));
    picture->lower();
    return picture;
}

// withTypePanel draws the Import Type panel; otherwise a non-empty fileNote gets a "The File"
// panel; with neither, only the basic text and the file field are drawn.
void TCsvImportWizard::drawIntroduction(bool withTypePanel, const QString& fileNote)
{
    QImage image = Background(size(), QStringLiteral("Introduction"), QStringLiteral("1 of 4"));
    QPainter p(&image);
    Note(p, QRect(24, 54, 512, 30),
         QStringLiteral(
             "To begin importing your data, please select the Comma Delimited (.CSV) file containing "
             "your information below."));
    Label(p, 24, 92, QStringLiteral("File to Import"), true);
    FieldFrame(p, txtImportFilename->geometry());
    if (withTypePanel) {
        Panel(p, QRect(24, 146, 514, 240), InfoPanel, QStringLiteral("Import Type"));
        Note(p, QRect(38, 172, 490, 16),
             QStringLiteral("Please select the Application that was used to produce the CSV file."));
    } else if (!fileNote.isEmpty()) {
        Panel(p, QRect(24, 146, 514, 74), InfoPanel, QStringLiteral("The File"));
        Note(p, QRect(38, 172, 490, 42), fileNote);
    }
    p.end();
    m_introPicture->setPixmap(QPixmap::fromImage(image));
}

QString TCsvImportWizard::unreadableMessage() const
{
    return QStringLiteral(
               "An error occurred while importing the %1 Information.\r\n\r\nPlease ensure that the file "
               "you are importing is not already opened by another program, e.g. Microsoft Excel.")
        .arg(m_noun);
}

void TCsvImportWizard::SetImportFileName(const QString& fileName)
{
    // A name that does not exist clears ImportFileName, and Next turns off with it. An existing
    // file is stored with its absolute path, which the mapping tree also shows as its top line.
    ImportFileName = QFileInfo::exists(fileName) ? QFileInfo(fileName).absoluteFilePath() : QString();
    txtImportFilename->setText(ImportFileName);
    updateIntroductionNext();
}

bool TCsvImportWizard::readyForNext() const
{
    return !ImportFileName.isEmpty();
}

void TCsvImportWizard::updateIntroductionNext()
{
    btnIntroductionNext->setEnabled(readyForNext());
}

void TCsvImportWizard::onIntroductionNext()
{
    TImportRows rows;
    TSkippedRows skipped;
    // If the preview cannot be read, a message is shown and the wizard stays on the first page.
    if (!readPreview(rows, skipped)) {
        ShowPlainMessage(unreadableMessage());
        pgcMain->setCurrentWidget(tabIntroduction);
        return;
    }
    // expected is left at -1, so the rows are measured against the first row's length: dropped or
    // padded as dropOtherLengths decides. No skipped list is kept for the preview.
    FixRowLengths(rows, dropOtherLengths());
    ImportRows = rows;
    fillGrid();
    pgcMain->setCurrentWidget(tabImportStart);
}

void TCsvImportWizard::fillGrid()
{
    int columns = 0;
    // The grid is as wide as the widest row, so no value falls outside it.
    for (const TImportRow& row : std::as_const(ImportRows))
        columns = qMax(columns, int(row.size()));
    sgrdImportStart->clear();
    sgrdImportStart->setRowCount(int(ImportRows.size()));
    sgrdImportStart->setColumnCount(columns);
    // Empty header labels hide Qt's default row numbers and column numbers.
    sgrdImportStart->setHorizontalHeaderLabels(QStringList(columns, QString()));
    sgrdImportStart->setVerticalHeaderLabels(QStringList(ImportRows.size(), QString()));
    const QFontMetrics metrics(sgrdImportStart->font());
    QVector<int> widths(columns, 24);
    for (int r = 0; r < ImportRows.size(); ++r)
        for (int c = 0; c < ImportRows.at(r).size(); ++c) {
            const QString text = ImportRows.at(r).at(c);
            sgrdImportStart->setItem(r, c, new QTableWidgetItem(text));
            // Each column's width is its widest text plus two spaces and 6 px, between 24 and 320
            // px. For example, text measuring 100 px with the spaces gives 106.
            widths[c] =
                qMax(widths[c], qMin(320, metrics.horizontalAdvance(text + QStringLiteral("  ")) + 6));
        }
    for (int c = 0; c < columns; ++c)
        sgrdImportStart->setColumnWidth(c, widths[c]);
    // Row 0 is selected by default, so the first data row is 1 unless the user picks another.
    if (!ImportRows.isEmpty())
        sgrdImportStart->selectRow(0);
}

void TCsvImportWizard::onImportStartNext()
{
    const QList<QTableWidgetSelectionRange> ranges = sgrdImportStart->selectedRanges();
    // FirstDataRow counts from 1: selecting grid row index 2 gives 3, and no selection gives 1.
    FirstDataRow = ranges.isEmpty() ? 1 : ranges.first().topRow() + 1;
    // The chosen row supplies the columns. Its values become the captions when titles are checked;
    // otherwise only its count is used.
    ColumnChoices =
        FirstDataRow - 1 < ImportRows.size() ? QStringList(ImportRows.at(FirstDataRow - 1)) : QStringList();
    // The rows above the chosen one are removed, but at least one row always remains. For example,
    // with 5 rows and FirstDataRow 5, 4 are removed; with no rows, none are.
    const qsizetype skip =
        qBound(qsizetype(0), qsizetype(FirstDataRow - 1), qMax(qsizetype(0), ImportRows.size() - 1));
    ImportRows.remove(0, skip);
    FirstRowHasTitles = chkFirstRowContainsTitles->isChecked();
    buildMappingTree();
    pgcMain->setCurrentWidget(tabSelectFieldMappings);
}

void TCsvImportWizard::buildMappingTree()
{
    // m_building stops the itemChanged handler from resetting texts while the items are created.
    m_building = true;
    // An open drop-down belongs to an item that clear() is about to delete, so it is removed and
    // the pointer reset first.
    closeLinkEditor();
    treeFieldMappings->clear();
    lstSampleInformation->clear();
    auto* top = new QTreeWidgetItem(treeFieldMappings, {ImportFileName});
    top->setToolTip(0, ImportFileName);
    top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QStringList captions;
    // Without titles the captions are "Field #0", "Field #1" and so on, numbered from 0 like the
    // column index in column 2.
    for (int i = 0; i < ColumnChoices.size(); ++i)
        captions.append(FirstRowHasTitles ? ColumnChoices.at(i)
                                          : QStringLiteral("Field #") + QString::number(i));
    m_offered.clear();
    // A database failure is logged and reported, but the tree is still built. m_offered stays
    // empty, so every field shows NoneLink and double-clicking column 1 opens nothing.
    try {
        m_offered = OfferedColumns(m_target);
    } catch (const DbError& error) {
        LogDbError(error);
        ShowPlainMessage(
            QStringLiteral("An Error occured while retrieving the Pellomar Database Information."));
    }
    const QStringList links = m_offered.isEmpty() ? QStringList(captions.size(), NoneLink())
                                                  : AutoLinkCaptions(captions, m_offered);
    for (int i = 0; i < captions.size(); ++i) {
        // Column 2 holds the file column index, which showSamples and ValidateFieldMappings read
        // back with toInt.
        auto* item = new QTreeWidgetItem(top, {captions.at(i), links.at(i), QString::number(i)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        item->setIcon(0, linkIcon(links.at(i) != NoneLink()));
    }
    top->setExpanded(true);
    m_building = false;
}

void TCsvImportWizard::showSamples(QTreeWidgetItem* item)
{
    lstSampleInformation->clear();
    if (!item || !item->parent() || ImportRows.isEmpty())
        return;
    const int field = item->text(2).toInt();
    // A field beyond the width of the first remaining row shows no samples.
    if (field >= ImportRows.first().size())
        return;
    QStringList samples;
    // With titles, the first remaining row is the title row, because the rows above the chosen one
    // were removed, so samples start at index 1.
    for (qsizetype r = FirstRowHasTitles ? 1 : 0; r < ImportRows.size(); ++r)
        if (field < ImportRows.at(r).size())
            samples.append(ImportRows.at(r).at(field));
    lstSampleInformation->addItems(samples);
}

void TCsvImportWizard::onTreeDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (!item || !item->parent())
        return;
    // Column 0 edits the caption in place, column 1 opens a drop-down of the offered columns, and
    // column 2 does nothing.
    if (column == 0) {
        treeFieldMappings->editItem(item, 0);
        return;
    }
    if (column != 1 || m_offered.isEmpty())
        return;
    closeLinkEditor();
    auto* box = new QComboBox(treeFieldMappings);
    box->setObjectName(QStringLiteral("cmbPellomarField"));
    box->addItems(m_offered);
    box->setCurrentText(item->text(1));
    treeFieldMappings->setItemWidget(item, 1, box);
    m_editorItem = item;
    // The chosen text is read before closeLinkEditor takes the box out of the tree.
    connect(box, &QComboBox::activated, this, [this, item, box](int index) {
        const QString column = box->itemText(index);
        closeLinkEditor();
        SetFieldLink(item, column);
    });
    // The list opens at once, so one double-click goes straight to the choices.
    box->showPopup();
}

void TCsvImportWizard::closeLinkEditor()
{
    if (m_editorItem)
        treeFieldMappings->removeItemWidget(m_editorItem, 1);
    m_editorItem = nullptr;
}

void TCsvImportWizard::SetFieldLink(QTreeWidgetItem* item, const QString& column)
{
    if (!item || !item->parent())
        return;
    // The new link is kept only if every link still passes the non-final check; otherwise the old
    // text comes back (the message is already shown). The icon is updated in either case.
    const QString old = item->text(1);
    item->setText(1, column);
    if (!ValidateFieldMappings(false))
        item->setText(1, old);
    item->setIcon(0, linkIcon(item->text(1) != NoneLink()));
}

bool TCsvImportWizard::ValidateFieldMappings(bool final)
{
    // The three mapped lists are rebuilt from the tree on each call; after a failure they hold
    // only the links before the failing one.
    MappedColumns.clear();
    MappedCaptions.clear();
    MappedIndexes.clear();
    QVector<TImportLink> links;
    const QTreeWidgetItem* top = treeFieldMappings->topLevelItem(0);
    // Links are checked one at a time as they are added, so the first field that conflicts is the
    // one reported. For example, if field 2 conflicts with field 0, the message comes after field
    // 2 is added, and the lists hold fields 0 and 1.
    for (int i = 0; top && i < top->childCount(); ++i) {
        const QTreeWidgetItem* item = top->child(i);
        if (item->text(1) == NoneLink())
            continue;
        links.append({item->text(1), item->text(0), item->text(2).toInt()});
        const QString message = CheckLinks(links, m_target, false);
        if (!message.isEmpty()) {
            ShowPlainMessage(message);
            return false;
        }
        MappedColumns.append(links.last().column);
        MappedCaptions.append(links.last().caption);
        MappedIndexes.append(links.last().index);
    }
    // The check of the whole set runs only when final is set, which happens from Next; single link
    // changes skip it.
    const QString message = final ? CheckLinks(links, m_target, true) : QString();
    if (!message.isEmpty()) {
        ShowPlainMessage(message);
        return false;
    }
    return true;
}

void TCsvImportWizard::onFieldMappingsNext()
{
    if (ValidateFieldMappings(true))
        showImportPage();
}

void TCsvImportWizard::showImportPage()
{
    // Each visit resets the page: the progress panel is hidden, Finish is off until an import has
    // run, and Import is on again.
    panImportDetails->hide();
    lblImportComplete->hide();
    btnImportFieldsFinish->setEnabled(false);
    btnImportFieldsBack->setEnabled(true);
    btnImport->setEnabled(true);
    pgcMain->setCurrentWidget(tabImportFields);
}

void TCsvImportWizard::RunImport()
{
    btnImport->setEnabled(false);
    btnImportFieldsBack->setEnabled(false);
    panImportDetails->show();
    prgRestore->setValue(0);
    lblImportingRecordProgress->setText(QStringLiteral("Please wait - this may take a while!"));
    // Events other than user input are handled, so the panel and its text paint before the long
    // read while clicks cannot start anything.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QVector<TImportLink> links;
    // The links are rebuilt from the three parallel lists kept by the last successful
    // ValidateFieldMappings.
    for (int i = 0; i < MappedColumns.size(); ++i)
        links.append({MappedColumns.at(i), MappedCaptions.at(i), MappedIndexes.at(i)});
    // The window keeps up without redrawing for every one of many rows.
    auto progress = [this](int done, int total) {
        // The window is redrawn only at every 500th row and at the last one: a total of 1234
        // redraws at 500, 1000 and 1234.
        if (done % 500 != 0 && done != total)
            return;
        prgRestore->setValue(done);
        lblImportingRecordProgress->setText(QStringLiteral("Record %1 of %2").arg(done).arg(total));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    TSkippedRows skipped;
    int stored = 0;
    try {
        // Counted first for the progress, then stored as it is read again.
        const TRowReader stream = rowStream();
        const TImportChoices choices{FirstDataRow, FirstRowHasTitles, dropOtherLengths()};
        // A negative count means the file could not be read; then nothing is stored.
        const int total = CountImportRows(stream, choices);
        bool read = total >= 0;
        if (read) {
            startStoring(total);
            read = ImportFileRows(m_target, links, stream, choices, cleanText(), &skipped, &stored, total,
                                  progress);
        }
        // An unreadable file ends the wizard through reject after the message.
        if (!read) {
            ShowPlainMessage(unreadableMessage());
            reject();
            return;
        }
    } catch (const DbError& error) {
        // After a database error only Finish is enabled: Import and Back stay off, and the bar
        // stays where it stopped.
        LogDbError(error);
        ShowPlainMessage(QStringLiteral(
            "An error occurred while importing your information.  The import process will now end."));
        btnImportFieldsFinish->setEnabled(true);
        return;
    }
    // The bar is filled, and the message reports the stored count and the skipped rows.
    prgRestore->setValue(prgRestore->maximum());
    lblImportComplete->show();
    ShowPlainMessage(ImportedMessage(stored, skipped));
    btnImportFieldsFinish->setEnabled(true);
}

void TCsvImportWizard::startStoring(int total)
{
    // Both %1 places take the total. The maximum is at least 1, because a range of 0 to 0 would
    // turn the bar into a busy indicator when the total is 0.
    lblImportingRecordProgress->setText(QStringLiteral("Line %1 of %1").arg(total));
    prgRestore->setMaximum(qMax(1, total));
}
